#include "OutsideEnd.h"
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

// The run while it lives, for an end that comes from outside the event loop: Qt ends the
// process with exit() when it loses the display.
Run *liveRun = nullptr;
QtMessageHandler qtMessages = nullptr;

void tell(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stderr);
}

// Qt goes on after a thread it needs could not be started, and only warns: then it waits for
// that thread for ever, in the painting that hands work to its thread pool or in connecting to
// the session bus. Nothing can be shown any more, so the program ends here, without leaving its
// working copy.
void watchQtMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    qtMessages(type, context, text);
    if (QtInternals::saysThreadNotStarted(text)) {
        store::LastResort::removeAll();
        std::fputs("Nincs elég memória a program futásához (nem indítható új szál), ezért a "
                   "program leáll.\n",
                   stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

// Why the program cannot start with what the system gives it; empty when it can. Both limits
// are raised as far as they go first.
QString whatIsShort(bool &messageFits)
{
    const qint64 openFiles = ResourceLimits::raiseOpenFiles();
    const qint64 addressSpace = ResourceLimits::raiseAddressSpace();
    // Qt's own event loop needs fewer files than GLib's: then sixteen are enough for a message.
    messageFits = (openFiles < 0 || openFiles >= 16)
            && (addressSpace < 0 || addressSpace >= ResourceLimits::MessageAddressSpace);
    if (QString tooFew = ResourceLimits::tooFewOpenFiles(openFiles); !tooFew.isEmpty())
        return tooFew;
    return ResourceLimits::tooLittleAddressSpace(addressSpace);
}

// Tells why the program does not start, on standard error and, where a window can still be
// shown with what is left, in a message.
int refuseToStart(int &argc, char **argv, const QString &text, bool messageFits)
{
    tell(text);
    if (messageFits) {
        qputenv("QT_NO_GLIB", "1");
        QApplication application(argc, argv);
        DesktopShell().inform(nullptr, text);
    }
    return EXIT_FAILURE;
}

} // namespace

int main(int argc, char *argv[])
{
    qtMessages = qInstallMessageHandler(watchQtMessages);
    OutsideEnd::prepare(&store::LastResort::removeAll);

    bool messageFits = false;
    if (const QString shortOf = whatIsShort(messageFits); !shortOf.isEmpty())
        return refuseToStart(argc, argv, shortOf, messageFits);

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

    Run run;
    DesktopShell shell;
    TForm1 Form1(run, shell); // creates the detail window Form2, hidden until a title is opened
    QObject::connect(&outsideEnd, &OutsideEnd::requested, &Form1, [&] {
        // Nobody is there to answer a question: the end comes at once.
        Form1.finishRun();
        if (run.workingCopyLeft())
            tell(run.workingCopyLeftMessage());
        outsideEnd.complete();
    });
    liveRun = &run;
    std::atexit([] {
        if (liveRun && !liveRun->removeWorkingCopy())
            tell(liveRun->workingCopyLeftMessage());
    });
    Form1.show();
    const int status = QApplication::exec();
    // However the event loop ended, the run ends tidied, before the end from outside lets
    // Windows end the process.
    Form1.finishRun();
    liveRun = nullptr;
    // A working copy that could not be removed makes the run a failure, whatever ended it.
    return run.exitStatus(status);
}
