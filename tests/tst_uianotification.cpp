// What a screen reader on Windows is told of the number found, each step of the poem window and
// an opened link: a UI Automation notification with the program's own words, raised on the
// element of the window where it happened. Wine has no UiaRaiseNotificationEvent and delivers no
// UI Automation event to a client, so the raise is recorded here in its place.

#include "Accessibility.h"
#include "Accessibility_win.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

constexpr PROPERTYID nativeWindowHandle = 30020; // UIA_NativeWindowHandlePropertyId

struct Raised
{
    HWND window; // the element's, as its provider tells it
    int kind;
    int processing;
    QString text;
    QString activity;
};
QList<Raised> raised;

QString fromBstr(BSTR text)
{
    return text ? QString::fromWCharArray(text, int(SysStringLen(text))) : QString();
}

HRESULT WINAPI record(IRawElementProviderSimple *provider, int kind, int processing, BSTR text,
                      BSTR activity)
{
    VARIANT handle;
    VariantInit(&handle);
    if (provider)
        provider->GetPropertyValue(nativeWindowHandle, &handle);
    const HWND window = V_VT(&handle) == VT_I4 ? HWND(LONG_PTR(V_I4(&handle))) : nullptr;
    VariantClear(&handle);
    raised.append({window, kind, processing, fromBstr(text), fromBstr(activity)});
    return S_OK;
}

HWND handleOf(const QWidget *window)
{
    return HWND(window->internalWinId());
}

} // namespace

class TestUiaNotification : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void searchAndResetRaiseTheNumberFound_data();
    void searchAndResetRaiseTheNumberFound();
    void eachStepIsRaisedOnThePoemWindow();
    void anOpenedLinkIsRaised();
    void withoutTheSystemsNotificationTheAnnouncerAloneSpeaks();
};

void TestUiaNotification::init()
{
    raised.clear();
    uia::setRaiseNotification(record);
}

void TestUiaNotification::cleanup()
{
    uia::setRaiseNotification(uia::systemRaiseNotification());
}

void TestUiaNotification::searchAndResetRaiseTheNumberFound_data()
{
    QTest::addColumn<QString>("tag"); // a search of tests/data/hits.tsv
    QTest::addColumn<QString>("said");
    QTest::newRow("several") << "a word in several poems" << "";
    QTest::newRow("none") << "no hits" << "Nincs találat";
}

// Each search and reset raises one notification on the main window, with the words Orca reads
// on Linux, as an action completed whose newest notification stands for the older ones.
void TestUiaNotification::searchAndResetRaiseTheNumberFound()
{
    QFETCH(QString, tag);
    QFETCH(QString, said);
    const ShippedSearch search = shippedSearch(tag);
    Reader reader;
    reader.start();
    QApplication::setActiveWindow(reader.form.get());
    QVERIFY(raised.isEmpty()); // nothing at start

    reader.find<QLineEdit>("Edit1")->setText(search.phrase);
    reader.find<QPushButton>("BitBtn1")->click();
    reader.find<QPushButton>("BitBtn2")->click();

    QCOMPARE(raised.size(), 2);
    const QString found = said.isEmpty()
            ? QStringLiteral("%1 találat").arg(search.poems.size())
            : said;
    QCOMPARE(raised[0].text, found);
    QCOMPARE(raised[1].text, QString("22 találat"));
    for (const Raised &one : raised) {
        QCOMPARE(one.window, handleOf(reader.form.get()));
        QVERIFY(one.window);
        QCOMPARE(one.kind, int(uia::NotificationKindActionCompleted));
        QCOMPARE(one.processing, int(uia::NotificationProcessingMostRecent));
        QCOMPARE(one.activity, QString("Pelmaro.Announcement"));
    }
}

// A step is raised on the poem window, not the main one; also a step that changes nothing,
// at an end, is told again.
void TestUiaNotification::eachStepIsRaisedOnThePoemWindow()
{
    Reader reader;
    reader.start();
    HWND detailWindow = nullptr;
    whenModal(reader.detail, [&] {
        QApplication::setActiveWindow(reader.detail);
        detailWindow = handleOf(reader.detail);
        for (const char *name : {"DBNavigator1Next", "DBNavigator1Prior", "DBNavigator1Prior",
                                 "DBNavigator1Last"}) {
            auto *button = reader.inDetail<QToolButton>(name);
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Space);
        }
    });
    QTest::keyClick(reader.find<QWidget>("DBGrid1"), Qt::Key_Return);

    QStringList texts;
    for (const Raised &one : raised) {
        texts << one.text;
        QCOMPARE(one.window, detailWindow);
    }
    QVERIFY(detailWindow && detailWindow != handleOf(reader.form.get()));
    const QString first = shippedTitle(1) + ", 1 / 22, első vers";
    QCOMPARE(texts, QStringList({shippedTitle(2) + ", 2 / 22", first, first,
                                 shippedTitle(22) + ", 22 / 22, utolsó vers"}));
}

void TestUiaNotification::anOpenedLinkIsRaised()
{
    Reader reader;
    reader.start();
    reader.find<QAction>("Bemutatkozs1")->trigger();
    QAccessible::queryAccessibleInterface(reader.find<QLabel>("Label6"))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(reader.shell.opened, QList<QUrl>{QUrl("http://egy.example/")});
    QCOMPARE(raised.size(), 1);
    QCOMPARE(raised[0].text, QString("Megnyitás: http://egy.example/"));
    QCOMPARE(raised[0].window, handleOf(reader.form.get()));
}

// Where the system has no notification (Windows before 10 1709, Wine 8) nothing is raised, and
// the announcer still shows its words, which a screen reader finds in the window.
void TestUiaNotification::withoutTheSystemsNotificationTheAnnouncerAloneSpeaks()
{
    if (!uia::systemRaiseNotification())
        qInfo("This system has no UiaRaiseNotificationEvent%s.",
              runningUnderWine() ? " (Wine)" : "");
    uia::setRaiseNotification(nullptr);
    Reader reader;
    reader.start();
    reader.find<QPushButton>("BitBtn2")->click();
    QVERIFY(raised.isEmpty());
    auto *announcer = reader.form->findChild<Announcer *>();
    QVERIFY(announcer->isVisible());
    QCOMPARE(QAccessible::queryAccessibleInterface(announcer)->text(QAccessible::Name),
             QString("22 találat"));
}

QTEST_MAIN(TestUiaNotification)
#include "tst_uianotification.moc"
