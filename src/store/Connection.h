#pragma once

#include "Sqlite.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace store {

class Query;

// The connection to the working copy. Its settings are fixed; connecting opens the file for
// reading and writing (a missing file would be created empty, so callers check that it exists
// first) and runs the connection's PRAGMA statements before anything else.
class Connection
{
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The statements run on every new connection, in this order.
    QStringList pragmaStatements() const;

    // A path as given, or one from Folder::pathOf().
    void setDatabase(const QString &path) { m_path = path; }

    // Opens the database set above. Throws Error; on failure the connection stays closed.
    void open();
    // Closes every query over this connection first, then the connection itself.
    void close() noexcept;
    bool isOpen() const noexcept { return m_db.has_value(); }

    // The open handle; throws std::logic_error when closed.
    const Database &handle() const;

private:
    friend class Query;
    void attach(Query *query);
    void detach(Query *query) noexcept;

    QString m_path;
    std::optional<Database> m_db;
    std::vector<Query *> m_queries;
};

} // namespace store
