// Generates large collection images for measuring the reader.
//
//   pelmaro-generate N IMAGE [SEED]   N made-up poems of about 2 KB each
//
// The poems look Hungarian but are nonsense. Their words never contain an x, so the two marker
// words below, planted into the texts, are found in exactly the poems that the program reports.

#include "ImageWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char *const RareMarker = "xantuszrigó";  // in at most 10 poems
const char *const CommonMarker = "xenonfény";  // in about every third poem

// A generator of our own: the standard distributions may differ between libraries, and the same
// seed must give the same bytes everywhere.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) { }

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // In [low, high].
    int between(int low, int high) { return low + int(next() % std::uint64_t(high - low + 1)); }
    bool oneIn(int n) { return next() % std::uint64_t(n) == 0; }
    template <typename T, std::size_t N>
    const T &pick(const std::array<T, N> &items) { return items[next() % N]; }

private:
    std::uint64_t m_state;
};

// A piece of a syllable (its onset, vowel or coda) in its lower-case, capitalized and
// upper-case forms.
struct SyllablePiece
{
    const char *lower;
    const char *capital;
    const char *upper;
};

const std::array<SyllablePiece, 30> Onsets = {{
    {"", "", ""}, {"", "", ""}, {"", "", ""}, {"b", "B", "B"}, {"c", "C", "C"},
    {"cs", "Cs", "CS"}, {"d", "D", "D"}, {"f", "F", "F"}, {"g", "G", "G"}, {"gy", "Gy", "GY"},
    {"h", "H", "H"}, {"j", "J", "J"}, {"k", "K", "K"}, {"k", "K", "K"}, {"l", "L", "L"},
    {"ly", "Ly", "LY"}, {"m", "M", "M"}, {"m", "M", "M"}, {"n", "N", "N"}, {"ny", "Ny", "NY"},
    {"p", "P", "P"}, {"r", "R", "R"}, {"s", "S", "S"}, {"sz", "Sz", "SZ"}, {"t", "T", "T"},
    {"t", "T", "T"}, {"ty", "Ty", "TY"}, {"v", "V", "V"}, {"z", "Z", "Z"}, {"zs", "Zs", "ZS"},
}};

const std::array<SyllablePiece, 22> Vowels = {{
    {"a", "A", "A"}, {"a", "A", "A"}, {"a", "A", "A"}, {"á", "Á", "Á"}, {"á", "Á", "Á"},
    {"e", "E", "E"}, {"e", "E", "E"}, {"e", "E", "E"}, {"é", "É", "É"}, {"é", "É", "É"},
    {"i", "I", "I"}, {"i", "I", "I"}, {"í", "Í", "Í"}, {"o", "O", "O"}, {"o", "O", "O"},
    {"ó", "Ó", "Ó"}, {"ö", "Ö", "Ö"}, {"ő", "Ő", "Ő"}, {"u", "U", "U"}, {"ú", "Ú", "Ú"},
    {"ü", "Ü", "Ü"}, {"ű", "Ű", "Ű"},
}};

const std::array<SyllablePiece, 16> Codas = {{
    {"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}, {"n", "N", "N"}, {"l", "L", "L"},
    {"r", "R", "R"}, {"t", "T", "T"}, {"k", "K", "K"}, {"s", "S", "S"}, {"sz", "Sz", "SZ"},
    {"g", "G", "G"}, {"m", "M", "M"}, {"gy", "Gy", "GY"}, {"z", "Z", "Z"}, {"ny", "Ny", "NY"},
}};

const std::array<const char *, 20> ShortWords = {
    "a", "az", "és", "de", "hogy", "nem", "mint", "már", "még", "is",
    "ha", "csak", "volt", "van", "te", "én", "mi", "ő", "egy", "ott",
};

const std::array<const char *, 9> LineEnds = {"", "", "", ",", ",", ".", "!", "?", " –"};

enum class Case { Lower, Capital, Upper };

std::string makeWord(Random &random, Case wordCase)
{
    std::vector<const SyllablePiece *> pieces;
    const int syllables = random.between(1, 4);
    for (int i = 0; i < syllables; ++i) {
        pieces.push_back(&random.pick(Onsets));
        pieces.push_back(&random.pick(Vowels));
        pieces.push_back(&random.pick(Codas));
    }
    std::string word;
    bool first = true;
    for (const SyllablePiece *piece : pieces) {
        if (wordCase == Case::Upper)
            word += piece->upper;
        else if (wordCase == Case::Capital && first && *piece->lower)
            word += piece->capital;
        else
            word += piece->lower;
        if (*piece->lower)
            first = false;
    }
    return word;
}

std::string capitalize(const char *shortWord)
{
    // Every short word starts with an ASCII letter except these three.
    const std::string word(shortWord);
    if (word == "én")
        return "Én";
    if (word == "és")
        return "És";
    if (word == "ő")
        return "Ő";
    std::string result = word;
    result[0] = char(result[0] - 'a' + 'A');
    return result;
}

std::string makeLine(Random &random, bool capital)
{
    std::string line;
    const int words = random.between(3, 8);
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            line += ' ';
        const bool first = i == 0 && capital;
        if (random.oneIn(3)) {
            const char *word = random.pick(ShortWords);
            line += first ? capitalize(word) : std::string(word);
        } else {
            line += makeWord(random, first ? Case::Capital : Case::Lower);
        }
    }
    return line;
}

Poem makePoem(Random &random, int plantRare, int plantCommon)
{
    Poem poem;
    const bool shouting = random.oneIn(20);
    const int titleWords = random.between(1, 4);
    for (int i = 0; i < titleWords; ++i) {
        if (i > 0)
            poem.title += ' ';
        const Case wordCase = shouting ? Case::Upper : i == 0 ? Case::Capital : Case::Lower;
        poem.title += makeWord(random, wordCase);
    }

    // Lines as they will stand, without their ends; an empty string separates stanzas.
    std::vector<std::string> lines;
    // Most poems come out a little under 2 KB, so that two of them share a database page.
    const std::size_t target = std::size_t(random.between(1500, 2000));
    std::size_t size = poem.title.size() + 4;
    while (size < target) {
        if (!lines.empty())
            lines.emplace_back();
        const int stanza = random.between(3, 6);
        for (int i = 0; i < stanza && size < target; ++i) {
            std::string line = random.oneIn(6) ? "\t" : "";
            line += makeLine(random, i == 0 || random.oneIn(2));
            line += random.pick(LineEnds);
            size += line.size() + 2;
            lines.push_back(std::move(line));
        }
    }
    const auto plant = [&](const char *marker) {
        std::size_t at;
        do {
            at = random.next() % lines.size();
        } while (lines[at].empty());
        std::string &line = lines[at];
        const auto from = std::size_t(random.between(0, int(line.size()) - 1));
        const std::size_t space = line.find(' ', from);
        if (space == std::string::npos)
            line += std::string(" ") + marker;
        else
            line.insert(space, std::string(" ") + marker);
    };
    for (int i = 0; i < plantRare; ++i)
        plant(RareMarker);
    for (int i = 0; i < plantCommon; ++i)
        plant(CommonMarker);

    poem.text = poem.title + "\r\n\r\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            poem.text += "\r\n";
        poem.text += lines[i];
    }
    return poem;
}

int generate(int count, const std::string &path, std::uint64_t seed)
{
    Random random(seed);
    const int rareCount = std::min(10, std::max(1, count / 100));
    std::set<int> rare;
    while (int(rare.size()) < rareCount)
        rare.insert(int(random.next() % std::uint64_t(count)));

    std::vector<Poem> poems;
    poems.reserve(std::size_t(count));
    int commonCount = 0;
    std::size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        const bool common = random.oneIn(3);
        commonCount += common ? 1 : 0;
        // A poem may carry a marker more than once; it still counts as one poem found.
        const int repeat = random.oneIn(10) ? 2 : 1;
        poems.push_back(makePoem(random, rare.count(i) ? repeat : 0, common ? repeat : 0));
        bytes += poems.back().title.size() + poems.back().text.size();
    }
    writeImage(path, poems);
    std::cout << "poems " << count << '\n'
              << "rare " << RareMarker << ' ' << rareCount << '\n'
              << "common " << CommonMarker << ' ' << commonCount << '\n'
              << "text-bytes " << bytes << '\n';
    return 0;
}

int usage(const char *program)
{
    std::cerr << "usage: " << program << " N IMAGE [SEED]\n";
    return 2;
}

template <typename T>
bool parse(const char *text, T &value)
{
    const char *end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    return error == std::errc() && at == end;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3 || argc > 4)
        return usage(argv[0]);
    int count = 0;
    std::uint64_t seed = 1;
    if (!parse(argv[1], count) || count < 1 || (argc == 4 && !parse(argv[3], seed)))
        return usage(argv[0]);
    try {
        return generate(count, argv[2], seed);
    } catch (const std::exception &error) {
        std::cerr << argv[0] << ": " << error.what() << '\n';
        return 1;
    }
}
