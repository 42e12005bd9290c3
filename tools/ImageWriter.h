#pragma once

#include <string>
#include <vector>

// Writes a collection image: an SQLite database with the one table tbl_Data, its rows in the
// order given (AZ counts from 1), DATUM and FOTO left NULL. The same poems give the same bytes.
struct Poem
{
    std::string title; // CIM
    std::string text;  // VERS, lines ending in CR LF, the title and an empty line first
};

// Throws std::runtime_error on any failure; `path` is replaced only when all went well.
void writeImage(const std::string &path, const std::vector<Poem> &poems);

extern const char *const CreateTableSql;
