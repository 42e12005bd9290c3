#include "Run.h"

#include <QDir>

#include <cstdlib>

const store::WorkingCopy &Run::writeWorkingCopy(const QString &folder, const QString &image)
{
    m_folder = folder;
    const store::WorkingCopy &copy = m_copy.emplace(store::Folder());
    copy.write(image);
    m_written = true;
    return copy;
}

bool Run::removeWorkingCopy() noexcept
{
    if (!m_copy)
        return true;
    m_left = !m_copy->remove() && m_written;
    return !m_left;
}

QString Run::workingCopyLeftMessage() const
{
    return QStringLiteral("A program munkapéldánya nem törölhető, kérem, törölje kézzel:\n%1")
            .arg(QDir::toNativeSeparators(
                    QDir(m_folder).filePath(QLatin1String(store::WorkingCopy::FileName))));
}

int Run::exitStatus(int loopStatus) const
{
    if (loopStatus != 0)
        return loopStatus;
    return m_left || m_startFailed ? EXIT_FAILURE : EXIT_SUCCESS;
}
