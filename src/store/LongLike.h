#pragma once

#include <string_view>

struct sqlite3;

namespace store {

// SQLite refuses LIKE patterns longer than SQLITE_LIMIT_LIKE_PATTERN_LENGTH bytes ("LIKE or GLOB
// pattern too complex"), and its library is built with that limit at 50,000. A search phrase may
// be longer, so such a pattern is matched by long_like(pattern, value): the same rules as LIKE
// without ESCAPE — "%" any run of characters, "_" any one character, only ASCII letters fold
// case, a NULL or BLOB value never matches.

// Registers long_like() on the connection.
void registerLongLike(sqlite3 *db);

// True when `pattern` matches all of `text`; both UTF-8.
bool longLikeMatches(std::string_view pattern, std::string_view text);

} // namespace store
