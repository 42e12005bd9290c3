#pragma once

#include "FileId.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace store {

// A folder held open for the whole run. Files in it are created, checked, opened and removed
// relative to the open folder, never through a path rebuilt from its name: so it makes no
// difference what bytes that name holds, how long the path to it is, or whether the folder is
// renamed or moved while the program runs. Each system has its own file: a descriptor on Linux,
// a directory handle on Windows.
class Folder
{
public:
    // Opens the folder at `path` (the process's current folder by default). A folder that
    // cannot be opened gives a Folder in which nothing can be created and nothing is found.
    explicit Folder(const QString &path = QStringLiteral("."));

    bool isOpen() const noexcept;

    // Creates `name` anew for writing, failing if something of that name is there; -1 and errno
    // (EEXIST, EACCES or another) on failure.
    int createNew(const QString &name) const noexcept;
    // Opens the existing regular file `name` for reading, never through a link; -1 and errno
    // on failure: EISDIR for a folder, ELOOP for a link, EINVAL for anything else that is not
    // a regular file.
    int openForReading(const QString &name) const noexcept;
    // Opens the existing regular file `name` for reading and writing, never through a link;
    // -1 and errno on failure. A folder that takes no new file may still hold a writable one.
    // Where the program writes only into files it has created itself (Windows), this always
    // fails, EACCES.
    int openExisting(const QString &name) const noexcept;
    // Renames `from` to `to` in this folder. Replace takes the place of whatever is at `to` (a
    // link is replaced, never followed); KeepExisting fails, errno EEXIST, when something is
    // there. False and errno on failure.
    enum class Existing { Replace, KeepExisting };
    bool rename(const QString &from, const QString &to,
                Existing existing = Existing::Replace) const noexcept;

    // Whether `name` is there. A folder that cannot be read says neither yes nor no.
    enum class Presence { Absent, Present, Unknown };
    Presence presence(const QString &name) const noexcept;

    // Whether `name` is the very file `id`: Absent when nothing is there or another file is (a
    // link to it included), Unknown when that cannot be told.
    Presence presence(const QString &name, const FileId &id) const noexcept;

    // Asks for the file `name` to be removed; false when it could not be (or was not there).
    // True says what the system answered, not that it is gone: presence() tells that.
    bool remove(const QString &name) const noexcept;
    // The same, but only when `name` is the very file `id`: never a link, nor a file put in its
    // place.
    bool remove(const QString &name, const FileId &id) const noexcept;

    // The identity of the open file `fd`; none where the system does not tell it.
    static std::optional<FileId> identity(int fd) noexcept;
    // A path through which other code (SQLite, Qt) reaches `name` in this very folder.
    QString pathOf(const QString &name) const;

    // A hold of its own on the folder (a descriptor on Linux, a handle on Windows), for the
    // last resort (LastResort.h), which removes files in it from a signal or crash handler;
    // NoHold on failure.
    using Hold = std::intptr_t;
    static constexpr Hold NoHold = -1;
    Hold duplicate() const noexcept;
    // The identity of the file `name` itself (a link's own, never its target's), and in `hold` a
    // hold of its own on it: while it lasts the identity stays the file's alone, even once the
    // file has been removed (a number such as an inode's would otherwise go to the next file
    // made), and others may still read, write, rename and remove the file. None, and NoHold,
    // when the system does not tell it.
    std::optional<FileId> identify(const QString &name, Hold &hold) const noexcept;
    // Gives up a hold from duplicate() or identify().
    static void release(Hold hold) noexcept;

    // The SQLite file system that opens paths from pathOf() as they are.
    static const char *sqliteVfs();

private:
    struct Handle;
    std::shared_ptr<const Handle> m_handle;
};

} // namespace store
