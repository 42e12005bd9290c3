// The run: started once the main window shows; every end through one door.

#include "Run.h"

#include "Shell.h"
#include "store/LastResort.h"

#include <QApplication>
#include <QDir>
#include <QSignalBlocker>

#include <cstdio>
#include <cstdlib>

void Run::prepare()
{
    QtEnd::prepare();
    OutsideEnd::prepare(&store::LastResort::removeAll);
}

Run::Run(Shell &shell) : m_shell(shell), FDQuery1(FDConnection1), DataSource1(FDQuery1)
{
    QObject::connect(
            &m_qtEnd, &QtEnd::ended, &m_qtEnd,
            [this](QtEnd::Why why) {
                end(why == QtEnd::Why::DisplayLost ? End::DisplayLost : End::NoThread);
            },
            Qt::DirectConnection);
}

Run::~Run()
{
    end(End::EventLoop);
}

Run::Failure Run::start(const QString &image)
{
    // From now on a signal is answered in the event loop, through end(), rather than ending the
    // process where it stands.
    m_outside = std::make_unique<OutsideEnd>();
    QObject::connect(m_outside.get(), &OutsideEnd::requested, m_outside.get(),
                     [this] { end(End::Outside); });
    v_prdir = QDir::currentPath();
    m_failure = [&] {
        try {
            store::WorkingCopy copy{store::Folder()};
            copy.write(image);
            // Only now is there a copy of this run's: a failed write leaves whatever is there
            // alone.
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
    }();
    return m_failure;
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

int Run::end(End how, QWidget *over, const QString &reason) noexcept
{
    if (!m_end) {
        m_end = how;
        // Let go of the data: whatever reads the copy lets go of it first, as Windows removes no
        // open file. The windows hear of it where they stay up; where Qt cannot go on, they
        // would redraw with what is no longer there.
        const bool atOnce = how == End::DisplayLost || how == End::NoThread;
        {
            const QSignalBlocker quietQuery(atOnce ? &FDQuery1 : nullptr);
            const QSignalBlocker quietSource(atOnce ? &DataSource1 : nullptr);
            FDConnection1.close();
        }
        // Remove: only a copy this run put in place; once gone, whatever later comes by that
        // name (another run's copy) is not this run's.
        if (m_copy) {
            m_left = !m_copy->remove();
            if (!m_left)
                m_copy.reset();
        }
        // Tell.
        if (how == End::StartFailed)
            tell(failureMessage(m_failure), over);
        if (how == End::Refused) {
            std::fputs(qPrintable(reason + QLatin1Char('\n')), stderr);
            // A message too, where an application that can show one is there.
            try {
                if (qobject_cast<QApplication *>(QCoreApplication::instance()))
                    m_shell.inform(over, reason);
            } catch (...) {
                // Told on standard error already.
            }
        }
        if (how == End::NoThread)
            tell(QtEnd::threadNotStartedMessage(), nullptr);
        if (m_left)
            tell(QStringLiteral("A program munkapéldánya nem törölhető, kérem, törölje "
                                "kézzel:\n%1")
                         .arg(copyPath()),
                 atOnce || how == End::Outside ? nullptr : over);
        // The status.
        const bool failed = how == End::StartFailed || how == End::Refused
                || how == End::DisplayLost || how == End::NoThread;
        m_status = failed || m_left ? EXIT_FAILURE : EXIT_SUCCESS;
    }
    // The process's own end. Ends from outside stay answered until the run has ended otherwise.
    switch (how) {
    case End::Outside:
        if (m_outside)
            m_outside->complete(); // on Linux, by the signal: does not return
        break;
    case End::DisplayLost:
    case End::NoThread:
        std::_Exit(m_status);
    default:
        m_outside.reset();
        break;
    }
    return m_status;
}

void Run::tell(const QString &text, QWidget *over) noexcept
{
    try {
        if (over)
            return m_shell.inform(over, text);
    } catch (...) {
        // Told on standard error below instead.
    }
    std::fputs(qPrintable(text + QLatin1Char('\n')), stderr);
}

QString Run::copyPath() const
{
    return QDir::toNativeSeparators(
            QDir(v_prdir).filePath(QLatin1String(store::WorkingCopy::FileName)));
}
