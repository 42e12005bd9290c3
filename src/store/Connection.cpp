/*
 * Holds at most one open SQLite handle. setDatabase() only records the target, a working copy or a
 * path; open() makes the handle from it, and handle() lends it out until close().
 */
#include "Connection.h"

#include "LongLike.h"

namespace store {

Connection::~Connection()
{
    close();
}

QStringList Connection::pragmaStatements() const
{
    // Cache size and journal mode are this connection's settings; the rest are the defaults
    // of our data-access layer.
    const std::pair<const char *, QString> pragmas[] = {
        {"cache_size", QStringLiteral("500")},
        {"locking_mode", QStringLiteral("Exclusive")},
        {"synchronous", QStringLiteral("Off")},
        {"journal_mode", QStringLiteral("Off")},
        {"foreign_keys", QStringLiteral("On")},
    };
    QStringList statements;
    for (const auto &[name, value] : pragmas)
        statements << QStringLiteral("PRAGMA %1 = %2").arg(QLatin1String(name), value);
    return statements;
}

void Connection::setDatabase(const WorkingCopy &workingCopy)
{
    m_workingCopy = workingCopy;
    m_path.clear();
}

void Connection::setDatabase(const QString &path)
{
    m_workingCopy.reset();
    m_path = path;
}

void Connection::open()
{
    // An open connection keeps its database even after setDatabase(); the new target counts only
    // after close().
    if (m_db)
        return;
    Database db = m_workingCopy ? m_workingCopy->open()
                                : Database(m_path, Database::OpenMode::ReadWriteCreate);
    for (const QString &pragma : pragmaStatements())
        db.exec(pragma);
    registerLongLike(db.handle());
    m_db.emplace(std::move(db));
}

void Connection::close() noexcept
{
    // Sent even when nothing is open, and while handle() still works for the receivers.
    emit closing();
    m_db.reset();
}

const Database &Connection::handle() const
{
    if (!m_db)
        throw std::logic_error("the connection is not open");
    return *m_db;
}

} // namespace store
