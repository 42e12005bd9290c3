#include "Sqlite.h"

#include <sqlite3.h>

namespace store {

Error::Error(int code, int extendedCode, const std::string &message)
    : std::runtime_error(message), m_code(code), m_extendedCode(extendedCode)
{
}

void check(sqlite3 *db, int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    if (!db)
        throw Error(rc & 0xff, rc, sqlite3_errstr(rc));
    throw Error(rc & 0xff, sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

void Database::Closer::operator()(sqlite3 *db) const noexcept
{
    sqlite3_close_v2(db);
}

Database::Database(const QString &path, OpenMode mode, const char *vfs)
{
    // SQLite would take an empty name for a temporary database of its own: never what is meant
    // here, where an empty name means that the file could not be located.
    if (path.isEmpty())
        throw Error(SQLITE_CANTOPEN, SQLITE_CANTOPEN, "unable to open database file: no name");
    int flags = SQLITE_OPEN_PRIVATECACHE;
    QByteArray name = path.toUtf8();
    switch (mode) {
    case OpenMode::Immutable:
        // Said by a URI parameter alone; every byte of the path that a URI gives a meaning of
        // its own ('?', '#', '%') comes escaped.
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        name = "file:" + name.toPercentEncoding("/") + "?immutable=1";
        break;
    case OpenMode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case OpenMode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case OpenMode::ReadWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, vfs);
    m_db.reset(db); // sqlite3_open_v2 hands out a handle even on failure; it must be closed
    if (rc != SQLITE_OK)
        check(db, rc);
    sqlite3_extended_result_codes(db, 1);
}

void Database::exec(const QString &sql) const
{
    check(handle(), sqlite3_exec(handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr));
}

int Database::likePatternLimit() const noexcept
{
    return sqlite3_limit(handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
}

void Statement::Finalizer::operator()(sqlite3_stmt *stmt) const noexcept
{
    sqlite3_finalize(stmt);
}

Statement::Statement(const Database &db, const QString &sql) : m_db(db.handle())
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr);
    m_stmt.reset(stmt);
    check(rc);
}

void Statement::check(int rc) const
{
    store::check(m_db, rc);
}

void Statement::bind(int index, const QString &text)
{
    bindUtf8(index, text.toUtf8());
}

void Statement::bindUtf8(int index, QByteArrayView utf8)
{
    // An empty view may have no data at all, which SQLite would bind as NULL.
    check(sqlite3_bind_text64(m_stmt.get(), index, utf8.isNull() ? "" : utf8.data(),
                              sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::bindNull(int index)
{
    check(sqlite3_bind_null(m_stmt.get(), index));
}

void Statement::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_stmt.get(), index, value));
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt.get());
    check(rc);
    return rc == SQLITE_ROW;
}

void Statement::reset()
{
    sqlite3_reset(m_stmt.get());
}

qint64 Statement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt.get(), column);
}

QString Statement::columnText(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt.get(), column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt.get(), column));
}

} // namespace store
