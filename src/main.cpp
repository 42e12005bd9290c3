#include "ResourceLimits.h"
#include "Run.h"
#include "RunningMark.h"
#include "Shell.h"
#include "Unit1.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <optional>

int main(int argc, char *argv[])
{
    Run::prepare();
    DesktopShell shell;
    Run run(shell); // from here on, every end of the program goes through run.end()

    if (const ResourceLimits::Check limits = ResourceLimits::raiseAndCheck();
        !limits.shortOf.isEmpty()) {
        // Told on standard error and, where a window can still be shown with what is left, in
        // a message.
        std::optional<QApplication> messageOnly;
        if (limits.messageFits) {
            ResourceLimits::prepareMessageOnly();
            messageOnly.emplace(argc, argv);
        }
        return run.end(Run::End::Refused, nullptr, limits.shortOf);
    }

    QApplication application(argc, argv);
    RunningMark::hold();
    QApplication::setApplicationName(QStringLiteral("pelmaro"));
    // The desktop entry it is installed with, so that a desktop shows its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("pelmaro"));

    // Qt's own texts (the text boxes' context menus) in Hungarian; without the file they stay
    // English, which is no reason not to start.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Hungarian, QLocale::Hungary), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    TForm1 Form1(run, shell); // creates the detail window Form2, hidden until a title is opened
    Form1.show();
    QApplication::exec();
    // However the event loop ended (the run may have ended before it), before the application
    // and its windows go.
    return run.end(Run::End::EventLoop);
}
