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
#include <winternl.h>

#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>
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

Folder::Hold Folder::duplicate() const noexcept
{
    return m_handle->fd < 0 ? NoHold : ::fcntl(m_handle->fd, F_DUPFD_CLOEXEC, 0);
}

bool Folder::removeHeld(Hold folder, const char *name) noexcept
{
    return folder != NoHold && ::unlinkat(int(folder), name, 0) == 0;
}

void Folder::release(Hold folder) noexcept
{
    if (folder != NoHold)
        ::close(int(folder));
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

// The folder is held by a directory handle that lets others rename it, and every file in it is
// opened relative to that handle (NtCreateFile with the handle as the root directory), as
// openat() does on Linux: so the run goes on in the folder wherever it has gone, and neither its
// name nor its depth matters. Only pathOf() spells out a path, for SQLite and Qt.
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

// Sets errno for a failed NT call: EEXIST, ENOENT or (for anything else) EACCES.
void setErrno(NTSTATUS status)
{
    switch (RtlNtStatusToDosError(status)) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        errno = EEXIST;
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        errno = ENOENT;
        break;
    default:
        errno = EACCES;
    }
}

// Opens or creates the file `name` (`length` characters) in the folder `folder`;
// INVALID_HANDLE_VALUE and errno on failure. Allocates nothing. `options` are NtCreateFile's:
// FILE_OPEN_REPARSE_POINT takes a link itself, never its target.
HANDLE openIn(HANDLE folder, const wchar_t *name, std::size_t length, ACCESS_MASK access,
              ULONG share, ULONG disposition, ULONG options)
{
    UNICODE_STRING relative;
    relative.Buffer = const_cast<PWSTR>(name);
    relative.Length = relative.MaximumLength = USHORT(length * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &relative, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io;
    HANDLE file = INVALID_HANDLE_VALUE;
    const NTSTATUS status = NtCreateFile(
            &file, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
            disposition, options | FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT,
            nullptr, 0);
    if (!NT_SUCCESS(status)) {
        setErrno(status);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

HANDLE openIn(HANDLE folder, const QString &name, ACCESS_MASK access, ULONG share,
              ULONG disposition, ULONG options)
{
    return openIn(folder, wide(name), std::size_t(name.size()), access, share, disposition,
                  options);
}

constexpr ULONG ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Removes the file `name` (`length` characters) in the folder `folder`, never a link's target:
// marked for removal, it goes with its last handle. Allocates nothing.
bool removeIn(HANDLE folder, const wchar_t *name, std::size_t length)
{
    HANDLE file = openIn(folder, name, length, DELETE, ShareAll, FILE_OPEN,
                         FILE_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILE_DISPOSITION_INFO disposition{TRUE};
    const bool removed = SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                                    sizeof disposition);
    CloseHandle(file);
    return removed;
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
    handle->handle = CreateFileW(wide(absolute), FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                                 ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                 nullptr);
    m_handle = std::move(handle);
}

bool Folder::isOpen() const noexcept
{
    return m_handle->handle != INVALID_HANDLE_VALUE;
}

int Folder::createNew(const QString &name) const noexcept
{
    if (!isOpen()) {
        errno = EACCES;
        return -1;
    }
    HANDLE file = openIn(m_handle->handle, name, GENERIC_WRITE, 0, FILE_CREATE, 0);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0)
        CloseHandle(file);
    return fd;
}

int Folder::openExisting(const QString &) const noexcept
{
    return -1;
}

Folder::Hold Folder::duplicate() const noexcept
{
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!isOpen()
        || !DuplicateHandle(GetCurrentProcess(), m_handle->handle, GetCurrentProcess(), &copy, 0,
                            FALSE, DUPLICATE_SAME_ACCESS))
        return NoHold;
    return reinterpret_cast<Hold>(copy);
}

bool Folder::removeHeld(Hold folder, const char *name) noexcept
{
    if (folder == NoHold)
        return false;
    // Nothing allocated: a crash handler may run while the heap is broken.
    wchar_t wideName[MAX_PATH];
    std::size_t length = 0;
    for (; name[length] != '\0'; ++length) {
        if (length + 1 == MAX_PATH)
            return false;
        wideName[length] = wchar_t(static_cast<unsigned char>(name[length]));
    }
    return removeIn(reinterpret_cast<HANDLE>(folder), wideName, length);
}

void Folder::release(Hold folder) noexcept
{
    if (folder != NoHold)
        CloseHandle(reinterpret_cast<HANDLE>(folder));
}

bool Folder::rename(const QString &from, const QString &to) const noexcept
{
    if (!isOpen())
        return false;
    HANDLE file = openIn(m_handle->handle, from, DELETE, ShareAll, FILE_OPEN,
                         FILE_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The new name is relative to the held folder too. NtSetInformationFile takes it as it is,
    // where SetFileInformationByHandle may first make a path of it.
    const qsizetype bytes = to.size() * qsizetype(sizeof(wchar_t));
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + size_t(bytes));
    auto *info = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = m_handle->handle;
    info->FileNameLength = DWORD(bytes);
    std::memcpy(info->FileName, to.utf16(), size_t(bytes));
    IO_STATUS_BLOCK io;
    const NTSTATUS status = NtSetInformationFile(file, &io, info, ULONG(buffer.size()),
                                                 FileRenameInformation);
    CloseHandle(file);
    if (!NT_SUCCESS(status))
        setErrno(status);
    return NT_SUCCESS(status);
}

bool Folder::exists(const QString &name) const noexcept
{
    if (!isOpen())
        return false;
    HANDLE file = openIn(m_handle->handle, name, FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN, 0);
    if (file == INVALID_HANDLE_VALUE)
        return errno != ENOENT; // there, but not to be opened even for its attributes
    CloseHandle(file);
    return true;
}

bool Folder::remove(const QString &name) const noexcept
{
    return isOpen() && removeIn(m_handle->handle, wide(name), std::size_t(name.size()));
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
        if (length == 0) {
            folder.clear();
            break;
        }
        if (length < folder.size()) {
            folder.resize(length);
            break;
        }
        folder.resize(length + 1);
    }
    QString path = QString::fromStdWString(folder);
    if (path.isEmpty()) {
        // Wine answers the call above only for paths shorter than MAX_PATH; its object name is
        // the same path in the form \??\C:\...
        std::vector<char> buffer(sizeof(OBJECT_NAME_INFORMATION) + 0x10000 * sizeof(wchar_t));
        auto *info = reinterpret_cast<OBJECT_NAME_INFORMATION *>(buffer.data());
        ULONG length = 0;
        if (!NT_SUCCESS(NtQueryObject(m_handle->handle, ObjectNameInformation, info,
                                      ULONG(buffer.size()), &length)))
            return {};
        path = QString::fromWCharArray(info->Name.Buffer, info->Name.Length / sizeof(wchar_t));
        if (!path.startsWith(QLatin1String("\\??\\")))
            return {};
        path[1] = QLatin1Char('\\');
    }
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
