// The run: started once the main window shows, finished once however it ends.

#include "Run.h"

#include "Shell.h"

#include <QDir>
#include <QSignalBlocker>

#include <cstdio>
#include <cstdlib>

namespace {

// The run while it lives, for the one end that comes from outside the event loop and outside
// main(): Qt ends the process with exit() when it loses the display.
Run *liveRun = nullptr;

void finishLiveRun()
{
    if (liveRun)
        liveRun->finishAtExit();
}

} // namespace

Run::Run(Shell &shell) : m_shell(shell), FDQuery1(FDConnection1), DataSource1(FDQuery1)
{
    static const bool atExit = std::atexit(finishLiveRun) == 0;
    Q_UNUSED(atExit);
    if (!liveRun)
        liveRun = this;
}

Run::~Run()
{
    finish();
    if (liveRun == this)
        liveRun = nullptr;
}

Run::Failure Run::start(const QString &image)
{
    v_prdir = QDir::currentPath();
    try {
        store::WorkingCopy copy{store::Folder()};
        copy.write(image);
        // Only now is there a copy of this run's: a failed write leaves whatever is there alone.
        m_copy.emplace(std::move(copy));
    } catch (const store::ImageError &) {
        return Failure::Image;
    } catch (const store::UsersFileError &) {
        return Failure::UsersFile;
    } catch (const store::WriteError &) {
        return Failure::Write;
    }
    if (!m_copy->exists())
        return Failure::NoCopy;
    FDConnection1.setDatabase(*m_copy);
    try {
        FDConnection1.open();
    } catch (const std::exception &) {
        return Failure::Connect;
    }
    try {
        FDQuery1.open();
    } catch (const std::exception &) {
        return Failure::Query;
    }
    return Failure::None;
}

QString Run::failureMessage(Failure failure) const
{
    switch (failure) {
    case Failure::None:
        break;
    case Failure::Image:
        return QStringLiteral("Hiba történt - 1 !");
    case Failure::UsersFile:
        return QStringLiteral("A munkamappában már van egy Pelmaro.db nevű fájl, amely nem a "
                              "program munkapéldánya:\n%1\nA program ezt a fájlt nem írja felül "
                              "és nem törli, ezért most nem indul el. Nevezze át a fájlt, vagy "
                              "tegye át máshová, vagy indítsa a programot egy másik mappából.")
                .arg(copyPath());
    case Failure::Write:
        return QStringLiteral("Hiba történt - 2 !");
    case Failure::NoCopy:
        return QStringLiteral("Nem található az adatállomány !");
    case Failure::Connect:
        return QStringLiteral("Adatállomány nem nyitható meg !");
    case Failure::Query:
        return QStringLiteral("Lekérdezés nem hajtható végre !");
    }
    return {};
}

void Run::finish(QWidget *window, Outcome outcome) noexcept
{
    if (m_finished)
        return;
    m_finished = true;
    m_failed = outcome == Outcome::Failed;
    // Whatever reads the copy lets go of it first: Windows removes no open file.
    FDConnection1.close();
    if (m_copy) {
        m_left = !m_copy->remove();
        // Once gone, whatever later comes by that name (another run's copy) is not this run's.
        if (!m_left)
            m_copy.reset();
    }
    if (!m_left)
        return;
    const QString message = workingCopyLeftMessage();
    try {
        if (window)
            return m_shell.inform(window, message);
    } catch (...) {
        // Told on standard error below instead.
    }
    std::fputs(qPrintable(message + QLatin1Char('\n')), stderr);
}

void Run::finishAtExit() noexcept
{
    // Qt's own statics may be gone by now: the windows must not hear of the data closing, or
    // they would redraw with what is no longer there. The result set still lets go of the file.
    const QSignalBlocker quietQuery(FDQuery1);
    const QSignalBlocker quietSource(DataSource1);
    finish();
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
    return m_left || m_failed ? EXIT_FAILURE : EXIT_SUCCESS;
}

QString Run::copyPath() const
{
    return QDir::toNativeSeparators(
            QDir(v_prdir).filePath(QLatin1String(store::WorkingCopy::FileName)));
}
