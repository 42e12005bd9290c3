#include "Folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QtCore/qt_windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

namespace store {

namespace {

#ifdef Q_OS_LINUX
// A folder held open is reached through its descriptor here.
constexpr char HeldFolderPrefix[] = "/proc/self/fd/";
#endif

} // namespace

#ifdef Q_OS_UNIX

struct Folder::Handle
{
    int fd = -1;
#ifndef Q_OS_LINUX
    QString path; // where /proc is not there to reach the folder through its descriptor
#endif
    ~Handle()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

Folder::Folder(const QString &path)
{
    auto handle = std::make_shared<Handle>();
#ifdef O_PATH
    handle->fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    handle->fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
#ifndef Q_OS_LINUX
    handle->path = QDir(path).absolutePath();
#endif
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

int Folder::openExisting(const QString &name) const noexcept
{
    // Not blocking: a pipe of that name would otherwise wait for a writer.
    const int fd = ::openat(m_handle->fd, QFile::encodeName(name).constData(),
                            O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

int Folder::duplicate() const noexcept
{
    return m_handle->fd < 0 ? -1 : ::fcntl(m_handle->fd, F_DUPFD_CLOEXEC, 0);
}

bool Folder::rename(const QString &from, const QString &to) const noexcept
{
    return ::renameat(m_handle->fd, QFile::encodeName(from).constData(), m_handle->fd,
                      QFile::encodeName(to).constData())
            == 0;
}

bool Folder::exists(const QString &name) const noexcept
{
    struct stat status;
    return ::fstatat(m_handle->fd, QFile::encodeName(name).constData(), &status, 0) == 0;
}

bool Folder::remove(const QString &name) const noexcept
{
    return ::unlinkat(m_handle->fd, QFile::encodeName(name).constData(), 0) == 0;
}

QString Folder::pathOf(const QString &name) const
{
#ifdef Q_OS_LINUX
    return QLatin1String(HeldFolderPrefix) + QString::number(m_handle->fd) + QLatin1Char('/')
            + name;
#else
    return QDir(m_handle->path).filePath(name);
#endif
}

#else // Windows: the folder is held by its path.

struct Folder::Handle
{
    QString path;
};

Folder::Folder(const QString &path)
{
    auto handle = std::make_shared<Handle>();
    if (QFileInfo(path).isDir())
        handle->path = QDir(path).absolutePath();
    m_handle = std::move(handle);
}

bool Folder::isOpen() const noexcept
{
    return !m_handle->path.isEmpty();
}

int Folder::createNew(const QString &name) const noexcept
{
    if (!isOpen())
        return -1;
    const QString path = QDir::toNativeSeparators(pathOf(name));
    return ::_wopen(reinterpret_cast<const wchar_t *>(path.utf16()),
                    _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

int Folder::openExisting(const QString &) const noexcept
{
    return -1;
}

int Folder::duplicate() const noexcept
{
    return -1;
}

bool Folder::rename(const QString &from, const QString &to) const noexcept
{
    const QString source = QDir::toNativeSeparators(pathOf(from));
    const QString target = QDir::toNativeSeparators(pathOf(to));
    return isOpen()
            && MoveFileExW(reinterpret_cast<const wchar_t *>(source.utf16()),
                           reinterpret_cast<const wchar_t *>(target.utf16()),
                           MOVEFILE_REPLACE_EXISTING);
}

bool Folder::exists(const QString &name) const noexcept
{
    return isOpen() && QFileInfo::exists(pathOf(name));
}

bool Folder::remove(const QString &name) const noexcept
{
    return isOpen() && QFile::remove(pathOf(name));
}

QString Folder::pathOf(const QString &name) const
{
    return QDir(m_handle->path).filePath(name);
}

#endif

const char *Folder::sqliteVfs()
{
#ifdef Q_OS_LINUX
    // SQLite's own file system, except that a path into a held folder is taken as it is.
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
#else
    return nullptr;
#endif
}

} // namespace store
