#include "WorkingCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <filesystem>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace store {

namespace {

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

} // namespace

WorkingCopy::WorkingCopy(const QString &folder)
    : m_path(QDir::toNativeSeparators(QDir(folder).filePath(QLatin1String(FileName))))
{
}

void WorkingCopy::write(const QString &imagePath) const
{
    QFile image(imagePath);
    if (!image.open(QIODevice::ReadOnly))
        throw ImageError("cannot open the data image " + imagePath.toStdString());

    QTemporaryFile copy(m_path + QLatin1String(".XXXXXX"));
    if (!copy.open())
        throw WriteError("cannot create " + copy.fileTemplate().toStdString() + ": "
                         + copy.errorString().toStdString());

    const auto put = [&copy](const char *bytes, qint64 size) {
        if (copy.write(bytes, size) != size)
            throw WriteError("cannot write " + copy.fileName().toStdString() + ": "
                             + copy.errorString().toStdString());
    };
    constexpr qint64 Chunk = 8 << 20;
    const qint64 size = image.size();
    if (const uchar *mapped = size > 0 ? image.map(0, size) : nullptr) {
        // A built-in image lies in the executable's memory: written out from there, without a
        // copy in between.
        if (!copyFromMappedFile(mapped, size, copy.handle())) {
            for (qint64 done = 0; done < size; done += Chunk)
                put(reinterpret_cast<const char *>(mapped) + done, std::min(Chunk, size - done));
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
            put(buffer.constData(), got);
        }
    }
    if (!copy.flush())
        throw WriteError("cannot write " + copy.fileName().toStdString() + ": "
                         + copy.errorString().toStdString());
    copy.close();

    std::error_code error;
    std::filesystem::rename(copy.fileName().toStdU16String(), m_path.toStdU16String(), error);
    if (error)
        throw WriteError("cannot replace " + m_path.toStdString() + ": " + error.message());
    copy.setAutoRemove(false); // it has become the working copy
}

bool WorkingCopy::exists() const
{
    return QFileInfo::exists(m_path);
}

void WorkingCopy::remove() const noexcept
{
    QFile::remove(m_path);
}

} // namespace store
