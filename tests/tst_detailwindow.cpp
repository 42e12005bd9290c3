// The detail window: opened by a double-click anywhere on the list, it shows the current poem
// and steps through the result set, and the list follows.

#include "HintTracker.h"
#include "RecordNavigator.h"
#include "TestSupport.h"
#include "store/Sqlite.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>


namespace {

QString navigatorState(const Reader &reader)
{
    QString state;
    for (const char *name : {"DBNavigator1First", "DBNavigator1Prior", "DBNavigator1Next",
                             "DBNavigator1Last"})
        state += reader.inDetail<QToolButton>(name)->isEnabled() ? '1' : '0';
    return state;
}

QPoint rowCentre(QTableView *grid, int row)
{
    return grid->visualRect(grid->model()->index(row, 0)).center();
}

QString poemFile(int number)
{
    return QString::fromUtf8(
            readAll(QString(PELMARO_SOURCE_DIR "/resources/poems/%1.txt").arg(number, 2, 10,
                                                                              QChar('0'))));
}

} // namespace

class TestDetailWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void stepsThroughTheListAndTheListFollows();
    void navigatorFollowsTheFlags();
    void opensFromAnywhereOnTheGrid_data();
    void opensFromAnywhereOnTheGrid();
    void emptyResultShowsNothing();
    void showsTheTextAsStored();
    void navigatorHints();
    void doubleClickOnASearchButtonOpensNothing();
    void readWithTheKeyboard();
    void failuresAreReportedInFrontOfTheWindowInUse();
};

void TestDetailWindow::cleanup()
{
    QVERIFY(!QApplication::activeModalWidget());
}

void TestDetailWindow::stepsThroughTheListAndTheListFollows()
{
    Reader reader;
    reader.start();
    QTableView *grid = reader.find<QTableView>("DBGrid1");
    // Pictures left enabled by anything else are disabled again on every opening.
    reader.inDetail<QPushButton>("BitBtn1")->setEnabled(true);
    reader.inDetail<QPushButton>("BitBtn2")->setEnabled(true);

    QStringList shown;
    bool modal = false;
    bool buttonsDisabled = false;
    whenModal(reader.detail, [&] {
        modal = reader.detail->isModal();
        buttonsDisabled = !reader.inDetail<QPushButton>("BitBtn1")->isEnabled()
                && !reader.inDetail<QPushButton>("BitBtn2")->isEnabled();
        auto *title = reader.inDetail<QLabel>("Label1");
        shown << title->text();
        for (int step = 0; step < 2; ++step) {
            QTest::mouseClick(reader.inDetail<QToolButton>("DBNavigator1Next"), Qt::LeftButton);
            shown << title->text();
        }
    });
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(grid, 2));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(grid, 2));

    QVERIFY(modal);
    QVERIFY(buttonsDisabled);
    QCOMPARE(shown, QStringList({"A HAJNAL HARANGJA",
                                 "Üzenet a régi révházból, amelyet a postás sosem vitt tovább",
                                 "Téli vonat"}));
    QVERIFY(!reader.detail->isVisible());
    QCOMPARE(grid->currentIndex().row(), 4);
    QCOMPARE(shownHeader(grid->model(), 4, Qt::Vertical), QString("▶"));
}

void TestDetailWindow::navigatorFollowsTheFlags()
{
    Reader reader;
    QCOMPARE(navigatorState(reader), QString("0000")); // closed before start-up
    reader.start();

    // Enabled buttons: first, prior, next, last.
    const QList<QPair<QString, QString>> steps = {
        {"", "0011"},      // opened on the first row
        {"Next", "1111"},
        {"Prior", "1111"}, // back on the first row, but not yet run off it
        {"Prior", "0011"}, // ran off: the row stays, first and prior go grey
        {"Last", "1100"},
        {"Prior", "1111"},
        {"Next", "1111"},
        {"Next", "1100"},  // ran off the end
        {"First", "0011"},
    };
    for (const auto &[button, expected] : steps) {
        if (!button.isEmpty())
            reader.inDetail<QToolButton>("DBNavigator1" + button)->click();
        QCOMPARE(navigatorState(reader), expected);
    }
    QCOMPARE(reader.inDetail<QLabel>("Label1")->text(), QString("Kapu a kertben"));
}

void TestDetailWindow::opensFromAnywhereOnTheGrid_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("poem"); // the one that opens; the first is current before
    QTest::newRow("a title") << "title" << 4;
    QTest::newRow("the heading") << "heading" << 1;
    QTest::newRow("the indicator column beside a title") << "indicator" << 4;
    QTest::newRow("below the rows") << "below" << 1;
}

// The first click of the double-click takes the row where it lands in a row, the indicator
// strip included; the heading and the area below the rows leave the current row as it was.
void TestDetailWindow::opensFromAnywhereOnTheGrid()
{
    QFETCH(QString, where);
    QFETCH(int, poem);
    Reader reader;
    reader.start();
    QTableView *grid = reader.find<QTableView>("DBGrid1");
    QWidget *target = grid->viewport();
    QPoint point = rowCentre(grid, 3);
    if (where == "heading") {
        target = grid->horizontalHeader()->viewport();
        point = QPoint(40, grid->horizontalHeader()->height() / 2);
    } else if (where == "indicator") {
        target = grid->verticalHeader()->viewport();
        point = QPoint(grid->verticalHeader()->width() / 2, point.y());
    } else if (where == "below") {
        point = QPoint(40, grid->viewport()->height() - 5);
    }
    QString title;
    whenModal(reader.detail, [&] {
        title = reader.inDetail<QLabel>("Label1")->text();
    });
    QTest::mouseClick(target, Qt::LeftButton, {}, point);
    QTest::mouseDClick(target, Qt::LeftButton, {}, point);
    QCOMPARE(title, shippedTitle(poem));
    QVERIFY(!reader.detail->isVisible());
}

void TestDetailWindow::emptyResultShowsNothing()
{
    Reader reader;
    reader.start();
    reader.find<QLineEdit>("Edit1")->setText("nincs ilyen szó");
    reader.find<QPushButton>("BitBtn1")->click();
    QTableView *grid = reader.find<QTableView>("DBGrid1");
    QCOMPARE(grid->model()->rowCount(), 0);

    QString title = "?", text = "?", navigator;
    whenModal(reader.detail, [&] {
        title = reader.inDetail<QLabel>("Label1")->text();
        text = reader.inDetail<QPlainTextEdit>("Memo1")->toPlainText();
        navigator = navigatorState(reader);
    });
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(title, QString());
    QCOMPARE(text, QString());
    QCOMPARE(navigator, QString("0000"));
}

void TestDetailWindow::showsTheTextAsStored()
{
    Reader reader;
    reader.start();
    auto *memo = reader.inDetail<QPlainTextEdit>("Memo1");
    auto *title = reader.inDetail<QLabel>("Label1");
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // Poem 1 has lines that begin with a tab; the database holds them with CR LF, and each
    // shows as a line of its own.
    QString stored = poemFile(1);
    stored.chop(1); // the file's last line end
    QVERIFY(stored.contains("\n\t"));
    const store::Database copy(reader.workingCopy(), store::Database::OpenMode::ReadOnly);
    store::Statement text(copy, "SELECT VERS FROM tbl_Data WHERE AZ = 1");
    QVERIFY(text.step());
    QCOMPARE(text.columnText(0), QString(stored).replace("\n", "\r\n"));
    QCOMPARE(memo->toPlainText(), stored);
    QCOMPARE(memo->document()->blockCount(), stored.count('\n') + 1);

    // The long title wraps within the label, and the label holds both lines.
    reader.inDetail<QToolButton>("DBNavigator1Next")->click();
    reader.inDetail<QToolButton>("DBNavigator1Next")->click();
    reader.inDetail<QToolButton>("DBNavigator1Next")->click();
    QCOMPARE(title->text(), QString("Üzenet a régi révházból, amelyet a postás sosem vitt tovább"));
    const QFontMetrics metrics(title->font());
    QVERIFY(metrics.horizontalAdvance(title->text()) > title->width());
    QVERIFY(title->wordWrap());
    QVERIFY(title->heightForWidth(title->width()) > metrics.height());
    QVERIFY(title->heightForWidth(title->width()) <= title->height());
}

// Whether the pointer really reaches the main window's status bar from the detail window is
// tried on a real X server; offscreen windows overlap without a stacking order.
void TestDetailWindow::navigatorHints()
{
    Reader reader;
    const QList<QPair<QString, QString>> buttons = {{"First", "Első rekord"},
                                                     {"Prior", "Előző rekord"},
                                                     {"Next", "Következő rekord"},
                                                     {"Last", "Utolsó rekord"}};
    for (const auto &[name, hint] : buttons) {
        auto *button = reader.inDetail<QToolButton>("DBNavigator1" + name);
        QCOMPARE(button->toolTip(), hint);
        QCOMPARE(HintTracker::hintOf(button), hint + " !");
        QCOMPARE(button->accessibleName(), hint);
    }
}

// People double-click buttons out of habit: the second click of a double-click on "Keresés
// indítása" lands on the list that the first one showed, and must not open a poem.
void TestDetailWindow::doubleClickOnASearchButtonOpensNothing()
{
    Reader reader;
    reader.start();
    QTableView *grid = reader.find<QTableView>("DBGrid1");
    auto *search = reader.find<QPushButton>("BitBtn1");
    reader.find<QAction>("Keress1")->trigger();
    bool opened = false;
    whenModal(reader.detail, [&] { opened = true; });

    const QPoint point =
            grid->viewport()->mapFromGlobal(search->mapToGlobal(search->rect().center()));
    QTest::mouseClick(search, Qt::LeftButton);
    QCOMPARE(reader.find<QTabWidget>("PageControl1")->currentIndex(), 0);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, point);
    QVERIFY(!opened);
    QCOMPARE(grid->currentIndex(), grid->indexAt(point)); // only a click on the list
}

// Enter on the list opens the current poem as a double-click does; the text takes the keyboard
// with a caret for reading, Tab goes on to the navigator, and Esc closes the window.
void TestDetailWindow::readWithTheKeyboard()
{
    Reader reader;
    reader.start();
    QTableView *grid = reader.find<QTableView>("DBGrid1");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);

    QString title, focused, afterTab, line;
    bool modal = false;
    whenModal(reader.detail, [&] {
        modal = reader.detail->isModal();
        title = reader.inDetail<QLabel>("Label1")->text();
        auto *memo = reader.inDetail<QPlainTextEdit>("Memo1");
        focused = reader.detail->focusWidget()->objectName();
        QTest::keyClick(memo, Qt::Key_Down);
        QTest::keyClick(memo, Qt::Key_Down);
        QTest::keyClick(memo, Qt::Key_End, Qt::ShiftModifier);
        line = memo->textCursor().selectedText();
        QTest::keyClick(memo, Qt::Key_Tab);
        afterTab = reader.detail->focusWidget()->objectName();
        QTest::keyClick(reader.detail->focusWidget(), Qt::Key_Escape);
        QVERIFY(!reader.detail->isVisible());
    });
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(modal);
    QCOMPARE(title, QString("ŐSZI ÉNEK"));
    QCOMPARE(focused, QString("Memo1"));
    QCOMPARE(line, QString("Rézszínű lett a domb, a szőlő")); // past the empty line
    QCOMPARE(afterTab, QString("DBNavigator1First"));

    // Keypad Enter does the same.
    bool again = false;
    whenModal(reader.detail, [&] { again = true; });
    QTest::keyClick(grid, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(again);
}

// A failed read met in the detail window is reported in front of it, where the reader looks,
// not behind it over the main window; once it has closed, over the main window.
void TestDetailWindow::failuresAreReportedInFrontOfTheWindowInUse()
{
    QTemporaryDir images;
    Reader reader(testProduct(pagedCollection(images.filePath("big.db"))));
    reader.start();
    QTableView *grid = reader.find<QTableView>("DBGrid1");
    QVERIFY(QFile::resize(reader.workingCopy(), 4096)); // all but the first page gone

    // Stepping on from the first screen of titles, which the cache still holds.
    whenModal(reader.detail, [&] {
        auto *next = reader.inDetail<QToolButton>("DBNavigator1Next");
        for (int step = 0; step < 200 && reader.shell.errors.isEmpty(); ++step) {
            next->click();
            QCoreApplication::processEvents();
        }
        QVERIFY(!reader.shell.errors.isEmpty());
    });
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(grid, 0));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(grid, 0));
    const auto parents = reader.shell.errorParents;
    QVERIFY(!parents.isEmpty());
    for (const QPointer<QWidget> &parent : parents)
        QCOMPARE(parent, reader.detail);

    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Up);
    grid->viewport()->grab();
    QTRY_COMPARE(reader.shell.errors.size(), parents.size() + 1);
    QCOMPARE(reader.shell.errorParents.last(), reader.form.get());
}

QTEST_MAIN(TestDetailWindow)
#include "tst_detailwindow.moc"
