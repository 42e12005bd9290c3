#include "SessionEnd.h"
#include "Shell.h"
#include "TerminationSignals.h"
#include "Unit1.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <csignal>
#include <cstdlib>

namespace {

// The main window while it lives, for an end that comes from outside the event loop: Qt ends
// the process with exit() when it loses the display.
TForm1 *liveWindow = nullptr;

} // namespace

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // Writing past a file size limit is then an ordinary write failure, not the end.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QApplication application(argc, argv);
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
                         TerminationSignals::endBy(signal);
                     });
    // The end of the session or the console on Windows: at once, before Windows ends the process.
    SessionEnd sessionEnd;
    QObject::connect(&sessionEnd, &SessionEnd::ending, &Form1, [&Form1] { Form1.finishRun(); });
    liveWindow = &Form1;
    std::atexit([] {
        if (liveWindow)
            liveWindow->removeWorkingCopy();
    });
    Form1.show();
    const int status = QApplication::exec();
    liveWindow = nullptr;
    return status;
}
