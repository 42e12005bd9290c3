#pragma once

#include "Sqlite.h"
#include "WorkingCopy.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace store {

// The connection to the collection. Its settings are fixed; connecting opens the file for
// reading and writing (a missing file would be created empty, so callers check that it exists
// first) and runs the connection's PRAGMA statements before anything else.
class Connection : public QObject
{
    Q_OBJECT

public:
    Connection() = default;
    ~Connection() override;

    // The statements run on every new connection, in this order.
    QStringList pragmaStatements() const;

    // The database to open: the working copy in its folder, or any file by its path.
    void setDatabase(const WorkingCopy &workingCopy);
    void setDatabase(const QString &path);

    // Opens the database set above. Throws Error; on failure the connection stays closed.
    void open();
    // Announces closing(), so that whatever reads through the connection lets go first, then
    // closes the connection itself.
    void close() noexcept;

    // The open handle; throws std::logic_error when closed.
    const Database &handle() const;

signals:
    void closing();

private:
    std::optional<WorkingCopy> m_workingCopy;
    QString m_path;
    std::optional<Database> m_db;
};

} // namespace store
