#include "Shell.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pelmaro"));

    // Qt's own texts (the text boxes' context menus) in Hungarian; without the file they stay
    // English, which is no reason not to start.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Hungarian, QLocale::Hungary), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    DesktopShell shell;
    TForm1 Form1(shell);
    auto *Form2 = new TForm2(Form1.dataSource(), &Form1); // hidden until a title is opened
    Form1.setDetailWindow(Form2);
    Form1.show();
    return QApplication::exec();
}
