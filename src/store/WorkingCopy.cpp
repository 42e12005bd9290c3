#include "WorkingCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>

namespace store {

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

    // Streamed in pieces: a large image is never held in memory twice.
    constexpr qint64 Chunk = 1 << 20;
    QByteArray buffer(Chunk, Qt::Uninitialized);
    for (;;) {
        const qint64 got = image.read(buffer.data(), Chunk);
        if (got < 0)
            throw ImageError("cannot read the data image " + imagePath.toStdString());
        if (got == 0)
            break;
        if (copy.write(buffer.constData(), got) != got)
            throw WriteError("cannot write " + copy.fileName().toStdString() + ": "
                             + copy.errorString().toStdString());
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
