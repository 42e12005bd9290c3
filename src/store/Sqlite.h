#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

// An SQLite failure: the primary and extended result codes and the library's message.
class Error : public std::runtime_error
{
public:
    Error(int code, int extendedCode, const std::string &message);

    int code() const noexcept { return m_code; }
    int extendedCode() const noexcept { return m_extendedCode; }

private:
    int m_code;
    int m_extendedCode;
};

// An open database handle. Opening throws, so no half-open object exists; the handle is
// closed by the destructor. Movable, not copyable.
class Database
{
public:
    // How a file is opened. Every handle has a cache of its own and extended result codes.
    enum class OpenMode {
        ReadOnly,
        ReadWrite,
        ReadWriteCreate, // a missing file is created empty
        // Read-only, and the file taken as one that nobody changes while it is open: SQLite
        // takes no lock and never reads, creates or removes the journal, WAL or shared-memory
        // file beside it.
        Immutable,
    };

    // `vfs` names the SQLite file system to open it with; null for SQLite's default.
    Database(const QString &path, OpenMode mode, const char *vfs = nullptr);

    sqlite3 *handle() const noexcept { return m_db.get(); }

    // Runs one or more statements that return no rows the caller needs.
    void exec(const QString &sql) const;

    // The longest LIKE pattern, in bytes of UTF-8, that this handle accepts.
    int likePatternLimit() const noexcept;

private:
    struct Closer { void operator()(sqlite3 *db) const noexcept; };
    std::unique_ptr<sqlite3, Closer> m_db;
};

// A prepared statement over a Database that outlives it; finalized by the destructor.
class Statement
{
public:
    Statement(const Database &db, const QString &sql);

    // Binds text (embedded NUL characters included) or SQL NULL to parameter `index`
    // (1-based). bindUtf8() takes text already in UTF-8 and stores its bytes as they are.
    void bind(int index, const QString &text);
    void bindUtf8(int index, QByteArrayView utf8);
    void bindNull(int index);
    void bind(int index, qint64 value);

    // Advances to the next row: true when a row is ready, false when done.
    bool step();
    void reset();

    qint64 columnInt64(int column) const;
    QString columnText(int column) const;

private:
    void check(int rc) const;

    struct Finalizer { void operator()(sqlite3_stmt *stmt) const noexcept; };
    sqlite3 *m_db;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_stmt;
};

// Throws Error for `rc` when it is not a success code.
void check(sqlite3 *db, int rc);

} // namespace store
