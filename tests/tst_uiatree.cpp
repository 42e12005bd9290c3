// What a screen reader on Windows finds in the program's windows: each element as UI Automation
// gives it (Qt's own providers, read through the node API of uiautomationcore.dll), with its
// control type, Hungarian name and description, which one has the keyboard, and the words of
// the last announcement.
//
// The windows are read from inside the program, with its GUI thread in COM's multithreaded
// apartment. Wine 8 cannot walk into a Qt window from another process, nor from the GUI thread
// of Qt's usual single-threaded apartment: in both, Wine's provider thread calls back into that
// apartment while the apartment waits on it (see the README). In the multithreaded apartment
// Wine calls Qt's providers directly, and they answer as they would any client.
// tests/windows/test_uia.py reads the windows' own elements from another process, with real keys.

#include "Accessibility.h"
#include "TestSupport.h"
#include "UiaNodes.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace uianodes;

namespace {

struct Item
{
    int depth;
    int controlType;
    bool focused;
    QString objectName;
    QString name;
    QString description;
};

class Tree : public QList<Item>
{
public:
    // The element of the object named so; null if the window shows none.
    const Item *named(const QString &objectName) const
    {
        const Item *found = nullptr;
        for (const Item &item : *this) {
            if (item.objectName == objectName) {
                if (found)
                    qFatal("two elements named %s", qPrintable(objectName));
                found = &item;
            }
        }
        return found;
    }
    // The element with the keyboard: the deepest of those that say they have it.
    Item focus() const
    {
        Item deepest{-1, 0, false, {}, {}, {}};
        for (const Item &item : *this) {
            if (item.focused && item.depth > deepest.depth)
                deepest = item;
        }
        return deepest;
    }
    QStringList names(int controlType) const
    {
        QStringList found;
        for (const Item &item : *this) {
            if (item.controlType == controlType)
                found << item.name;
        }
        return found;
    }
    // Whether the keyboard is in the element of the object named so (or one inside it, as the
    // poem's text is in its viewport), and in no other control of `others`.
    bool keyboardIn(const QString &objectName, const QStringList &others) const
    {
        for (const QString &other : others) {
            if (const Item *item = named(other); item && item->focused)
                return false;
        }
        const Item *item = named(objectName);
        return item && item->focused;
    }
    QString announced() const
    {
        const Item *announcer = named("Announcer");
        return announcer ? announcer->name : QString();
    }
};

// The window read through UI Automation.
Tree read(const QWidget *window)
{
    std::vector<Element> found;
    const HRESULT result = Nodes().tree(HWND(window->winId()), found);
    if (FAILED(result))
        qWarning("UI Automation could not read the window: 0x%08lx", ulong(result));
    Tree tree;
    for (const Element &element : found) {
        tree.append({element.depth, element.controlType, element.focused,
                     QString::fromStdWString(element.objectName()),
                     QString::fromStdWString(element.name),
                     QString::fromStdWString(element.description)});
    }
    return tree;
}

QString describe(const Item *item)
{
    if (!item)
        return "no element";
    return QString("%1 \"%2\" (%3)").arg(item->controlType).arg(item->name, item->description);
}

} // namespace

class TestUiaTree : public QObject
{
    Q_OBJECT

private slots:
    void controlsAsAScreenReaderFindsThem_data();
    void controlsAsAScreenReaderFindsThem();
    void theListHasTheKeyboardWithItsTitleAndTheNumberFoundIsSaid();
    void thePoemWindowIsNamedByItsPoemAndSaysEachStep();
    void anOpenedLinkIsSaid();
};

void TestUiaTree::controlsAsAScreenReaderFindsThem_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<int>("controlType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description"); // "" also where only the name is repeated

    QTest::newRow("the list") << 0 << "DBGrid1" << int(TableControl) << "Versek címei"
                              << "Enter vagy dupla kattintás: az aktuális vers megnyitása.";
    QTest::newRow("phrase box") << 1 << "Edit1" << int(EditControl) << "Keresendő kifejezés:"
                                << "";
    QTest::newRow("search") << 1 << "BitBtn1" << int(ButtonControl) << "Keresés indítása"
                            << "Keresés indítása !";
    QTest::newRow("reset") << 1 << "BitBtn2" << int(ButtonControl)
                           << "Korábbi keresés törlése /alaphelyzet/"
                           << "A keresés törlése: újra az összes vers látható.";
    QTest::newRow("e-mail link") << 2 << "Label5" << int(HyperlinkControl)
                                 << "E-mail: kiss.anna@pelda.example"
                                 << "E-mail küldése a készítőnek !";
    QTest::newRow("Google Play link") << 2 << "Label9" << int(HyperlinkControl)
                                      << "Android alkalmazások - Google Play "
                                      << "Cím behívása Internet programba !";
    QTest::newRow("a plain line of the card") << 2 << "Label2" << int(TextControl)
                                              << "Készítette: Kiss Anna." << "";
}

// Each control on its page, and none of the pages that are hidden.
void TestUiaTree::controlsAsAScreenReaderFindsThem()
{
    QFETCH(int, page);
    QFETCH(QString, objectName);
    QFETCH(int, controlType);
    QFETCH(QString, name);
    QFETCH(QString, description);
    Reader reader;
    reader.start();
    auto *pages = reader.find<QTabWidget>("PageControl1");
    pages->setCurrentIndex(page);

    const Tree tree = read(reader.form.get());
    const Item *item = tree.named(objectName);
    QVERIFY2(item, qPrintable(objectName));
    QCOMPARE(item->controlType, controlType);
    QCOMPARE(item->name, name);
    if (description.isEmpty())
        QVERIFY2(item->description.isEmpty() || name.contains(item->description),
                 qPrintable(describe(item)));
    else
        QCOMPARE(item->description, description);
    for (const char *other : {"DBGrid1", "Edit1", "Label5"}) {
        if (other != objectName && pages->currentWidget()->findChild<QWidget *>(other) == nullptr)
            QVERIFY2(!tree.named(other), other);
    }
    QCOMPARE(tree.names(TabItemControl), QStringList({"Lexikon", "Keresés", "Bemutatkozás"}));
}

// At start, after a search and after a reset the keyboard is on the list's current title, and
// the number found is the announcer's; a row is its title alone, with no heading or indicator.
void TestUiaTree::theListHasTheKeyboardWithItsTitleAndTheNumberFoundIsSaid()
{
    const ShippedSearch search = shippedSearch("a word in several poems");
    Reader reader;
    reader.start();
    QApplication::setActiveWindow(reader.form.get());
    QTRY_VERIFY(reader.find<QWidget>("DBGrid1")->hasFocus());

    Tree tree = read(reader.form.get());
    QCOMPARE(tree.first().controlType, int(WindowControl));
    QCOMPARE(tree.first().name, QString("Pelmaro összes költeménye:"));
    QCOMPARE(tree.focus().controlType, int(DataItemControl));
    QCOMPARE(tree.focus().name, shippedTitle(1));
    QVERIFY(tree.named("DBGrid1")->focused);
    QCOMPARE(tree.names(DataItemControl).size(), 22);
    for (const Item &item : tree)
        QVERIFY2(item.name != "Cím" && !item.name.contains(QChar(0x25B6)), qPrintable(item.name));
    QCOMPARE(tree.announced(), QString()); // nothing said yet: no announcer in the window

    reader.find<QLineEdit>("Edit1")->setText(search.phrase);
    reader.find<QPushButton>("BitBtn1")->click();
    tree = read(reader.form.get());
    QCOMPARE(tree.announced(), QString("%1 találat").arg(search.poems.size()));
    QCOMPARE(tree.named("Announcer")->controlType, int(CustomControl));
    QCOMPARE(tree.focus().name, search.titles().first());
    QCOMPARE(tree.names(DataItemControl), search.titles());

    reader.find<QPushButton>("BitBtn2")->click();
    tree = read(reader.form.get());
    QCOMPARE(tree.announced(), QString("22 találat"));
    QCOMPARE(tree.focus().name, shippedTitle(1));
}

// The poem window is named by its poem; each step is the announcer's; where a button gives out,
// the keyboard is in the poem's text.
void TestUiaTree::thePoemWindowIsNamedByItsPoemAndSaysEachStep()
{
    Reader reader;
    reader.start();
    auto *grid = reader.find<QTableView>("DBGrid1");
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QList<Tree> seen;
    whenModal(reader.detail, [&] {
        QApplication::setActiveWindow(reader.detail);
        seen << read(reader.detail);
        for (const char *name : {"DBNavigator1Next", "DBNavigator1First"}) {
            auto *button = reader.inDetail<QToolButton>(name);
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Space);
            seen << read(reader.detail);
        }
    });
    QTest::keyClick(grid, Qt::Key_Return);

    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0].first().name, " Találat: " + shippedTitle(2));
    const QStringList navigator = {"DBNavigator1First", "DBNavigator1Prior", "DBNavigator1Next",
                                   "DBNavigator1Last"};
    QVERIFY(seen[0].keyboardIn("Memo1", navigator));
    QStringList buttons;
    for (const char *which : {"First", "Prior", "Next", "Last"})
        buttons << seen[0].named(QString("DBNavigator1") + which)->name;
    QCOMPARE(buttons, QStringList({"Első rekord", "Előző rekord", "Következő rekord",
                                   "Utolsó rekord"}));

    QCOMPARE(seen[1].first().name, " Találat: " + shippedTitle(3));
    QCOMPARE(seen[1].announced(), shippedTitle(3) + ", 3 / 22");
    QCOMPARE(seen[1].focus().name, QString("Következő rekord"));

    QCOMPARE(seen[2].first().name, " Találat: " + shippedTitle(1));
    QCOMPARE(seen[2].announced(), shippedTitle(1) + ", 1 / 22, első vers");
    QVERIFY(seen[2].keyboardIn("Memo1", navigator));
}

void TestUiaTree::anOpenedLinkIsSaid()
{
    Reader reader;
    reader.start();
    reader.find<QAction>("Bemutatkozs1")->trigger();
    QAccessible::queryAccessibleInterface(reader.find<QLabel>("Label6"))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
    const Tree tree = read(reader.form.get());
    QCOMPARE(tree.announced(), QString("Megnyitás: http://egy.example/"));
    QCOMPARE(tree.focus().objectName, QString("Label5")); // the keyboard stays where it was
}

int main(int argc, char **argv)
{
    // Before Qt's OleInitialize, which then fails (Qt warns) and leaves the thread here.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    QApplication app(argc, argv);
    TestUiaTree test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uiatree.moc"
