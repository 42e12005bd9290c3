#include "Folder.h"
#include "NtFolder_win.h"

#include <QDir>

#include <winternl.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>

namespace store {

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

// Two answers that <winternl.h> does not name.
constexpr NTSTATUS FileIsADirectory = NTSTATUS(0xC00000BAL); // STATUS_FILE_IS_A_DIRECTORY
constexpr NTSTATUS DeletePending = NTSTATUS(0xC0000056L);    // STATUS_DELETE_PENDING

// Sets errno for a failed NT call: EEXIST, ENOENT, EISDIR or (for anything else) EACCES.
void setErrno(NTSTATUS status)
{
    if (status == FileIsADirectory) {
        errno = EISDIR;
        return;
    }
    // Marked for removal, a file can no longer be opened, and goes with the last handle that
    // another program (a virus scanner, say) still holds: it is as good as gone.
    if (status == DeletePending) {
        errno = ENOENT;
        return;
    }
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

} // namespace

// The file's number on its volume alone: Wine cannot tell the volume of a file in a folder
// renamed while it is held, and every file compared here is reached in the one held folder.
bool nt::identityOf(HANDLE file, FileId &id, bool &link) noexcept
{
    IO_STATUS_BLOCK io;
    FILE_INTERNAL_INFORMATION number;
    FILE_BASIC_INFORMATION basic;
    if (!NT_SUCCESS(NtQueryInformationFile(file, &io, &number, sizeof number,
                                           FileInternalInformation))
        || !NT_SUCCESS(NtQueryInformationFile(file, &io, &basic, sizeof basic,
                                              FileBasicInformation)))
        return false;
    id = FileId{0, std::uint64_t(number.IndexNumber.QuadPart)};
    link = (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return true;
}

bool nt::removeIn(HANDLE folder, const wchar_t *name, std::size_t length,
                  const FileId *id) noexcept
{
    HANDLE file = openIn(folder, name, length, DELETE | FILE_READ_ATTRIBUTES, ShareAll,
                         FILE_OPEN, FILE_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Looked at through the very handle that removes it: nothing can come in between.
    FileId found;
    bool link = false;
    bool removed = false;
    if (!id || (identityOf(file, found, link) && !link && found == *id)) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        removed = SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                             sizeof disposition);
    }
    CloseHandle(file);
    return removed;
}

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

int Folder::openForReading(const QString &name) const noexcept
{
    if (!isOpen()) {
        errno = EACCES;
        return -1;
    }
    HANDLE file = openIn(m_handle->handle, name, GENERIC_READ, ShareAll, FILE_OPEN,
                         FILE_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    // A link (or another reparse point) is opened as itself, and is no file of data.
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info);
    if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(file);
        errno = known ? ELOOP : EACCES;
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        CloseHandle(file);
    return fd;
}

// No existing file is opened for writing here: every file the program writes on Windows is one
// it has just created, so a folder that takes no new file gets no working copy.
int Folder::openExisting(const QString &) const noexcept
{
    errno = EACCES;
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

bool Folder::rename(const QString &from, const QString &to, Existing existing) const noexcept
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
    info->ReplaceIfExists = existing == Existing::Replace;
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

Folder::Presence Folder::presence(const QString &name) const noexcept
{
    if (!isOpen())
        return Presence::Unknown;
    HANDLE file = openIn(m_handle->handle, name, FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN,
                         FILE_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE) {
        // Only "not found" is an answer; a file that cannot be opened even for its attributes
        // may well be there.
        return errno == ENOENT ? Presence::Absent : Presence::Unknown;
    }
    CloseHandle(file);
    return Presence::Present;
}

Folder::Presence Folder::presence(const QString &name, const FileId &id) const noexcept
{
    if (!isOpen())
        return Presence::Unknown;
    HANDLE file = openIn(m_handle->handle, name, FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN,
                         FILE_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE)
        return errno == ENOENT ? Presence::Absent : Presence::Unknown;
    FileId found;
    bool link = false;
    const bool known = nt::identityOf(file, found, link);
    CloseHandle(file);
    if (!known)
        return Presence::Unknown;
    return !link && found == id ? Presence::Present : Presence::Absent;
}

bool Folder::remove(const QString &name) const noexcept
{
    return isOpen()
            && nt::removeIn(m_handle->handle, wide(name), std::size_t(name.size()), nullptr);
}

bool Folder::remove(const QString &name, const FileId &id) const noexcept
{
    return isOpen() && nt::removeIn(m_handle->handle, wide(name), std::size_t(name.size()), &id);
}

std::optional<FileId> Folder::identify(const QString &name, Hold &hold) const noexcept
{
    hold = NoHold;
    if (!isOpen())
        return std::nullopt;
    // Its attributes alone: no access that another program's sharing could refuse.
    HANDLE file = openIn(m_handle->handle, name, FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN,
                         FILE_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    FileId id;
    bool link = false;
    if (!nt::identityOf(file, id, link)) {
        CloseHandle(file);
        return std::nullopt;
    }
    hold = reinterpret_cast<Hold>(file);
    return id;
}

void Folder::release(Hold hold) noexcept
{
    if (hold != NoHold)
        CloseHandle(reinterpret_cast<HANDLE>(hold));
}

std::optional<FileId> Folder::identity(int fd) noexcept
{
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    FileId id;
    bool link = false;
    if (file == INVALID_HANDLE_VALUE || !nt::identityOf(file, id, link))
        return std::nullopt;
    return id;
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

// SQLite's own, in the form that takes the long paths that pathOf() gives.
const char *Folder::sqliteVfs()
{
    return "win32-longpath";
}

} // namespace store
