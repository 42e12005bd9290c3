#pragma once

#include <QString>

#include <cstdint>
#include <memory>

struct sqlite3_vfs;

namespace store {

// A folder held open for the whole run. Files in it are created, checked, opened and removed
// relative to the open folder, never through a path rebuilt from its name: so it makes no
// difference what bytes that name holds, how long the path to it is, or whether the folder is
// renamed or moved while the program runs.
class Folder
{
public:
    // Opens the folder at `path` (the process's current folder by default). A folder that
    // cannot be opened gives a Folder in which nothing can be created and nothing exists.
    explicit Folder(const QString &path = QStringLiteral("."));

    bool isOpen() const noexcept;

    // Creates `name` anew for writing, failing if something of that name is there; -1 on failure.
    int createNew(const QString &name) const noexcept;
    // Opens the existing regular file `name` for reading and writing, never through a link;
    // -1 on failure, and always on Windows.
    int openExisting(const QString &name) const noexcept;
    // A hold of its own on the folder (a descriptor on Unix, a handle on Windows), for removing
    // files in it from a signal or crash handler with removeHeld(); NoHold on failure. The
    // caller gives it up with release().
    using Hold = std::intptr_t;
    static constexpr Hold NoHold = -1;
    Hold duplicate() const noexcept;
    // Removes the file `name` (ASCII) in a held folder; allocates nothing and is
    // async-signal-safe on Unix.
    static bool removeHeld(Hold folder, const char *name) noexcept;
    static void release(Hold folder) noexcept;
    // Renames `from` to `to` in this folder, replacing what is at `to` (a link is replaced,
    // never followed). False on failure.
    bool rename(const QString &from, const QString &to) const noexcept;
    bool exists(const QString &name) const noexcept;
    // Removes the file `name`; false when there was none or it could not be removed.
    bool remove(const QString &name) const noexcept;
    // A path through which other code (SQLite, Qt) reaches `name` in this very folder.
    QString pathOf(const QString &name) const;

    // The SQLite file system that opens paths from pathOf() as they are: SQLite's own one would
    // rebuild them from the folder's name, which fails for very long ones.
    static const char *sqliteVfs();

private:
    struct Handle;
    std::shared_ptr<const Handle> m_handle;
};

} // namespace store
