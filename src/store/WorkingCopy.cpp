#include "WorkingCopy.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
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
        if (!m_kept)
            m_folder.remove(m_name);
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

TemporaryFile createTemporary(const Folder &folder)
{
    const QString prefix = QLatin1String(WorkingCopy::FileName) + QLatin1Char('.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = prefix
                + QString::number(QRandomGenerator::global()->bounded(1 << 30), 36);
        const int fd = folder.createNew(name);
        if (fd >= 0)
            return TemporaryFile(folder, name, fd);
        if (errno != EEXIST)
            break;
    }
    throw WriteError("cannot create a file in the working folder: "
                     + std::string(std::strerror(errno)));
}

void writeAll(const TemporaryFile &file, const char *bytes, qint64 size)
{
    while (size > 0) {
        const auto done = writeFile(file.fd(), bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw WriteError("cannot write " + file.name().toStdString() + ": "
                             + std::strerror(errno));
        bytes += done;
        size -= done;
    }
}

} // namespace

WorkingCopy::WorkingCopy(Folder folder) : m_folder(std::move(folder))
{
}

void WorkingCopy::write(const QString &imagePath) const
{
    QFile image(imagePath);
    if (!image.open(QIODevice::ReadOnly))
        throw ImageError("cannot open the data image " + imagePath.toStdString());

    TemporaryFile copy = createTemporary(m_folder);
    constexpr qint64 Chunk = 8 << 20;
    const qint64 size = image.size();
    if (const uchar *mapped = size > 0 ? image.map(0, size) : nullptr) {
        // A built-in image lies in the executable's memory: written out from there, without a
        // copy in between.
        if (!copyFromMappedFile(mapped, size, copy.fd())) {
            for (qint64 done = 0; done < size; done += Chunk)
                writeAll(copy, reinterpret_cast<const char *>(mapped) + done,
                         std::min(Chunk, size - done));
        }
    } else {
        // Read in pieces, so that a large image is never held in memory twice.
        QByteArray buffer(Chunk, Qt::Uninitialized);
        for (;;) {
            const qint64 got = image.read(buffer.data(), Chunk);
            if (got < 0)
                throw ImageError("cannot read the data image " + imagePath.toStdString());
            if (got == 0)
                break;
            writeAll(copy, buffer.constData(), got);
        }
    }
    if (!copy.close())
        throw WriteError("cannot write " + copy.name().toStdString() + ": "
                         + std::strerror(errno));
    if (!m_folder.rename(copy.name(), QLatin1String(FileName)))
        throw WriteError("cannot replace " + std::string(FileName) + ": " + std::strerror(errno));
    copy.keep(); // it has become the working copy
}

bool WorkingCopy::exists() const
{
    return m_folder.exists(QLatin1String(FileName));
}

Database WorkingCopy::open(Database::OpenMode mode) const
{
    return Database(m_folder.pathOf(QLatin1String(FileName)), mode, Folder::sqliteVfs());
}

void WorkingCopy::remove() const noexcept
{
    m_folder.remove(QLatin1String(FileName));
}

} // namespace store
