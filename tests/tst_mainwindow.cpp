// The main window: start-up and its failures, exit by menu and by closing, the list, the hints
// in the status bar and the clock.

#include "TestSupport.h"
#include "store/Query.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <sqlite3.h>

namespace {

QString panel(const Reader &reader, int index)
{
    return reader.find<QLabel>(QString("StatusPanel%1").arg(index))->text();
}

const QString ExitQuestion = "Figyelem:|Biztosan be kívánja fejezni a program használatát ?";
const QString ExitPrompt = "Program használatásan befejezése ?";

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void startUpShowsTheWholeList();
    void startUpFailuresShowOneMessageAndEnd_data();
    void startUpFailuresShowOneMessageAndEnd();
    void exitByMenu_data();
    void exitByMenu();
    void exitByClosingTheWindow();
    void listFollowsKeysAndHeadingDoesNotSort();
    void pageCommands();
    void hintsReachTheStatusBar();
    void onlyLinkLabelsShowTooltips();
    void clockShowsLocalDateAndTime_data();
    void clockShowsLocalDateAndTime();
};

void TestMainWindow::startUpShowsTheWholeList()
{
    Reader reader;
    QCOMPARE(reader.find<QTabWidget>("PageControl1")->currentIndex(), 2); // before start-up
    reader.find<QLineEdit>("Edit1")->setText("maradék");
    reader.start();

    QCOMPARE(reader.form->windowTitle(), QString("Pelmaro összes költeménye:"));
    QVERIFY(reader.shell.informed.isEmpty());
    QCOMPARE(reader.shell.terminations, 0);
    QCOMPARE(reader.find<QTabWidget>("PageControl1")->currentIndex(), 0);
    QCOMPARE(reader.find<QLineEdit>("Edit1")->text(), QString());
    QCOMPARE(reader.find<QLabel>("Label12")->text(), QString("22"));

    const QTableView *grid = reader.find<QTableView>("DBGrid1");
    QCOMPARE(grid->model()->rowCount(), 22);
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QString("Cím"));
    QCOMPARE(grid->model()->index(1, 0).data().toString(), QString("ŐSZI ÉNEK"));
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(grid->model()->headerData(0, Qt::Vertical).toString(), QString("▶"));
    QCOMPARE(grid->model()->headerData(1, Qt::Vertical).toString(), QString());

    // The copy is written to the current folder, whatever folder the program lives in.
    QVERIFY(readAll(reader.workingCopy()) == readAll(builtImage()));
    QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + "/Pelmaro.db"));
}

void TestMainWindow::startUpFailuresShowOneMessageAndEnd_data()
{
    QTest::addColumn<QString>("image"); // relative to the scratch folder's "images" folder
    QTest::addColumn<bool>("folderGone");
    QTest::addColumn<QString>("message");

    QTest::newRow("no data image") << "none.db" << false << "Hiba történt - 1 !";
    QTest::newRow("the folder cannot be written") << "" << true << "Hiba történt - 2 !";
    QTest::newRow("not a database") << "garbage.db" << false << "Adatállomány nem nyitható meg !";
    QTest::newRow("no poem table") << "notable.db" << false << "Lekérdezés nem hajtható végre !";
}

void TestMainWindow::startUpFailuresShowOneMessageAndEnd()
{
    QFETCH(QString, image);
    QFETCH(bool, folderGone);
    QFETCH(QString, message);

    QTemporaryDir images;
    {
        QFile garbage(images.filePath("garbage.db"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(8192, 'x'));
    }
    store::Database(images.filePath("notable.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
            .exec("CREATE TABLE other (a)");

    Reader reader(testProduct(image.isEmpty() ? builtImage() : images.filePath(image)));
    // A current folder that is gone cannot be written to, not even by root.
    QTemporaryDir doomed;
    if (folderGone) {
        QDir::setCurrent(doomed.path());
        QVERIFY(QDir().rmdir(doomed.path()));
    }
    reader.start();

    QCOMPARE(reader.shell.informed, QStringList{message});
    QCOMPARE(reader.shell.terminations, 1);
    QVERIFY(reader.shell.errors.isEmpty());
    // None of the later steps ran.
    QCOMPARE(reader.find<QTabWidget>("PageControl1")->currentIndex(), 2);
    QCOMPARE(reader.find<QLabel>("Label12")->text(), QString("0"));
    // Nothing of the failed start is left in the folder.
    QVERIFY(QDir(reader.folder.path()).isEmpty());
    QDir::setCurrent(reader.folder.path());
}

void TestMainWindow::exitByMenu_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestMainWindow::exitByMenu()
{
    QFETCH(bool, yes);
    Reader reader;
    reader.start();
    reader.shell.answers = {yes};
    reader.find<QAction>("Kilps1")->trigger();

    QCOMPARE(reader.shell.questions, QStringList{ExitQuestion});
    QCOMPARE(panel(reader, 0), QString()); // the prompt is cleared either way
    QCOMPARE(reader.shell.terminations, yes ? 1 : 0);
    QCOMPARE(QFile::exists(reader.workingCopy()), !yes);
    QCOMPARE(reader.find<QTableView>("DBGrid1")->model()->rowCount(), yes ? 0 : 22);

    if (yes) {
        // Ending the program may close the window: that must not ask again.
        QVERIFY(reader.form->close());
        QCOMPARE(reader.shell.questions.size(), 1);
    }
}

void TestMainWindow::exitByClosingTheWindow()
{
    Reader reader;
    reader.start();

    reader.shell.answers = {false};
    QVERIFY(!reader.form->close());
    QVERIFY(reader.form->isVisible());
    QCOMPARE(panel(reader, 0), ExitPrompt); // stays until the hint next changes
    QVERIFY(QFile::exists(reader.workingCopy()));
    QCOMPARE(reader.find<QTableView>("DBGrid1")->model()->rowCount(), 22);

    reader.shell.answers = {true};
    QVERIFY(reader.form->close());
    QCOMPARE(reader.shell.questions, QStringList({ExitQuestion, ExitQuestion}));
    QCOMPARE(panel(reader, 0), QString());
    QVERIFY(!QFile::exists(reader.workingCopy()));
    QCOMPARE(reader.shell.terminations, 0); // closing the last window ends the program
}

void TestMainWindow::listFollowsKeysAndHeadingDoesNotSort()
{
    Reader reader;
    reader.start();
    QTableView *grid = reader.find<QTableView>("DBGrid1");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->model()->headerData(2, Qt::Vertical).toString(), QString("▶"));
    QCOMPARE(grid->model()->headerData(0, Qt::Vertical).toString(), QString());
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid->currentIndex().row(), 21);
    QCOMPARE(grid->model()->headerData(21, Qt::Vertical).toString(), QString("▶"));

    QHeaderView *heading = grid->horizontalHeader();
    QTest::mouseClick(heading->viewport(), Qt::LeftButton, {},
                      QPoint(heading->sectionViewportPosition(0) + 20, heading->height() / 2));
    QCOMPARE(grid->model()->index(0, 0).data().toString(), QString("Kapu a kertben"));
    QCOMPARE(grid->model()->index(21, 0).data().toString(), QString("Esti számvetés"));
    QCOMPARE(grid->currentIndex().row(), 21); // nor does it move the current row
    QVERIFY(grid->editTriggers() == QAbstractItemView::NoEditTriggers);
}

void TestMainWindow::pageCommands()
{
    Reader reader;
    reader.start();
    auto *pages = reader.find<QTabWidget>("PageControl1");
    const QList<QPair<QString, int>> commands = {
        {"Keress1", 1}, {"Bemutatkozs1", 2}, {"Lexikon1", 0}};
    for (const auto &[name, page] : commands) {
        reader.find<QAction>(name)->trigger();
        QCOMPARE(pages->currentIndex(), page);
    }
    QCOMPARE(pages->tabText(0), QString("Lexikon"));
    QCOMPARE(pages->tabText(1), QString("Keresés"));
    QCOMPARE(pages->tabText(2), QString("Bemutatkozás"));
}

void TestMainWindow::hintsReachTheStatusBar()
{
    Reader reader;
    reader.start();
    QTableView *grid = reader.find<QTableView>("DBGrid1");

    QTest::mouseMove(grid->viewport(), QPoint(50, 30));
    QTRY_COMPARE(panel(reader, 0), QString("Dupla klikk: aktuális tétel megtekintése."));

    // A prompt a command writes stays while the hint under the pointer stays the same.
    reader.shell.answers = {false};
    reader.form->close();
    QCOMPARE(panel(reader, 0), ExitPrompt);
    QTest::mouseMove(grid->viewport(), QPoint(60, 40));
    QTest::qWait(50); // nothing is expected to change; a short wait shows that it does not
    QCOMPARE(panel(reader, 0), ExitPrompt);

    reader.find<QAction>("Keress1")->trigger();
    QTest::mouseMove(reader.find<QPushButton>("BitBtn2"));
    QTRY_COMPARE(panel(reader, 0), QString("Keresés indítása !"));
    // No widget up from the text box has a hint: the bar empties.
    QTest::mouseMove(reader.find<QLineEdit>("Edit1"));
    QTRY_COMPARE(panel(reader, 0), QString());

    // Highlighting menu items.
    auto *menu = reader.find<QMenu>("Lehetsgek1");
    const QList<QPair<QString, QString>> items = {
        {"Lexikon1", "Adatok megtekintése !"}, {"Keress1", "Adatok keresése !"},
        {"Bemutatkozs1", "Névjegy !"}, {"Kilps1", "Program hasznáéatának befejezése !"}};
    menu->popup(reader.form->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    for (const auto &[name, hint] : items) {
        menu->setActiveAction(reader.find<QAction>(name));
        QTRY_COMPARE(panel(reader, 0), hint);
    }
    menu->hide();
    QCOMPARE(menu->menuAction()->statusTip(), QString("Kérem válasszon !"));
}

void TestMainWindow::onlyLinkLabelsShowTooltips()
{
    Reader reader;
    QStringList withTooltips;
    for (const QWidget *widget : reader.form->findChildren<QWidget *>()) {
        if (!widget->toolTip().isEmpty() && !reader.detail->isAncestorOf(widget))
            withTooltips << widget->objectName();
    }
    withTooltips.sort();
    QCOMPARE(withTooltips, QStringList({"Label5", "Label6", "Label7", "Label8", "Label9"}));
}

void TestMainWindow::clockShowsLocalDateAndTime_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Hungarian") << QLocale(QLocale::Hungarian, QLocale::Hungary)
                               << "2026. 12. 15. 9:08:07";
    QTest::newRow("no locale chosen: Hungarian") << QLocale::c() << "2026. 12. 15. 9:08:07";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "15.12.26 09:08:07";
}

void TestMainWindow::clockShowsLocalDateAndTime()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QLocale::setDefault(locale);
    Reader reader;
    QCOMPARE(panel(reader, 1), QString()); // empty until the first tick
    reader.start();
    QTRY_COMPARE_WITH_TIMEOUT(panel(reader, 1), expected, 3000);
    reader.shell.clock = reader.shell.clock.addSecs(1);
    QTRY_VERIFY_WITH_TIMEOUT(panel(reader, 1) != expected, 3000);
    QLocale::setDefault(QLocale::system());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
