#include "Connection.h"

#include "Folder.h"
#include "LongLike.h"
#include "Query.h"

#include <sqlite3.h>

#include <algorithm>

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

void Connection::open()
{
    if (m_db)
        return;
    Database db(m_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_PRIVATECACHE,
                Folder::sqliteVfs());
    for (const QString &pragma : pragmaStatements())
        db.exec(pragma);
    registerLongLike(db.handle());
    m_db.emplace(std::move(db));
}

void Connection::close() noexcept
{
    for (Query *query : std::vector<Query *>(m_queries))
        query->close();
    m_db.reset();
}

const Database &Connection::handle() const
{
    if (!m_db)
        throw std::logic_error("the connection is not open");
    return *m_db;
}

void Connection::attach(Query *query)
{
    m_queries.push_back(query);
}

void Connection::detach(Query *query) noexcept
{
    m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), query), m_queries.end());
}

} // namespace store
