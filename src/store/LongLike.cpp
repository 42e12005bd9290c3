#include "LongLike.h"

#include "Sqlite.h"

#include <sqlite3.h>

#include <vector>

namespace store {

namespace {

// One code point (or one stray byte) of UTF-8 starting at `i`; advances `i` past it.
char32_t next(std::string_view s, std::size_t &i)
{
    const auto byte = static_cast<unsigned char>(s[i++]);
    if (byte < 0xc0)
        return byte;
    int more = byte >= 0xf0 ? 3 : byte >= 0xe0 ? 2 : 1;
    char32_t c = byte & (0x3f >> more);
    while (more-- > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xc0) == 0x80)
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3f);
    return c;
}

char32_t fold(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

std::vector<char32_t> decode(std::string_view s)
{
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();)
        out.push_back(next(s, i));
    return out;
}

// Whether `piece` (no "%" in it; "_" any one character) matches `text` at `at`.
bool matchesAt(const std::vector<char32_t> &piece, const std::vector<char32_t> &text,
               std::size_t at)
{
    for (std::size_t k = 0; k < piece.size(); ++k) {
        if (piece[k] != U'_' && fold(piece[k]) != fold(text[at + k]))
            return false;
    }
    return true;
}

// A pattern taken apart once for all the values it is matched against: the pieces between
// "%" signs, and how many characters a value needs at least.
struct Pattern
{
    explicit Pattern(std::string_view pattern)
    {
        pieces.emplace_back();
        for (const char32_t c : decode(pattern)) {
            if (c == U'%') {
                pieces.emplace_back();
            } else {
                pieces.back().push_back(c);
                ++minLength;
            }
        }
    }

    bool matches(std::string_view value) const;

    std::vector<std::vector<char32_t>> pieces;
    std::size_t minLength = 0;
};

bool Pattern::matches(std::string_view value) const
{
    // A character takes at least one byte: a value with fewer bytes than the pattern has
    // characters outside its "%" signs cannot match, and most values are turned down here.
    if (value.size() < minLength)
        return false;
    const std::vector<char32_t> t = decode(value);
    if (pieces.size() == 1)
        return pieces[0].size() == t.size() && matchesAt(pieces[0], t, 0);

    // The first piece must match at the start and the last at the end; the ones between
    // match leftmost first, which finds a match whenever there is one.
    const auto &head = pieces.front();
    const auto &tail = pieces.back();
    if (head.size() + tail.size() > t.size() || !matchesAt(head, t, 0)
        || !matchesAt(tail, t, t.size() - tail.size()))
        return false;
    std::size_t at = head.size();
    const std::size_t end = t.size() - tail.size();
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        const auto &piece = pieces[i];
        bool found = false;
        for (; at + piece.size() <= end; ++at) {
            if (matchesAt(piece, t, at)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
        at += piece.size();
    }
    return true;
}

void longLike(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return; // NULL, as LIKE gives
    if (sqlite3_value_type(argv[1]) == SQLITE_BLOB) {
        sqlite3_result_int(context, 0);
        return;
    }
    const auto text = [](sqlite3_value *value) {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
        return std::string_view(bytes ? bytes : "", std::size_t(sqlite3_value_bytes(value)));
    };
    // The pattern is the same for every row of a search: SQLite keeps it taken apart.
    if (const auto *kept = static_cast<const Pattern *>(sqlite3_get_auxdata(context, 0))) {
        sqlite3_result_int(context, kept->matches(text(argv[1])) ? 1 : 0);
        return;
    }
    auto *pattern = new Pattern(text(argv[0]));
    sqlite3_result_int(context, pattern->matches(text(argv[1])) ? 1 : 0);
    // SQLite may free it at once; it is not used after this.
    sqlite3_set_auxdata(context, 0, pattern,
                        [](void *kept) { delete static_cast<Pattern *>(kept); });
}

} // namespace

bool longLikeMatches(std::string_view pattern, std::string_view text)
{
    return Pattern(pattern).matches(text);
}

void registerLongLike(sqlite3 *db)
{
    check(db, sqlite3_create_function_v2(db, "long_like", 2,
                                         SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                         nullptr, longLike, nullptr, nullptr, nullptr));
}

} // namespace store
