// The search page's two commands, run through their buttons on the shipped collection.

#include "TestSupport.h"
#include "store/Sqlite.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <sqlite3.h>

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
    void failingStatementIsReportedOnce();
};

void TestSearch::searchListsTheHits_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<int>("hits");
    QTest::addColumn<QString>("firstHit");

    QTest::newRow("empty phrase: all") << "" << 22 << "Kapu a kertben";
    QTest::newRow("no hits: an empty list") << "nincs ilyen" << 0 << "";
    QTest::newRow("%: all") << "%" << 22 << "Kapu a kertben";
    QTest::newRow("_: every poem with a character") << "_" << 22 << "Kapu a kertben";
    QTest::newRow("an apostrophe") << "d'Arc" << 1 << "Iskolai színdarab";
    QTest::newRow("accented lower case misses capitals") << "ének" << 0 << "";
    QTest::newRow("unaccented lower case finds capitals") << "hajnal" << 1 << "A HAJNAL HARANGJA";
    QTest::newRow("capital ASCII letter folds, accents keep case") << "Szél" << 6 << "Kapu a kertben";
    QTest::newRow("accented capitals") << "SZÉL" << 1 << "A SZÉLKAKAS";
    QTest::newRow("a space inside") << "a csend" << 3 << "A kút";
    QTest::newRow("not trimmed") << "Duna " << 2
                                 << "Üzenet a régi révházból, amelyet a postás sosem vitt tovább";
    QTest::newRow("a tab") << "\t" << 12 << "Kapu a kertben";
}

void TestSearch::searchListsTheHits()
{
    QFETCH(QString, phrase);
    QFETCH(int, hits);
    QFETCH(QString, firstHit);

    Reader reader;
    reader.start();
    SearchPage page(reader);
    reader.find<QAction>("Keress1")->trigger();
    page.edit->setText(phrase);
    QTest::mouseClick(page.search, Qt::LeftButton);

    QCOMPARE(page.counter->text(), QString::number(hits));
    QCOMPARE(page.pages->currentIndex(), 0);
    QCOMPARE(page.grid->model()->rowCount(), hits);
    QCOMPARE(page.listed().value(0), firstHit);
    QCOMPARE(page.grid->currentIndex().row(), hits ? 0 : -1);
    QCOMPARE(page.edit->text(), phrase); // the phrase stays for the next search
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(reader.shell.errors.isEmpty());
}

void TestSearch::resetBringsBackTheCollection()
{
    Reader reader;
    reader.start();
    SearchPage page(reader);
    page.edit->setText("Duna");
    page.search->click();
    QCOMPARE(page.listed(), QStringList({"Üzenet a régi révházból, amelyet a postás sosem vitt tovább",
                                         "Jégzajlás", "Kompon"}));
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
    QTest::keyClicks(page.edit, "Duna");
    QTest::keyClick(page.edit, Qt::Key_Return);
    QTest::keyClick(page.edit, Qt::Key_Enter);
    QCOMPARE(page.counter->text(), QString("22"));
    QCOMPARE(page.pages->currentIndex(), 1);

    // The button's own keyboard activation does start it.
    page.search->setFocus();
    QTest::keyClick(page.search, Qt::Key_Space);
    QCOMPARE(page.counter->text(), QString("3"));
}

void TestSearch::failingStatementIsReportedOnce()
{
    // A collection whose table lists fine but has no DATUM column to search.
    QTemporaryDir images;
    const QString image = images.filePath("broken.db");
    {
        store::Database db(image, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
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
    // The steps after the failed one did not run.
    QCOMPARE(page.counter->text(), QString("2"));
    QCOMPARE(page.pages->currentIndex(), 1);

    // Reset still works and brings the list back.
    page.reset->click();
    QCOMPARE(reader.shell.errors.size(), 1);
    QCOMPARE(page.counter->text(), QString("2"));
    QCOMPARE(page.listed(), QStringList({"Egy", "Kettő"}));
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
