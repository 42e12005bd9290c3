// The about page: the maker's card from the build's settings, and links handed to the desktop.

#include "HintTracker.h"
#include "ClickableLabel.h"
#include "TestSupport.h"

#include <QApplication>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

class TestAboutPage : public QObject
{
    Q_OBJECT

private slots:
    void cardShowsTheMakersData();
    void linksHandTheirAddressOnce_data();
    void linksHandTheirAddressOnce();
    void builtSettingsAreWellFormed();
    void reachedByTabAndMenuWithoutTouchingTheList();
    void unansweredAddressShowsNothing();
    void linksOpenFromTheKeyboard();
    void focusFrameOnlyWhenTheKeyboardBroughtTheLink_data();
    void focusFrameOnlyWhenTheKeyboardBroughtTheLink();
};

void TestAboutPage::cardShowsTheMakersData()
{
    Reader reader;
    const QList<QPair<QString, QString>> texts = {
        {"Label1", "Pelmaro összes költeménye"},
        {"Label2", "Készítette: Kiss Anna."},
        {"Label3", "9999 Próbafalva, Teszt utca 2."},
        {"Label4", "Tel.: +36 99 999 9999."},
        {"Label5", "E-mail: kiss.anna@pelda.example"},
        {"Label6", "http://egy.example/"},
        {"Label7", "http://ketto.example/"},
        {"Label8", "https://harom.example/"},
        {"Label9", "Android alkalmazások - Google Play "},
        {"Label13", "Programot írok bárkinek."}};
    for (const auto &[name, text] : texts) {
        const QLabel *label = reader.find<QLabel>(name);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->geometry().left(), 12);
        QCOMPARE(label->size(), QSize(646, 39));
        QVERIFY(label->alignment() & Qt::AlignHCenter);
    }
}

void TestAboutPage::linksHandTheirAddressOnce_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("address");

    QTest::newRow("e-mail") << "Label5" << "mailto:kiss.anna@pelda.example";
    QTest::newRow("first web address") << "Label6" << "http://egy.example/";
    QTest::newRow("second web address") << "Label7" << "http://ketto.example/";
    QTest::newRow("third web address") << "Label8" << "https://harom.example/";
    QTest::newRow("Google Play")
            << "Label9" << "https://play.google.com/store/apps/developer?id=Kiss+Anna+%C3%81gnes";
}

void TestAboutPage::linksHandTheirAddressOnce()
{
    QFETCH(QString, label);
    QFETCH(QString, address);

    Reader reader;
    reader.start();
    reader.find<QTabWidget>("PageControl1")->setCurrentIndex(2);
    auto *link = reader.find<ClickableLabel>(label);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!link->toolTip().isEmpty());
    QCOMPARE(HintTracker::hintOf(link), link->toolTip());

    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(reader.shell.opened.size(), 1);
    QCOMPARE(reader.shell.opened[0].toEncoded(), address.toUtf8());
    // A web label shows exactly what it opens.
    if (address.startsWith("http") && label != "Label9")
        QCOMPARE(link->text(), address);

    // A press that ends outside the label is no click.
    QTest::mousePress(link, Qt::LeftButton);
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(-5, -5));
    QTest::mouseClick(link, Qt::RightButton);
    QCOMPARE(reader.shell.opened.size(), 1);
    QVERIFY(reader.shell.errors.isEmpty() && reader.shell.informed.isEmpty());
}

void TestAboutPage::builtSettingsAreWellFormed()
{
    // Whatever the build was given, the page shows what the links open.
    const Product built = Product::built();
    QCOMPARE(built.dataImage, QString(":/RESOURCE_1"));
    for (const QString &web : built.webAddresses) {
        const QUrl url(web, QUrl::StrictMode);
        QVERIFY2(url.isValid() && url.path() == "/" && web.endsWith('/'), qPrintable(web));
        QVERIFY(url.scheme() == "http" || url.scheme() == "https");
    }
    QCOMPARE(built.mailAddress().scheme(), QString("mailto"));
    QCOMPARE(built.mailAddress().path(), built.email);
    QVERIFY(built.googlePlayPage().isValid());

    FakeShell shell;
    Run run(shell);
    TForm1 form(run, shell); // the built settings, without starting up
    QCOMPARE(form.findChild<QLabel *>("Label2")->text(), "Készítette: " + built.makerName + ".");
    QCOMPARE(form.findChild<QLabel *>("Label6")->text(), built.webAddresses[0]);
    QTest::mouseClick(form.findChild<QLabel *>("Label9"), Qt::LeftButton);
    QCOMPARE(shell.opened, QList<QUrl>{built.googlePlayPage()});
}

void TestAboutPage::reachedByTabAndMenuWithoutTouchingTheList()
{
    Reader reader;
    reader.start();
    auto *pages = reader.find<QTabWidget>("PageControl1");
    auto *grid = reader.find<QTableView>("DBGrid1");
    grid->setCurrentIndex(grid->model()->index(5, 0));

    reader.find<QAction>("Bemutatkozs1")->trigger();
    QCOMPARE(pages->currentWidget()->objectName(), QString("TabSheet3"));
    pages->setCurrentIndex(0);
    pages->setCurrentIndex(2);
    for (const char *name : {"Label5", "Label6", "Label7", "Label8", "Label9"})
        QTest::mouseClick(reader.find<QLabel>(name), Qt::LeftButton);

    QCOMPARE(reader.shell.opened.size(), 5);
    QCOMPARE(grid->model()->rowCount(), 22);
    QCOMPARE(grid->currentIndex().row(), 5);
    QCOMPARE(reader.find<QLabel>("Label12")->text(), QString("22"));
}

// No program may take the address: that is the desktop's business. The address reaches the
// desktop, and the program itself shows nothing.
void TestAboutPage::unansweredAddressShowsNothing()
{
    Reader reader;
    reader.start();
    reader.find<QAction>("Bemutatkozs1")->trigger();
    QTest::mouseClick(reader.find<QLabel>("Label5"), Qt::LeftButton);
    QCOMPARE(reader.shell.opened, QList<QUrl>{QUrl("mailto:kiss.anna@pelda.example")});
    QVERIFY(reader.shell.informed.isEmpty() && reader.shell.errors.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

// Tab goes from link to link; Return, Enter (also the keypad's) and Space open the focused one
// through the same handler as a click.
void TestAboutPage::linksOpenFromTheKeyboard()
{
    Reader reader;
    reader.start();
    QApplication::setActiveWindow(reader.form.get());
    reader.find<QAction>("Bemutatkozs1")->trigger(); // the keyboard is on the first link
    QCOMPARE(reader.form->focusWidget()->objectName(), QString("Label5"));

    const QList<std::tuple<int, Qt::KeyboardModifiers, QString>> steps = {
        {Qt::Key_Return, Qt::NoModifier, "mailto:kiss.anna@pelda.example"},
        {Qt::Key_Tab, Qt::NoModifier, ""},
        {Qt::Key_Space, Qt::NoModifier, "http://egy.example/"},
        {Qt::Key_Tab, Qt::NoModifier, ""},
        {Qt::Key_Enter, Qt::NoModifier, "http://ketto.example/"},
        {Qt::Key_Tab, Qt::NoModifier, ""},
        {Qt::Key_Enter, Qt::KeypadModifier, "https://harom.example/"},
    };
    QList<QUrl> expected;
    for (const auto &[key, modifiers, address] : steps) {
        QTest::keyClick(reader.form->focusWidget(), Qt::Key(key), modifiers);
        if (!address.isEmpty())
            expected << QUrl(address);
        QCOMPARE(reader.shell.opened, expected);
    }
    QCOMPARE(reader.form->focusWidget()->objectName(), QString("Label8"));
}

void TestAboutPage::focusFrameOnlyWhenTheKeyboardBroughtTheLink_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("from"); // the control that has the keyboard before
    QTest::addColumn<bool>("frame");
    QTest::newRow("the menu with the pointer, from the list") << "menu click" << "DBGrid1" << false;
    QTest::newRow("the menu with keys, from the list") << "menu keys" << "DBGrid1" << true;
    QTest::newRow("the page's tab clicked, from the list") << "tab click" << "DBGrid1" << false;
    QTest::newRow("the page's tab clicked, from the phrase box")
            << "tab click" << "Edit1" << false;
    QTest::newRow("Ctrl+Tab from the search button") << "ctrl+tab" << "BitBtn2" << true;
    QTest::newRow("Shift+Tab from the next link") << "backtab" << "Label6" << true;
}

// A frame around "E-mail: ..." tells a keyboard user where the keyboard is; a pointer user, who
// did not ask for the keyboard there, sees the page as it always looks.
void TestAboutPage::focusFrameOnlyWhenTheKeyboardBroughtTheLink()
{
    QFETCH(QString, how);
    QFETCH(QString, from);
    QFETCH(bool, frame);
    Reader reader;
    reader.start();
    QApplication::setActiveWindow(reader.form.get());
    auto *pages = reader.find<QTabWidget>("PageControl1");
    auto *link = reader.find<QLabel>("Label5");
    pages->setCurrentIndex(2);
    const QImage plain = link->grab().toImage();

    QWidget *start = reader.find<QWidget>(from);
    pages->setCurrentWidget(start->parentWidget());
    start->setFocus();
    QTRY_VERIFY(start->hasFocus());
    auto *menu = reader.find<QMenu>("Lehetsgek1");
    auto *item = reader.find<QAction>("Bemutatkozs1");
    if (how.startsWith("menu")) {
        menu->popup(reader.form->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        if (how == "menu keys") {
            menu->setActiveAction(item);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            // As a hand does: over to the item first. Qt 6.8's menu takes no click before the
            // pointer has moved since the menu opened (more than a few motions, or a drag's
            // distance from where the pointer was then).
            const QPoint onItem = menu->actionGeometry(item).center();
            for (int step = 8; step >= 0; --step)
                QTest::mouseMove(menu, onItem + QPoint(step, 0));
            QTest::mouseClick(menu, Qt::LeftButton, {}, onItem);
        }
    } else if (how == "tab click") {
        QTabBar *tabs = pages->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    } else if (how == "ctrl+tab") {
        QTest::keyClick(start, Qt::Key_Tab, Qt::ControlModifier);
    } else {
        QTest::keyClick(start, Qt::Key_Backtab, Qt::ShiftModifier);
    }
    QTRY_COMPARE(pages->currentIndex(), 2);
    QTRY_COMPARE(reader.form->focusWidget(), link);
    QCOMPARE(link->grab().toImage() != plain, frame);
}

QTEST_MAIN(TestAboutPage)
#include "tst_aboutpage.moc"
