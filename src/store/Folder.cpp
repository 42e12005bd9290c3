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
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <string>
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

#else // Windows

// The folder is held by a directory handle that lets others rename it (as on Linux, the run
// goes on in the folder wherever it has gone). Every file operation asks the handle where the
// folder is now and works through that path in its long form (\\?\C:\...), so a folder of any
// depth and any name in UTF-16 is reached.
struct Folder::Handle
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~Handle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};

namespace {

const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

} // namespace

Folder::Folder(const QString &path)
{
    // In its long form, which has no length limit: \\?\C:\... or \\?\UNC\server\share\...
    QString absolute = QDir::toNativeSeparators(QDir::cleanPath(QDir(path).absolutePath()));
    if (!absolute.startsWith(QLatin1String("\\\\?\\"))) {
        absolute = absolute.startsWith(QLatin1String("\\\\"))
                ? QLatin1String("\\\\?\\UNC\\") + absolute.mid(2)
                : QLatin1String("\\\\?\\") + absolute;
    }
    auto handle = std::make_shared<Handle>();
    handle->handle = CreateFileW(wide(absolute), FILE_LIST_DIRECTORY,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    m_handle = std::move(handle);
}

bool Folder::isOpen() const noexcept
{
    return m_handle->handle != INVALID_HANDLE_VALUE;
}

int Folder::createNew(const QString &name) const noexcept
{
    if (!isOpen())
        return -1;
    const QString path = pathOf(name);
    if (path.isEmpty())
        return -1;
    HANDLE file = CreateFileW(wide(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0)
        CloseHandle(file);
    return fd;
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
    if (!isOpen())
        return false;
    const QString source = pathOf(from);
    const QString target = pathOf(to);
    return !source.isEmpty() && !target.isEmpty()
            && MoveFileExW(wide(source), wide(target),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool Folder::exists(const QString &name) const noexcept
{
    const QString path = isOpen() ? pathOf(name) : QString();
    return !path.isEmpty() && GetFileAttributesW(wide(path)) != INVALID_FILE_ATTRIBUTES;
}

bool Folder::remove(const QString &name) const noexcept
{
    const QString path = isOpen() ? pathOf(name) : QString();
    return !path.isEmpty() && DeleteFileW(wide(path));
}

QString Folder::pathOf(const QString &name) const
{
    if (!isOpen())
        return {};
    // Where the folder is now, as \\?\C:\... or \\?\UNC\server\share\...
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(m_handle->handle, folder.data(),
                                                       DWORD(folder.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < folder.size()) {
            folder.resize(length);
            break;
        }
        folder.resize(length + 1);
    }
    QString path = QString::fromStdWString(folder);
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path + name;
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
    // SQLite's own, in the form that takes the long paths that pathOf() gives.
    return "win32-longpath";
#endif
}

} // namespace store
