// What a screen reader is told: roles, names and descriptions, the announcements of the number
// found and of each step of the poem window, links as links, and the whole phrase. (The list's
// current title as it takes the keyboard is heard in the end-to-end test with a screen reader:
// the headless platform of these tests reports nothing to one.)

#include "Accessibility.h"
#include "TestSupport.h"
#include "TitleGridModel.h"
#include "store/Query.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The text the announcer was last shown with, if it is showing.
QString announced(QWidget *window)
{
    auto *announcer = window->findChild<Announcer *>();
    if (!announcer || !announcer->isVisible())
        return {};
    return accessible(announcer)->text(QAccessible::Name);
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void rolesNamesAndDescriptions_data();
    void rolesNamesAndDescriptions();
    void announcementTexts_data();
    void announcementTexts();
    void searchAndResetAnnounceTheNumberFound_data();
    void searchAndResetAnnounceTheNumberFound();
    void eachStepIsAnnouncedAndAnEndKeepsTheKeyboard();
    void linksOpenByTheirActionAndSaySo();
    void phraseBoxReadsTheWholeLine();
    void theListsHeadersAreNotReadAsContent();
};

void TestAccessibility::rolesNamesAndDescriptions_data()
{
    QTest::addColumn<QString>("name"); // the object's name; "Detail:" for the detail window's
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("description"); // "" also where only the name is repeated

    QTest::newRow("the list") << "DBGrid1" << int(QAccessible::Table) << "Versek címei"
                              << "Enter vagy dupla kattintás: az aktuális vers megnyitása.";
    QTest::newRow("reset") << "BitBtn2" << int(QAccessible::Button)
                           << "Korábbi keresés törlése /alaphelyzet/"
                           << "A keresés törlése: újra az összes vers látható.";
    QTest::newRow("search") << "BitBtn1" << int(QAccessible::Button) << "Keresés indítása"
                            << "Keresés indítása !";
    QTest::newRow("phrase box") << "Edit1" << int(QAccessible::EditableText)
                                << "Keresendő kifejezés:" << "";
    QTest::newRow("e-mail link") << "Label5" << int(QAccessible::Link)
                                 << "E-mail: kiss.anna@pelda.example"
                                 << "E-mail küldése a készítőnek !";
    QTest::newRow("Google Play link") << "Label9" << int(QAccessible::Link)
                                      << "Android alkalmazások - Google Play "
                                      << "Cím behívása Internet programba !";
    QTest::newRow("a plain line of the card") << "Label2" << int(QAccessible::StaticText)
                                              << "Készítette: Kiss Anna." << "";
    QTest::newRow("the pages' stack: no layered pane") << "qt_tabwidget_stackedwidget"
                                                       << int(QAccessible::Client) << "" << "";
    QTest::newRow("navigator: next") << "Detail:DBNavigator1Next" << int(QAccessible::Button)
                                     << "Következő rekord" << "";
    QTest::newRow("navigator: first") << "Detail:DBNavigator1First" << int(QAccessible::Button)
                                      << "Első rekord" << "";
}

void TestAccessibility::rolesNamesAndDescriptions()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, accessibleName);
    QFETCH(QString, description);
    Reader reader;
    reader.start();
    QWidget *widget = name.startsWith("Detail:")
            ? reader.inDetail<QWidget>(name.mid(7))
            : reader.find<QWidget>(name);
    QVERIFY(widget);
    QAccessibleInterface *face = accessible(widget);
    QCOMPARE(int(face->role()), role);
    QCOMPARE(face->text(QAccessible::Name), accessibleName);
    const QString said = face->text(QAccessible::Description);
    if (description.isEmpty())
        QVERIFY2(said.isEmpty() || accessibleName.contains(said), qPrintable(said));
    else
        QCOMPARE(said, description);
}

void TestAccessibility::announcementTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none found") << hitCountAnnouncement(0) << "Nincs találat";
    QTest::newRow("one found") << hitCountAnnouncement(1) << "1 találat";
    QTest::newRow("all found") << hitCountAnnouncement(22) << "22 találat";
    QTest::newRow("a poem inside") << stepAnnouncement("Cím", 3, 22) << "Cím, 4 / 22";
    QTest::newRow("the first poem") << stepAnnouncement("Cím", 0, 22)
                                    << "Cím, 1 / 22, első vers";
    QTest::newRow("the last poem") << stepAnnouncement("Cím", 21, 22)
                                   << "Cím, 22 / 22, utolsó vers";
    QTest::newRow("the only poem") << stepAnnouncement("Cím", 0, 1)
                                   << "Cím, 1 / 1, első és utolsó vers";
    QTest::newRow("a link opened") << openedAnnouncement("Android alkalmazások - Google Play ")
                                   << "Megnyitás: Android alkalmazások - Google Play";
}

void TestAccessibility::announcementTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void TestAccessibility::searchAndResetAnnounceTheNumberFound_data()
{
    QTest::addColumn<QString>("tag"); // a search of tests/data/hits.tsv
    QTest::newRow("several") << "a word in several poems";
    QTest::newRow("one") << "an apostrophe in a word";
    QTest::newRow("none") << "no hits";
}

// The number found is heard after Search and Reset, while the keyboard stays on the list, whose
// current row is the first hit.
void TestAccessibility::searchAndResetAnnounceTheNumberFound()
{
    QFETCH(QString, tag);
    const ShippedSearch search = shippedSearch(tag);
    Reader reader;
    reader.start();
    QApplication::setActiveWindow(reader.form.get());
    auto *grid = reader.find<QTableView>("DBGrid1");
    QCOMPARE(announced(reader.form.get()), QString()); // nothing said at start but the list
    Announcements heard(reader.form.get());

    reader.find<QLineEdit>("Edit1")->setText(search.phrase);
    reader.find<QPushButton>("BitBtn1")->click();
    QCOMPARE(announced(reader.form.get()), hitCountAnnouncement(int(search.poems.size())));
    QCOMPARE(heard.take(), QStringList{hitCountAnnouncement(int(search.poems.size()))});
    QCOMPARE(reader.form->focusWidget(), grid);
    QCOMPARE(grid->currentIndex().row(), search.poems.isEmpty() ? -1 : 0);
    auto *announcer = reader.form->findChild<Announcer *>();
    QCOMPARE(int(accessible(announcer)->role()), int(QAccessible::Notification));
    QVERIFY(announcer->focusPolicy() == Qt::NoFocus);

    reader.find<QPushButton>("BitBtn2")->click();
    QCOMPARE(announced(reader.form.get()), QString("22 találat"));
    QCOMPARE(heard.take(), QStringList{"22 találat"});
    QCOMPARE(reader.form->focusWidget(), grid);
}

// Every move of the navigator is heard with the poem's title and place; a button that gives out
// at an end hands the keyboard to the poem's text, and the window's name carries the poem.
void TestAccessibility::eachStepIsAnnouncedAndAnEndKeepsTheKeyboard()
{
    Reader reader;
    reader.start();
    auto *grid = reader.find<QTableView>("DBGrid1");
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QStringList heard, focused;
    QList<QStringList> eachTime; // all that was said for each press, each heard
    QString windowName;
    Announcements announcements(reader.detail);
    whenModal(reader.detail, [&] {
        QApplication::setActiveWindow(reader.detail);
        const auto press = [&](const char *name) {
            auto *button = reader.inDetail<QToolButton>(name);
            button->setFocus(Qt::TabFocusReason);
            announcements.take();
            QTest::keyClick(button, Qt::Key_Space);
            heard << announced(reader.detail);
            eachTime << announcements.take();
            focused << reader.detail->focusWidget()->objectName();
        };
        press("DBNavigator1Next");
        press("DBNavigator1Prior");
        press("DBNavigator1Prior"); // to the first poem: still available
        press("DBNavigator1Prior"); // changes nothing, and gives out
        press("DBNavigator1Last");
        windowName = accessible(reader.detail)->text(QAccessible::Name);
    });
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(heard, QStringList({shippedTitle(3) + ", 3 / 22",
                                 shippedTitle(2) + ", 2 / 22",
                                 shippedTitle(1) + ", 1 / 22, első vers",
                                 shippedTitle(1) + ", 1 / 22, első vers",
                                 shippedTitle(22) + ", 22 / 22, utolsó vers"}));
    for (int i = 0; i < heard.size(); ++i)
        QCOMPARE(eachTime.value(i), QStringList{heard[i]});
    QCOMPARE(focused, QStringList({"DBNavigator1Next", "DBNavigator1Prior", "DBNavigator1Prior",
                                   "Memo1", "Memo1"}));
    QCOMPARE(windowName, " Találat: " + shippedTitle(22));
    QCOMPARE(reader.detail->windowTitle(), QString(" Találat:"));
}

void TestAccessibility::linksOpenByTheirActionAndSaySo()
{
    Reader reader;
    reader.start();
    reader.find<QAction>("Bemutatkozs1")->trigger();
    QAccessibleActionInterface *actions = accessible(reader.find<QLabel>("Label6"))
                                                  ->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    Announcements heard(reader.form.get());
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(reader.shell.opened, QList<QUrl>{QUrl("http://egy.example/")});
    QCOMPARE(announced(reader.form.get()), QString("Megnyitás: http://egy.example/"));
    QCOMPARE(heard.take(), QStringList{"Megnyitás: http://egy.example/"});
    QCOMPARE(reader.form->focusWidget()->objectName(), QString("Label5")); // not moved
}

// A screen reader reads the line at the caret piece by piece along the text's attribute runs;
// the runs must cover the whole phrase, last character included, and reading moves nothing.
void TestAccessibility::phraseBoxReadsTheWholeLine()
{
    Reader reader;
    reader.start();
    auto *edit = reader.find<QLineEdit>("Edit1");
    edit->setText("víz");
    edit->selectAll(); // as Shift+Tab back into it leaves it
    QAccessibleTextInterface *text = accessible(edit)->textInterface();
    QVERIFY(text);
    int covered = 0;
    for (int offset = 0; offset < text->characterCount();) {
        int start = -1, end = -1;
        text->attributes(offset, &start, &end);
        QVERIFY2(start <= offset && end > offset, qPrintable(QString("%1-%2").arg(start).arg(end)));
        covered = end;
        offset = end;
    }
    QCOMPARE(covered, 3);
    int start = -1, end = -1;
    QCOMPARE(text->textAtOffset(2, QAccessible::LineBoundary, &start, &end), QString("víz"));
    QCOMPARE(text->textAtOffset(3, QAccessible::WordBoundary, &start, &end), QString());
    QCOMPARE(text->cursorPosition(), 3);
    QCOMPARE(edit->selectedText(), QString("víz"));
    // UI Automation's Value pattern (Windows) reads the phrase as the value.
    QCOMPARE(accessible(edit)->text(QAccessible::Value), QString("víz"));

    // Filled in by a test tool or a screen reader's own editing commands.
    accessible(edit)->editableTextInterface()->replaceText(0, 3, "Duna");
    QCOMPARE(edit->text(), QString("Duna"));
}

QTEST_MAIN(TestAccessibility)
// The row indicator and the heading are seen, not read: a screen reader reading the list, row
// by row or as a whole, hears the titles alone (not "▶ Kapu a kertben", nor a line "Cím").
void TestAccessibility::theListsHeadersAreNotReadAsContent()
{
    Reader reader;
    reader.start();
    QTableView *grid = reader.find<QTableView>("DBGrid1");
    grid->setCurrentIndex(grid->model()->index(3, 0));
    QCOMPARE(shownHeader(grid->model(), 3, Qt::Vertical), TitleGridModel::Indicator);
    QCOMPARE(shownHeader(grid->model(), 0, Qt::Horizontal), QString("Cím"));

    QAccessibleInterface *table = accessible(grid);
    QAccessibleTableInterface *cells = table->tableInterface();
    QVERIFY(cells);
    QCOMPARE(cells->rowDescription(3), QString());
    QCOMPARE(cells->columnDescription(0), QString());
    for (int row : {0, 3}) {
        QAccessibleInterface *cell = cells->cellAt(row, 0);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), grid->model()->index(row, 0).data().toString());
        QVERIFY(!cell->text(QAccessible::Name).contains(TitleGridModel::Indicator));
        // Qt hands these header cells over unregistered, to the caller: registered, they go.
        for (QAccessibleInterface *header : cell->tableCellInterface()->rowHeaderCells()
                     + cell->tableCellInterface()->columnHeaderCells()) {
            const QAccessible::Id id = QAccessible::registerAccessibleInterface(header);
            const QString name = header->text(QAccessible::Name);
            QAccessible::deleteAccessibleInterface(id);
            QCOMPARE(name, QString());
        }
    }
    // Every child of the table that is not a title cell (the headers, the corner) says nothing.
    for (int i = 0; i < table->childCount(); ++i) {
        QAccessibleInterface *child = table->child(i);
        if (child->role() != QAccessible::Cell)
            QVERIFY2(child->text(QAccessible::Name).isEmpty(),
                     qPrintable(child->text(QAccessible::Name)));
    }
}

#include "tst_accessibility.moc"
