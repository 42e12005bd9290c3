#include "SessionEnd.h"
#include "ResourceLimits.h"
#include "RunningMark.h"
#include "Shell.h"
#include "TerminationSignals.h"
#include "Unit1.h"
#include "store/WorkingCopy.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// The main window while it lives, for an end that comes from outside the event loop: Qt ends
// the process with exit() when it loses the display.
TForm1 *liveWindow = nullptr;
QtMessageHandler qtMessages = nullptr;

void tell(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stderr);
}

// Qt goes on after a thread it needs could not be started (short of address space, say), and
// only warns: then it waits for that thread for ever, in the painting that hands work to its
// thread pool or in connecting to the session bus. Nothing can be shown any more, so the
// program ends here, without leaving its working copy.
void watchQtMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    qtMessages(type, context, text);
    if (text.startsWith(QLatin1String("QThread::start: Thread creation error"))) {
        store::WorkingCopy::removeLastResort();
        std::fputs("Nincs elég memória a program futásához (nem indítható új szál), ezért a "
                   "program leáll.\n",
                   stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

// Tells why the program does not start, on standard error and, where a window can still be
// shown with what is left, in a message.
int refuseToStart(int &argc, char **argv, const QString &text, qint64 openFiles)
{
    tell(text);
    // Qt's own event loop needs fewer files than GLib's: then sixteen are enough for the message.
    if (openFiles >= 16) {
        qputenv("QT_NO_GLIB", "1");
        QApplication application(argc, argv);
        DesktopShell().inform(nullptr, text);
    }
    return EXIT_FAILURE;
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef Q_OS_UNIX
    // A failed write is reported where it happens: past a file size limit, or into a pipe
    // whose reader has gone (a launcher's log), it must not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
#endif
    qtMessages = qInstallMessageHandler(watchQtMessages);
    TerminationSignals::setLastResort(&store::WorkingCopy::removeLastResort);
    TerminationSignals::catchFaults();

    const qint64 openFiles = ResourceLimits::raiseOpenFiles();
    if (const QString tooFew = ResourceLimits::tooFewOpenFiles(openFiles); !tooFew.isEmpty())
        return refuseToStart(argc, argv, tooFew, openFiles);

    QApplication application(argc, argv);
    RunningMark::hold();
    QApplication::setApplicationName(QStringLiteral("pelmaro"));
    // The desktop entry it is installed with, so that a desktop shows its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("pelmaro"));
    TerminationSignals terminationSignals;

    // Qt's own texts (the text boxes' context menus) in Hungarian; without the file they stay
    // English, which is no reason not to start.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Hungarian, QLocale::Hungary), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    DesktopShell shell;
    TForm1 Form1(shell); // creates the detail window Form2, hidden until a title is opened
    QObject::connect(&terminationSignals, &TerminationSignals::received, &Form1,
                     [&Form1](int signal) {
                         // Nobody is there to answer a question: the end comes at once.
                         Form1.finishRun();
                         if (Form1.workingCopyLeft())
                             tell(Form1.workingCopyLeftMessage());
                         TerminationSignals::endBy(signal);
                     });
    // The end of the session or the console on Windows: at once, before Windows ends the process.
    SessionEnd sessionEnd;
    QObject::connect(&sessionEnd, &SessionEnd::ending, &Form1, [&Form1] { Form1.finishRun(); });
    liveWindow = &Form1;
    std::atexit([] {
        if (liveWindow && !liveWindow->removeWorkingCopy())
            tell(liveWindow->workingCopyLeftMessage());
    });
    Form1.show();
    const int status = QApplication::exec();
    liveWindow = nullptr;
    // A working copy that could not be removed makes the run a failure, whatever ended it.
    return status != 0 ? status : Form1.exitStatus();
}
