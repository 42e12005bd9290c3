#include "WorkingCopy.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <io.h>
#endif

namespace store {

namespace {

#ifdef Q_OS_UNIX
auto writeFile(int fd, const char *bytes, qint64 size)
{
    return ::write(fd, bytes, size_t(size));
}
int closeFile(int fd)
{
    return ::close(fd);
}
#else
auto writeFile(int fd, const char *bytes, qint64 size)
{
    return ::_write(fd, bytes, unsigned(std::min<qint64>(size, 1 << 30)));
}
int closeFile(int fd)
{
    return ::_close(fd);
}
#endif

// On Linux a built-in image is part of the executable file: the kernel copies it from there to
// the working copy directly, without faulting 200 MB of mapped pages into the process. Finds
// the file and offset that hold `bytes` in /proc/self/maps; false where that does not work out,
// and the caller writes the bytes itself.
bool copyFromMappedFile(const uchar *bytes, qint64 size, int target)
{
#ifdef Q_OS_LINUX
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const auto address = quintptr(bytes);
    // Read whole: the file reports no size, so QFile thinks it is at its end from the start.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // start-end perms offset dev inode path
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6)
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        const quintptr start = range.value(0).toULongLong(nullptr, 16);
        const quintptr end = range.value(1).toULongLong(nullptr, 16);
        if (address < start || address + quintptr(size) > end)
            continue;
        // Only a mapping that shows the file as it is: read-only, and still that very file.
        if (fields[1].contains('w'))
            return false;
        const QByteArray path = fields.mid(5).join(' ');
        const int source = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (source < 0)
            return false;
        struct stat status;
        if (fstat(source, &status) != 0 || status.st_ino != fields[4].toULongLong()) {
            ::close(source);
            return false;
        }
        loff_t from = loff_t(fields[2].toULongLong(nullptr, 16) + (address - start));
        qint64 left = size;
        while (left > 0) {
            const ssize_t done = copy_file_range(source, &from, target, nullptr, size_t(left), 0);
            if (done <= 0)
                break;
            left -= done;
        }
        ::close(source);
        if (left == 0)
            return true;
        // The caller writes the whole image itself, from an empty file.
        if (ftruncate(target, 0) != 0 || lseek(target, 0, SEEK_SET) != 0)
            throw WriteError("cannot write the working copy");
        return false;
    }
#else
    Q_UNUSED(bytes);
    Q_UNUSED(size);
    Q_UNUSED(target);
#endif
    return false;
}

// What removeLastResort() removes, readable from a signal handler: a hold of its own on the
// folder (the Folder's may be closed by then), the name of a temporary file while one is being
// written, and whether the copy is there.
struct LastResort
{
    std::atomic<Folder::Hold> folder{Folder::NoHold};
    char temporary[64] = {};
    std::atomic<bool> temporaryListed{false};
    std::atomic<bool> copyListed{false};
};
LastResort lastResort;

void listFolder(const Folder &folder)
{
    lastResort.copyListed = false;
    lastResort.temporaryListed = false;
    Folder::release(lastResort.folder.exchange(folder.duplicate()));
}

// A file being written under a temporary name: closed, and removed unless it was kept.
class TemporaryFile
{
public:
    TemporaryFile(const Folder &folder, QString name, int fd)
        : m_folder(folder), m_name(std::move(name)), m_fd(fd)
    {
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            closeFile(m_fd);
        if (!m_kept) {
            m_folder.remove(m_name);
            lastResort.temporaryListed = false;
        }
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int fd() const { return m_fd; }
    QString name() const { return m_name; }
    // Closes the file; false when the last of its bytes could not be written.
    bool close()
    {
        const bool closed = closeFile(m_fd) == 0;
        m_fd = -1;
        return closed;
    }
    void keep() { m_kept = true; }

private:
    const Folder &m_folder;
    QString m_name;
    int m_fd;
    bool m_kept = false;
};

// A new file under a temporary name, or null where the folder takes no new file at all.
std::unique_ptr<TemporaryFile> createTemporary(const Folder &folder)
{
    const QString prefix = QLatin1String(WorkingCopy::FileName) + QLatin1Char('.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = prefix
                + QString::number(QRandomGenerator::global()->bounded(1 << 30), 36);
        // Listed before it exists, so that no moment is left when it would stay behind.
        lastResort.temporaryListed = false;
        qstrncpy(lastResort.temporary, QFile::encodeName(name).constData(),
                 sizeof lastResort.temporary);
        lastResort.temporaryListed = true;
        const int fd = folder.createNew(name);
        if (fd >= 0)
            return std::make_unique<TemporaryFile>(folder, name, fd);
        lastResort.temporaryListed = false;
        if (errno == EACCES || errno == EPERM)
            return nullptr;
        if (errno != EEXIST)
            break;
    }
    throw WriteError("cannot create a file in the working folder: "
                     + std::string(std::strerror(errno)));
}

void writeAll(int fd, const QString &name, const char *bytes, qint64 size)
{
    while (size > 0) {
        const auto done = writeFile(fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw WriteError("cannot write " + name.toStdString() + ": " + std::strerror(errno));
        bytes += done;
        size -= done;
    }
}

constexpr qint64 Chunk = 8 << 20;

// Writes the whole image into `fd`, at its start.
void writeImage(QFile &image, int fd, const QString &name)
{
    const qint64 size = image.size();
    if (const uchar *mapped = size > 0 ? image.map(0, size) : nullptr) {
        // A built-in image lies in the executable's memory: written out from there, without a
        // copy in between.
        if (!copyFromMappedFile(mapped, size, fd)) {
            for (qint64 done = 0; done < size; done += Chunk)
                writeAll(fd, name, reinterpret_cast<const char *>(mapped) + done,
                         std::min(Chunk, size - done));
        }
        return;
    }
    // Read in pieces, so that a large image is never held in memory twice.
    QByteArray buffer(Chunk, Qt::Uninitialized);
    for (;;) {
        const qint64 got = image.read(buffer.data(), Chunk);
        if (got < 0)
            throw ImageError("cannot read the data image " + image.fileName().toStdString());
        if (got == 0)
            break;
        writeAll(fd, name, buffer.constData(), got);
    }
}

#ifdef Q_OS_UNIX
// Reads up to `size` bytes of `fd` at `at`; fewer only at the end of the file, -1 on failure.
qint64 readAt(int fd, char *into, qint64 size, off_t at)
{
    qint64 got = 0;
    while (got < size) {
        const ssize_t done = ::pread(fd, into + got, size_t(size - got), at + got);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return -1;
        if (done == 0)
            break;
        got += done;
    }
    return got;
}

// Whether the file `fd` holds exactly the image's bytes.
bool holdsImage(QFile &image, int fd)
{
    if (!image.seek(0))
        return false;
    QByteArray expected(Chunk, Qt::Uninitialized);
    QByteArray found(Chunk, Qt::Uninitialized);
    for (off_t at = 0;; at += Chunk) {
        const qint64 want = image.read(expected.data(), Chunk);
        if (want < 0 || readAt(fd, found.data(), want, at) != want
            || std::memcmp(expected.constData(), found.constData(), size_t(want)) != 0)
            return false;
        if (want < Chunk) // and nothing after the image's end
            return readAt(fd, found.data(), 1, at + want) == 0;
    }
}
#endif

} // namespace

WorkingCopy::WorkingCopy(Folder folder) : m_folder(std::move(folder))
{
}

void WorkingCopy::write(const QString &imagePath) const
{
    QFile image(imagePath);
    if (!image.open(QIODevice::ReadOnly))
        throw ImageError("cannot open the data image " + imagePath.toStdString());

    listFolder(m_folder);
    const std::unique_ptr<TemporaryFile> copy = createTemporary(m_folder);
    if (!copy)
        return writeInPlace(image);
    writeImage(image, copy->fd(), copy->name());
    if (!copy->close())
        throw WriteError("cannot write " + copy->name().toStdString() + ": "
                         + std::strerror(errno));
    if (!m_folder.rename(copy->name(), QLatin1String(FileName)))
        throw WriteError("cannot replace " + std::string(FileName) + ": " + std::strerror(errno));
    copy->keep(); // it has become the working copy
    lastResort.copyListed = true;
    lastResort.temporaryListed = false;
}

void WorkingCopy::writeInPlace(QFile &image) const
{
    const int error = errno;
    const int fd = m_folder.openExisting(QLatin1String(FileName));
    if (fd < 0)
        throw WriteError("cannot create a file in the working folder: "
                         + std::string(std::strerror(error)));
#ifdef Q_OS_UNIX
    struct Closer
    {
        int fd;
        ~Closer() { closeFile(fd); }
    } closer{fd};
    // From here on the file is ours: whatever it held is given up.
    lastResort.copyListed = true;
    if (::ftruncate(fd, 0) != 0)
        throw WriteError("cannot empty " + std::string(FileName) + ": " + std::strerror(errno));
    writeImage(image, fd, QLatin1String(FileName));
    if (::fsync(fd) != 0 && errno != EINVAL)
        throw WriteError("cannot write " + std::string(FileName) + ": " + std::strerror(errno));
    if (!holdsImage(image, fd))
        throw WriteError(std::string(FileName) + " does not hold what was written into it");
#else
    Q_UNUSED(image);
#endif
}

bool WorkingCopy::exists() const
{
    return m_folder.exists(QLatin1String(FileName));
}

Database WorkingCopy::open(Database::OpenMode mode) const
{
    return Database(m_folder.pathOf(QLatin1String(FileName)), mode, Folder::sqliteVfs());
}

bool WorkingCopy::remove() const noexcept
{
    const QString name = QLatin1String(FileName);
    const bool gone = m_folder.remove(name) || !m_folder.exists(name);
    if (gone)
        lastResort.copyListed = false;
    return gone;
}

void WorkingCopy::removeLastResort() noexcept
{
    const Folder::Hold folder = lastResort.folder.load();
    if (lastResort.temporaryListed)
        Folder::removeHeld(folder, lastResort.temporary);
    if (lastResort.copyListed)
        Folder::removeHeld(folder, FileName);
}

} // namespace store
