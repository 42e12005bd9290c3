#include "Folder.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

// A folder held open is reached through its descriptor here.
constexpr char HeldFolderPrefix[] = "/proc/self/fd/";

FileId identityOf(const struct stat &status)
{
    return FileId{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
}

} // namespace

struct Folder::Handle
{
    int fd = -1;
    ~Handle()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

Folder::Folder(const QString &path)
{
    auto handle = std::make_shared<Handle>();
    handle->fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    m_handle = std::move(handle);
}

bool Folder::isOpen() const noexcept
{
    return m_handle->fd >= 0;
}

int Folder::createNew(const QString &name) const noexcept
{
    return ::openat(m_handle->fd, QFile::encodeName(name).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

namespace {

// Opens the regular file `name` in `folder` with `flags`, never through a link; -1 and errno
// (EISDIR, ELOOP, EINVAL or the system's) on failure.
int openRegular(int folder, const QString &name, int flags)
{
    // Not blocking: a pipe of that name would otherwise wait for a writer.
    const int fd = ::openat(folder, QFile::encodeName(name).constData(),
                            flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status;
    int error = 0;
    if (::fstat(fd, &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    else if (!S_ISREG(status.st_mode))
        error = EINVAL;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

int Folder::openForReading(const QString &name) const noexcept
{
    return openRegular(m_handle->fd, name, O_RDONLY);
}

int Folder::openExisting(const QString &name) const noexcept
{
    return openRegular(m_handle->fd, name, O_RDWR);
}

Folder::Hold Folder::duplicate() const noexcept
{
    return m_handle->fd < 0 ? NoHold : ::fcntl(m_handle->fd, F_DUPFD_CLOEXEC, 0);
}

bool Folder::rename(const QString &from, const QString &to, Existing existing) const noexcept
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (existing == Existing::KeepExisting) {
        if (::renameat2(m_handle->fd, source.constData(), m_handle->fd, target.constData(),
                        RENAME_NOREPLACE)
            == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system that cannot say it: looked at first, with a moment left between.
        if (presence(to) != Presence::Absent) {
            errno = EEXIST;
            return false;
        }
    }
    return ::renameat(m_handle->fd, source.constData(), m_handle->fd, target.constData()) == 0;
}

Folder::Presence Folder::presence(const QString &name) const noexcept
{
    if (!isOpen())
        return Presence::Unknown;
    struct stat status;
    if (::fstatat(m_handle->fd, QFile::encodeName(name).constData(), &status,
                  AT_SYMLINK_NOFOLLOW)
        == 0)
        return Presence::Present;
    // Only "no such file" is an answer; a folder we may not search hides what it holds.
    return errno == ENOENT ? Presence::Absent : Presence::Unknown;
}

Folder::Presence Folder::presence(const QString &name, const FileId &id) const noexcept
{
    if (!isOpen())
        return Presence::Unknown;
    struct stat status;
    if (::fstatat(m_handle->fd, QFile::encodeName(name).constData(), &status,
                  AT_SYMLINK_NOFOLLOW)
        != 0)
        return errno == ENOENT ? Presence::Absent : Presence::Unknown;
    return identityOf(status) == id ? Presence::Present : Presence::Absent;
}

bool Folder::remove(const QString &name) const noexcept
{
    return ::unlinkat(m_handle->fd, QFile::encodeName(name).constData(), 0) == 0;
}

// The name is looked at, then removed: a file put in its place in between would go. Nothing
// but the user can do that, in that moment, to their own folder.
bool Folder::remove(const QString &name, const FileId &id) const noexcept
{
    return presence(name, id) == Presence::Present && remove(name);
}

std::optional<FileId> Folder::identify(const QString &name, Hold &hold) const noexcept
{
    hold = NoHold;
    const int fd = ::openat(m_handle->fd, QFile::encodeName(name).constData(),
                            O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const std::optional<FileId> id = identity(fd);
    if (id)
        hold = fd;
    else
        ::close(fd);
    return id;
}

void Folder::release(Hold hold) noexcept
{
    if (hold != NoHold)
        ::close(int(hold));
}

std::optional<FileId> Folder::identity(int fd) noexcept
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return identityOf(status);
}

QString Folder::pathOf(const QString &name) const
{
    return QLatin1String(HeldFolderPrefix) + QString::number(m_handle->fd) + QLatin1Char('/')
            + name;
}

// SQLite's own file system, except that a path into a held folder is taken as it is: SQLite's
// own would rebuild it from the folder's name, which fails for very long ones.
const char *Folder::sqliteVfs()
{
    static const char *const name = [] {
        static sqlite3_vfs held = *sqlite3_vfs_find(nullptr);
        static const auto fullPathname = held.xFullPathname;
        held.zName = "pelmaro-held-folder";
        held.xFullPathname = [](sqlite3_vfs *vfs, const char *path, int size, char *out) {
            if (std::strncmp(path, HeldFolderPrefix, sizeof HeldFolderPrefix - 1) != 0)
                return fullPathname(vfs, path, size, out);
            if (int(std::strlen(path)) >= size)
                return SQLITE_CANTOPEN;
            std::strcpy(out, path);
            return SQLITE_OK;
        };
        sqlite3_vfs_register(&held, 0);
        return held.zName;
    }();
    return name;
}

} // namespace store
