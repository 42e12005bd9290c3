#include "ImageWriter.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

const char *const CreateTableSql = "CREATE TABLE \"tbl_Data\" (\n"
                                   "\t\"CIM\"\tVARCHAR(400),\n"
                                   "\t\"VERS\"\tTEXT,\n"
                                   "\t\"DATUM\"\tCHAR(150),\n"
                                   "\t\"FOTO\"\tBLOB,\n"
                                   "\t\"AZ\"\tINTEGER PRIMARY KEY AUTOINCREMENT\n"
                                   ")";

namespace {

struct Closer { void operator()(sqlite3 *db) const { sqlite3_close(db); } };
struct Finalizer { void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); } };

void check(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
}

} // namespace

void writeImage(const std::string &path, const std::vector<Poem> &poems)
{
    const std::string partial = path + ".partial";
    std::filesystem::remove(partial);
    {
        sqlite3 *raw = nullptr;
        const int rc = sqlite3_open_v2(partial.c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        std::unique_ptr<sqlite3, Closer> db(raw);
        check(raw, rc);
        const auto exec = [&](const char *sql) {
            check(raw, sqlite3_exec(raw, sql, nullptr, nullptr, nullptr));
        };
        exec("PRAGMA page_size = 4096");
        exec("PRAGMA encoding = 'UTF-8'");
        exec("PRAGMA journal_mode = OFF");
        exec("PRAGMA synchronous = OFF");
        exec(CreateTableSql);
        exec("BEGIN");
        sqlite3_stmt *rawStmt = nullptr;
        check(raw, sqlite3_prepare_v2(raw, "INSERT INTO tbl_Data (CIM, VERS) VALUES (?1, ?2)", -1,
                                      &rawStmt, nullptr));
        std::unique_ptr<sqlite3_stmt, Finalizer> insert(rawStmt);
        for (const Poem &poem : poems) {
            check(raw, sqlite3_bind_text64(rawStmt, 1, poem.title.data(), poem.title.size(),
                                           SQLITE_STATIC, SQLITE_UTF8));
            check(raw, sqlite3_bind_text64(rawStmt, 2, poem.text.data(), poem.text.size(),
                                           SQLITE_STATIC, SQLITE_UTF8));
            check(raw, sqlite3_step(rawStmt));
            check(raw, sqlite3_reset(rawStmt));
        }
        insert.reset();
        exec("COMMIT");
    }
    std::filesystem::rename(partial, path);
}
