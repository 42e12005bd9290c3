#include "Run.h"

#include <QDir>

#include <cstdlib>

const store::WorkingCopy &Run::writeWorkingCopy(const QString &folder, const QString &image)
{
    m_folder = folder;
    store::WorkingCopy copy{store::Folder()};
    copy.write(image);
    // Only now is there a copy of this run's: a failed write leaves whatever is there alone.
    return m_copy.emplace(std::move(copy));
}

QString Run::usersFileMessage() const
{
    return QStringLiteral("A munkamappában már van egy Pelmaro.db nevű fájl, amely nem a "
                          "program munkapéldánya:\n%1\nA program ezt a fájlt nem írja felül és "
                          "nem törli, ezért most nem indul el. Nevezze át a fájlt, vagy tegye "
                          "át máshová, vagy indítsa a programot egy másik mappából.")
            .arg(copyPath());
}

bool Run::removeWorkingCopy() noexcept
{
    if (!m_copy)
        return true;
    m_left = !m_copy->remove();
    // Once gone, whatever later comes by that name (another run's copy) is not this run's.
    if (!m_left)
        m_copy.reset();
    return !m_left;
}

QString Run::workingCopyLeftMessage() const
{
    return QStringLiteral("A program munkapéldánya nem törölhető, kérem, törölje kézzel:\n%1")
            .arg(copyPath());
}

int Run::exitStatus(int loopStatus) const
{
    if (loopStatus != 0)
        return loopStatus;
    return m_left || m_startFailed ? EXIT_FAILURE : EXIT_SUCCESS;
}

QString Run::copyPath() const
{
    return QDir::toNativeSeparators(
            QDir(m_folder).filePath(QLatin1String(store::WorkingCopy::FileName)));
}
