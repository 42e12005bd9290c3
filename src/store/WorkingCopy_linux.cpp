#include "WorkingCopy.h"
#include "WorkingCopy_p.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace store {

namespace {

// One line of /proc/self/maps: "start-end perms offset major:minor inode   path".
struct Mapping
{
    quintptr start = 0, end = 0;
    bool writable = false;
    quint64 offset = 0;
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray path;
};

bool parse(const QByteArray &line, Mapping &mapping)
{
    // Five fields, then the path as it stands: it may hold spaces of its own.
    qsizetype at = 0;
    QByteArray fields[5];
    for (QByteArray &field : fields) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        const qsizetype end = line.indexOf(' ', at);
        if (end < 0)
            return false;
        field = line.mid(at, end - at);
        at = end;
    }
    while (at < line.size() && line[at] == ' ')
        ++at;
    mapping.path = line.mid(at);
    const QList<QByteArray> range = fields[0].split('-');
    const QList<QByteArray> device = fields[3].split(':');
    if (range.size() != 2 || device.size() != 2 || !mapping.path.startsWith('/'))
        return false;
    mapping.start = range[0].toULongLong(nullptr, 16);
    mapping.end = range[1].toULongLong(nullptr, 16);
    mapping.writable = fields[1].contains('w');
    mapping.offset = fields[2].toULongLong(nullptr, 16);
    mapping.device = makedev(device[0].toUInt(nullptr, 16), device[1].toUInt(nullptr, 16));
    mapping.inode = fields[4].toULongLong();
    return true;
}

} // namespace

qint64 detail::writeFile(int fd, const char *bytes, qint64 size) noexcept
{
    return ::write(fd, bytes, size_t(size));
}

bool detail::closeFile(int fd) noexcept
{
    return ::close(fd) == 0;
}

// A built-in image is part of the executable file: the kernel copies it from there to the
// working copy directly, without faulting 200 MB of mapped pages into the process.
bool detail::copyMappedFile(const uchar *bytes, qint64 size, int target)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const auto address = quintptr(bytes);
    // Read whole: the file reports no size, so QFile thinks it is at its end from the start.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        Mapping mapping;
        if (!parse(line, mapping) || address < mapping.start
            || address + quintptr(size) > mapping.end)
            continue;
        // Only a mapping that shows the file as it is: read-only, and still that very file.
        if (mapping.writable)
            return false;
        const int source = ::open(mapping.path.constData(), O_RDONLY | O_CLOEXEC);
        if (source < 0)
            return false;
        struct stat status;
        if (fstat(source, &status) != 0 || status.st_ino != mapping.inode
            || status.st_dev != mapping.device) {
            ::close(source);
            return false;
        }
        loff_t from = loff_t(mapping.offset + (address - mapping.start));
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
    return false;
}

} // namespace store
