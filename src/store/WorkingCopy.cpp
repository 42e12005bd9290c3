#include "WorkingCopy.h"
#include "LastResort.h"
#include "WorkingCopy_p.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace store {

namespace {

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
            detail::closeFile(m_fd);
        if (!m_kept) {
            m_folder.remove(m_name);
            LastResort::registerTemporary(nullptr);
        }
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int fd() const { return m_fd; }
    QString name() const { return m_name; }
    // Closes the file; false when the last of its bytes could not be written.
    bool close()
    {
        const bool closed = detail::closeFile(m_fd);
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
        // Registered before it exists, so that no moment is left when it would stay behind.
        LastResort::registerTemporary(QFile::encodeName(name).constData());
        const int fd = folder.createNew(name);
        if (fd >= 0)
            return std::make_unique<TemporaryFile>(folder, name, fd);
        const int error = errno;
        LastResort::registerTemporary(nullptr);
        errno = error;
        if (error == EACCES || error == EPERM)
            return nullptr;
        if (error != EEXIST)
            break;
    }
    throw WriteError("cannot create a file in the working folder: "
                     + std::string(std::strerror(errno)));
}

void writeAll(int fd, const QString &name, const char *bytes, qint64 size)
{
    while (size > 0) {
        const auto done = detail::writeFile(fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw WriteError("cannot write " + name.toStdString() + ": " + std::strerror(errno));
        bytes += done;
        size -= done;
    }
}

constexpr qint64 Chunk = 8 << 20;
// Smaller pieces for comparing: two of them are held at once.
constexpr qint64 CompareChunk = 1 << 20;

} // namespace

void detail::writeImage(QFile &image, int fd, const QString &name)
{
    if (image.pos() != 0 && !image.seek(0))
        throw ImageError("cannot read the data image " + image.fileName().toStdString());
    const qint64 size = image.size();
    if (const uchar *mapped = size > 0 ? image.map(0, size) : nullptr) {
        // A built-in image lies in the executable's memory: written out from there, without a
        // copy in between.
        if (!copyMappedFile(mapped, size, fd)) {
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

bool detail::holdsImage(QFile &image, int fd)
{
    // An image that can be read only once cannot be compared and then written.
    QFile file;
    if (image.isSequential()
        || !file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered,
                      QFileDevice::DontCloseHandle))
        return false;
    // The size first: a file of the user's is told apart without reading it.
    if (file.size() != image.size() || !image.seek(0))
        return false;
    QByteArray expected(CompareChunk, Qt::Uninitialized);
    QByteArray found(CompareChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 want = image.read(expected.data(), CompareChunk);
        if (want < 0)
            return false;
        if (want == 0) // and nothing beyond the image's end
            return file.read(found.data(), 1) == 0;
        if (file.read(found.data(), want) != want
            || std::memcmp(expected.constData(), found.constData(), size_t(want)) != 0)
            return false;
    }
}

WorkingCopy::WorkingCopy(Folder folder) : m_folder(std::move(folder))
{
}

void WorkingCopy::checkWhatIsThere(QFile &image) const
{
    const QString name = QLatin1String(FileName);
    // What cannot be seen cannot be replaced either: the writing that follows fails.
    if (m_folder.presence(name) != Folder::Presence::Present)
        return;
    const int fd = m_folder.openForReading(name);
    if (fd < 0) {
        switch (errno) {
        case ENOENT: // gone meanwhile
        case EISDIR: // no rename replaces a folder: the write fails, and the folder stays
            return;
        case ELOOP:
        case EINVAL:
        case EACCES:
        case EPERM:
            // A link, something that is not a file, or a file that may not be read: none of
            // them a copy this program left.
            throw UsersFileError(std::string(FileName) + " is not a copy of the collection");
        default:
            throw WriteError("cannot read " + std::string(FileName) + ": "
                             + std::strerror(errno));
        }
    }
    const bool copy = detail::holdsImage(image, fd);
    detail::closeFile(fd);
    if (!copy)
        throw UsersFileError(std::string(FileName) + " is not a copy of the collection");
}

// The copy written, known by its identity. The hold keeps that identity the copy's alone while
// it is there: a file made after the copy has been removed (a link put in its place, say) could
// otherwise be given the same one.
struct WorkingCopy::Written
{
    FileId id;
    Folder::Hold hold = Folder::NoHold;
    bool removed = false; // its identity may belong to another file by now

    ~Written() { Folder::release(hold); }
};

void WorkingCopy::hold(const QString &name)
{
    auto written = std::make_shared<Written>();
    const std::optional<FileId> id = m_folder.identify(name, written->hold);
    if (!id)
        throw WriteError("cannot hold " + name.toStdString() + ": " + std::strerror(errno));
    written->id = *id;
    m_written = std::move(written);
}

void WorkingCopy::write(const QString &imagePath)
{
    QFile image(imagePath);
    if (!image.open(QIODevice::ReadOnly))
        throw ImageError("cannot open the data image " + imagePath.toStdString());
    // Looked at before anything is written: a file of the user's in the way stops the run with
    // nothing written at all.
    checkWhatIsThere(image);

    LastResort::registerFolder(m_folder.duplicate());
    const std::unique_ptr<TemporaryFile> copy = createTemporary(m_folder);
    if (!copy)
        return writeInPlace(image, errno);
    detail::writeImage(image, copy->fd(), copy->name());
    // Held while still this run's alone; known as the copy only once it is in place.
    auto unwritten = qScopeGuard([this] { m_written.reset(); });
    hold(copy->name());
    if (!copy->close())
        throw WriteError("cannot write " + copy->name().toStdString() + ": "
                         + std::strerror(errno));
    // Put where nothing is; a file there, or one that has come meanwhile, is looked at (again)
    // and replaced only if it is a copy of the collection.
    const QString name = QLatin1String(FileName);
    if (!m_folder.rename(copy->name(), name, Folder::Existing::KeepExisting)) {
        if (errno != EEXIST)
            throw WriteError("cannot replace " + std::string(FileName) + ": "
                             + std::strerror(errno));
        checkWhatIsThere(image);
        if (!m_folder.rename(copy->name(), name))
            throw WriteError("cannot replace " + std::string(FileName) + ": "
                             + std::strerror(errno));
    }
    copy->keep(); // it has become the working copy
    unwritten.dismiss();
    LastResort::registerCopy(&m_written->id);
    LastResort::registerTemporary(nullptr);
}

// A folder that takes no new file may still hold a writable copy of the collection (a regular
// file, not a link), left by an earlier run: it holds every byte the copy needs already, and
// becomes this run's copy where the system opens it in place (Folder::openExisting). Any other
// file there is the user's, and stays as it is.
void WorkingCopy::writeInPlace(QFile &image, int error)
{
    const int fd = m_folder.openExisting(QLatin1String(FileName));
    if (fd < 0)
        throw WriteError("cannot create a file in the working folder: "
                         + std::string(std::strerror(error)));
    const auto closed = qScopeGuard([fd] { detail::closeFile(fd); });
    if (!detail::holdsImage(image, fd))
        throw UsersFileError(std::string(FileName) + " is not a copy of the collection");
    // Held by its name, so the file held must be the one compared.
    auto unwritten = qScopeGuard([this] { m_written.reset(); });
    hold(QLatin1String(FileName));
    if (Folder::identity(fd) != m_written->id)
        throw UsersFileError(std::string(FileName) + " is not a copy of the collection");
    unwritten.dismiss();
    LastResort::registerCopy(&m_written->id);
}

bool WorkingCopy::exists() const
{
    return m_written && !m_written->removed
            && m_folder.presence(QLatin1String(FileName), m_written->id)
            == Folder::Presence::Present;
}

Database WorkingCopy::open() const
{
    return Database(m_folder.pathOf(QLatin1String(FileName)), Database::OpenMode::Immutable,
                    Folder::sqliteVfs());
}

bool WorkingCopy::remove() const noexcept
{
    if (!m_written || m_written->removed)
        return true; // nothing of this run's is there
    const QString name = QLatin1String(FileName);
    m_folder.remove(name, m_written->id);
    // Let go before the look: a file marked for removal goes with its last handle on Windows.
    // While it is there, it keeps its identity to itself without the hold.
    Folder::release(std::exchange(m_written->hold, Folder::NoHold));
    // Gone only when a look afterwards does not find it. A removal may be answered with
    // success and leave the file (Wine, in a folder whose path has changed); a folder that
    // cannot be read leaves it in doubt. A copy in doubt is a copy left.
    const bool gone = m_folder.presence(name, m_written->id) == Folder::Presence::Absent;
    if (gone) {
        m_written->removed = true;
        LastResort::registerCopy(nullptr);
    }
    return gone;
}

} // namespace store
