/*
 * Builds the database under a temporary name beside the target, fills it in one transaction
 * through a single reused prepared statement, and renames it into place as the last step.
 */
#include "ImageWriter.h"

#include "store/Sqlite.h"

#include <filesystem>

const char *const CreateTableSql = "CREATE TABLE \"tbl_Data\" (\n"
                                   "\t\"CIM\"\tVARCHAR(400),\n"
                                   "\t\"VERS\"\tTEXT,\n"
                                   "\t\"DATUM\"\tCHAR(150),\n"
                                   "\t\"FOTO\"\tBLOB,\n"
                                   "\t\"AZ\"\tINTEGER PRIMARY KEY AUTOINCREMENT\n"
                                   ")";

void writeImage(const std::string &path, const std::vector<Poem> &poems)
{
    const std::string partial = path + ".partial";
    // A failed run can leave this file behind, and its tbl_Data would make CREATE TABLE fail; a
    // missing file is no error here.
    std::filesystem::remove(partial);
    {
        const store::Database db(QString::fromStdString(partial),
                                 store::Database::OpenMode::ReadWriteCreate);
        // Page size and encoding must be set before the first table is created.
        db.exec("PRAGMA page_size = 4096");
        db.exec("PRAGMA encoding = 'UTF-8'");
        db.exec("PRAGMA journal_mode = OFF");
        db.exec("PRAGMA synchronous = OFF");
        db.exec(CreateTableSql);
        db.exec("BEGIN");
        {
            store::Statement insert(db, "INSERT INTO tbl_Data (CIM, VERS) VALUES (?1, ?2)");
            for (const Poem &poem : poems) {
                insert.bindUtf8(1, poem.title);
                insert.bindUtf8(2, poem.text);
                insert.step();
                insert.reset();
            }
        }
        db.exec("COMMIT");
    }
    // The inner block has ended, so insert and then db are destroyed before the rename.
    std::filesystem::rename(partial, path);
}
