// The search page's two commands, run through their buttons on the shipped collection.

#include "TestSupport.h"
#include "store/Sqlite.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>


namespace {

struct SearchPage
{
    explicit SearchPage(Reader &reader)
        : edit(reader.find<QLineEdit>("Edit1")),
          search(reader.find<QPushButton>("BitBtn1")),
          reset(reader.find<QPushButton>("BitBtn2")),
          counter(reader.find<QLabel>("Label12")),
          pages(reader.find<QTabWidget>("PageControl1")),
          grid(reader.find<QTableView>("DBGrid1"))
    {
    }

    QStringList listed() const
    {
        QStringList titles;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            titles << grid->model()->index(row, 0).data().toString();
        return titles;
    }

    QLineEdit *edit;
    QPushButton *search;
    QPushButton *reset;
    QLabel *counter;
    QTabWidget *pages;
    QTableView *grid;
};

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void searchListsTheHits_data();
    void searchListsTheHits();
    void resetBringsBackTheCollection();
    void enterStartsNothing();
    void keysOnAFocusedButtonStartIt_data();
    void keysOnAFocusedButtonStartIt();
    void phraseOfAnyLength();
    void pasteOrDropAtTheLimit_data();
    void pasteOrDropAtTheLimit();
    void failingStatementIsReportedOnce();
};

void TestSearch::searchListsTheHits_data()
{
    addShippedSearchRows({"empty phrase: every poem", "no hits: two words", "% alone: every poem",
                          "_ alone: every poem with a character", "an apostrophe in a word",
                          "accented lower case misses capitals",
                          "unaccented lower case finds capitals",
                          "a capital ASCII letter folds, accents keep their case",
                          "accented capitals", "a phrase with a space inside",
                          "a space at the end is not trimmed", "a tab"});
}

void TestSearch::searchListsTheHits()
{
    QFETCH(QString, phrase);
    QFETCH(QStringList, titles);

    Reader reader;
    reader.start();
    SearchPage page(reader);
    reader.find<QAction>("Keress1")->trigger();
    page.edit->setText(phrase);
    QTest::mouseClick(page.search, Qt::LeftButton);

    QCOMPARE(page.counter->text(), QString::number(titles.size()));
    QCOMPARE(page.pages->currentIndex(), 0);
    QCOMPARE(page.listed(), titles);
    QCOMPARE(page.grid->currentIndex().row(), titles.isEmpty() ? -1 : 0);
    QCOMPARE(page.edit->text(), phrase); // the phrase stays for the next search
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(reader.shell.errors.isEmpty());
}

void TestSearch::resetBringsBackTheCollection()
{
    Reader reader;
    reader.start();
    SearchPage page(reader);
    const ShippedSearch duna = shippedSearch("a capitalized word");
    page.edit->setText(duna.phrase);
    page.search->click();
    QCOMPARE(page.listed(), duna.titles());
    page.pages->setCurrentIndex(1);

    page.reset->click();
    QCOMPARE(page.edit->text(), QString());
    QCOMPARE(page.counter->text(), QString("22"));
    QCOMPARE(page.pages->currentIndex(), 0);
    QCOMPARE(page.listed().size(), 22);
    QCOMPARE(page.listed().constLast(), QString("Esti számvetés"));
    QCOMPARE(page.grid->currentIndex().row(), 0);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestSearch::enterStartsNothing()
{
    Reader reader;
    reader.start();
    SearchPage page(reader);
    reader.find<QAction>("Keress1")->trigger();
    page.edit->setFocus();
    const ShippedSearch duna = shippedSearch("a capitalized word");
    QTest::keyClicks(page.edit, duna.phrase);
    QTest::keyClick(page.edit, Qt::Key_Return);
    QTest::keyClick(page.edit, Qt::Key_Enter);
    QCOMPARE(page.counter->text(), QString("22"));
    QCOMPARE(page.pages->currentIndex(), 1);

    // The button's own keyboard activation does start it.
    page.search->setFocus();
    QTest::keyClick(page.search, Qt::Key_Space);
    QCOMPARE(page.counter->text(), QString::number(duna.poems.size()));
}

void TestSearch::keysOnAFocusedButtonStartIt_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("count");

    const int duna = int(shippedSearch("a capitalized word").poems.size());
    QTest::newRow("search, Return") << "BitBtn1" << int(Qt::Key_Return) << duna;
    QTest::newRow("search, keypad Enter") << "BitBtn1" << int(Qt::Key_Enter) << duna;
    QTest::newRow("search, Space") << "BitBtn1" << int(Qt::Key_Space) << duna;
    QTest::newRow("reset, Return") << "BitBtn2" << int(Qt::Key_Return) << 22;
}

// The keyboard then goes on in the list, where a screen reader tells how many rows it has.
void TestSearch::keysOnAFocusedButtonStartIt()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, count);

    Reader reader;
    reader.start();
    SearchPage page(reader);
    reader.find<QAction>("Keress1")->trigger();
    page.edit->setText(shippedSearch("a capitalized word").phrase);
    auto *focused = reader.find<QPushButton>(button);
    focused->setFocus();
    QTest::keyClick(focused, Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QTRY_COMPARE(page.pages->currentIndex(), 0);
    QCOMPARE(page.counter->text(), QString::number(count));
    QCOMPARE(reader.form->focusWidget(), page.grid);
}

// Typed or pasted, a phrase is searched for whole, however long: cut to the text box's usual
// limit, this one would be a run of "%" alone and find every poem.
void TestSearch::phraseOfAnyLength()
{
    Reader reader;
    reader.start();
    SearchPage page(reader);
    reader.find<QAction>("Keress1")->trigger();
    const QString phrase = QString(40000, '%') + "nincs ilyen";
    QGuiApplication::clipboard()->setText(phrase);
    page.edit->paste();
    QCOMPARE(page.edit->text().size(), phrase.size());
    QTest::keyClicks(page.edit, " sem");
    QCOMPARE(page.edit->text(), phrase + " sem");

    page.search->click();
    QCOMPARE(page.counter->text(), QString("0"));
}

void TestSearch::pasteOrDropAtTheLimit_data()
{
    QTest::addColumn<bool>("drop");
    QTest::addColumn<int>("beyond");
    QTest::newRow("a paste that makes the longest phrase") << false << 0;
    QTest::newRow("a paste one character longer") << false << 1;
    QTest::newRow("a drop that makes the longest phrase") << true << 0;
    QTest::newRow("a drop one character longer") << true << 1;
}

// A paste or a drop that makes the phrase a million characters long goes in whole; one
// character more is refused whole, with a message, and the box keeps what it held. A paste
// replaces the selection; a drop goes in beside it.
void TestSearch::pasteOrDropAtTheLimit()
{
    QFETCH(bool, drop);
    QFETCH(int, beyond);
    Reader reader;
    reader.start();
    SearchPage page(reader);
    reader.find<QAction>("Keress1")->trigger();
    page.edit->setText("xyz");
    page.edit->setSelection(2, 1);
    const qsizetype kept = drop ? 3 : 2;
    const QString text(1'000'000 - kept + beyond, '_');
    if (drop) {
        QMimeData data;
        data.setText(text);
        // At the end of the box, where the drop falls; entered first, as a drag does.
        const QPoint end(page.edit->width() - 2, page.edit->height() / 2);
        QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page.edit, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent event(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page.edit, &event);
    } else {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(page.edit, Qt::Key_V, Qt::ControlModifier);
    }
    QCoreApplication::processEvents(); // the refusal is told once the event is over
    if (beyond == 0) {
        QCOMPARE(page.edit->text().size(), 1'000'000);
        QCOMPARE(reader.shell.informed, QStringList());
    } else {
        QCOMPARE(page.edit->text(), QString("xyz"));
        const QString length = drop ? "999\u00a0998" : "999\u00a0999";
        QCOMPARE(reader.shell.informed,
                 QStringList{"A beillesztett szöveg túl hosszú (" + length
                             + " karakter). A keresendő kifejezés legfeljebb 1\u00a0000\u00a0000 "
                               "karakter lehet, ezért a szöveg nem került a mezőbe."});
    }
}

void TestSearch::failingStatementIsReportedOnce()
{
    // A collection whose table lists fine but has no DATUM column to search.
    QTemporaryDir images;
    const QString image = images.filePath("broken.db");
    {
        store::Database db(image, store::Database::OpenMode::ReadWriteCreate);
        db.exec("CREATE TABLE tbl_Data (CIM TEXT, VERS TEXT, AZ INTEGER PRIMARY KEY);"
                "INSERT INTO tbl_Data (CIM, VERS) VALUES ('Egy', 'egy'), ('Kettő', 'kettő')");
    }
    Reader reader(testProduct(image));
    reader.start();
    SearchPage page(reader);
    QCOMPARE(page.counter->text(), QString("2"));
    reader.find<QAction>("Keress1")->trigger();
    page.edit->setText("egy");
    page.search->click();

    QCOMPARE(reader.shell.errors.size(), 1);
    QVERIFY2(reader.shell.errors[0].contains("DATUM"), qPrintable(reader.shell.errors[0]));
    QVERIFY(!QGuiApplication::overrideCursor());
    // The steps after the failed one did not run, but the counter tells what the list holds.
    QCOMPARE(page.grid->model()->rowCount(), 0);
    QCOMPARE(page.counter->text(), QString("0"));
    QCOMPARE(page.pages->currentIndex(), 1);

    // Reset still works and brings the list back.
    page.reset->click();
    QCOMPARE(reader.shell.errors.size(), 1);
    QCOMPARE(page.counter->text(), QString("2"));
    QCOMPARE(page.listed(), QStringList({"Egy", "Kettő"}));
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
