#include "OutsideEnd.h"
#include "QtEnd.h"
#include "QtInternals.h"
#include "ResourceLimits.h"
#include "Run.h"
#include "RunningMark.h"
#include "Shell.h"
#include "Unit1.h"
#include "store/LastResort.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace {

void tell(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stderr);
}

// Tells why the program does not start, on standard error and, where a window can still be
// shown with what is left, in a message.
int refuseToStart(int &argc, char **argv, const ResourceLimits::Check &limits)
{
    tell(limits.shortOf);
    if (limits.messageFits) {
        ResourceLimits::prepareMessageOnly();
        QApplication application(argc, argv);
        DesktopShell().inform(nullptr, limits.shortOf);
    }
    return EXIT_FAILURE;
}

} // namespace

int main(int argc, char *argv[])
{
    QtEnd::prepare();
    OutsideEnd::prepare(&store::LastResort::removeAll);

    if (const ResourceLimits::Check limits = ResourceLimits::raiseAndCheck();
        !limits.shortOf.isEmpty())
        return refuseToStart(argc, argv, limits);

    QApplication application(argc, argv);
    QtInternals::warnIfQtDiffers();
    RunningMark::hold();
    QApplication::setApplicationName(QStringLiteral("pelmaro"));
    // The desktop entry it is installed with, so that a desktop shows its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("pelmaro"));
    OutsideEnd outsideEnd;

    // Qt's own texts (the text boxes' context menus) in Hungarian; without the file they stay
    // English, which is no reason not to start.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Hungarian, QLocale::Hungary), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    DesktopShell shell;
    Run run(shell); // also ended when Qt ends the process with exit() on a lost display
    TForm1 Form1(run, shell); // creates the detail window Form2, hidden until a title is opened
    QObject::connect(&outsideEnd, &OutsideEnd::requested, &Form1, [&] {
        // Nobody is there to answer a question: the end comes at once, and what is left is
        // told on standard error.
        run.finish();
        outsideEnd.complete();
    });
    Form1.show();
    const int status = QApplication::exec();
    // However the event loop ended, the run ends tidied, before the end from outside lets
    // Windows end the process.
    run.finish();
    // A working copy that could not be removed makes the run a failure, whatever ended it.
    return run.exitStatus(status);
}
