// The search page's two commands, run through their buttons on the shipped collection.

#include "EditMenu.h"
#include "PhraseLimit.h"
#include "TestSupport.h"
#include "store/Sqlite.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QSignalSpy>
#include <QTest>

#include <optional>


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
    void everyWayInStopsAtTheLimit_data();
    void everyWayInStopsAtTheLimit();
    void theLimitHoldsWithQtsOwnInterface_data();
    void theLimitHoldsWithQtsOwnInterface();
    void theBoxMenuIsQtsMenu_data();
    void theBoxMenuIsQtsMenu();
    void undoAndRedoStayWithinTheLimit_data();
    void undoAndRedoStayWithinTheLimit();
    void theMiddleButtonWeighsTheSelection_data();
    void theMiddleButtonWeighsTheSelection();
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

namespace {

// Every way a text enters the phrase box.
enum class Way {
    Typing,
    CtrlV,
    ShiftInsert,
    ContextMenu,
    MiddleButton,
    Drop,
    InputMethod,
    ScreenReaderInsert,
    ScreenReaderValue,
};

// Puts `text` into `box` the way `way` does, as the user or their screen reader would.
void enter(Way way, QLineEdit *box, const QString &text)
{
    switch (way) {
    case Way::Typing:
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
        return;
    case Way::CtrlV:
    case Way::ShiftInsert:
    case Way::ContextMenu:
        QGuiApplication::clipboard()->setText(text);
        break;
    case Way::MiddleButton:
        QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
        break;
    default:
        break;
    }
    switch (way) {
    case Way::CtrlV:
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        break;
    case Way::ShiftInsert:
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Way::ContextMenu: {
        // The box's own menu, as a right click opens it, and its paste command (the one that
        // shows the paste keys, in any language).
        const QPoint at = box->rect().center();
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
        QApplication::sendEvent(box, &request);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        const QString keys = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        QAction *paste = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text().endsWith(keys))
                paste = action;
        }
        QVERIFY(paste && paste->isEnabled());
        paste->trigger();
        menu->close();
        break;
    }
    case Way::MiddleButton:
        QTest::mouseClick(box, Qt::MiddleButton, {}, box->rect().center());
        break;
    case Way::Drop: {
        QMimeData data;
        data.setText(text);
        // At the end of the box, where the drop falls; entered first, as a drag does.
        const QPoint end(box->width() - 2, box->height() / 2);
        QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
        break;
    }
    case Way::InputMethod: {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(box, &commit);
        break;
    }
    case Way::ScreenReaderInsert:
        QAccessible::queryAccessibleInterface(box)->editableTextInterface()->insertText(
                int(box->text().size()), text);
        break;
    case Way::ScreenReaderValue:
        QAccessible::queryAccessibleInterface(box)->setText(QAccessible::Value, text);
        break;
    case Way::Typing:
        break;
    }
}

} // namespace

void TestSearch::everyWayInStopsAtTheLimit_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("beyond");
    const struct
    {
        const char *name;
        Way way;
    } ways[] = {
        {"typing", Way::Typing},
        {"Ctrl+V", Way::CtrlV},
        {"Shift+Insert", Way::ShiftInsert},
        {"the context menu's paste", Way::ContextMenu},
        {"the middle button", Way::MiddleButton},
        {"a drop", Way::Drop},
        {"an input method's commit", Way::InputMethod},
        {"a screen reader's insert", Way::ScreenReaderInsert},
        {"a screen reader's new value", Way::ScreenReaderValue},
    };
    for (const auto &[name, way] : ways) {
        QTest::addRow("%s, at the limit", name) << int(way) << 0;
        QTest::addRow("%s, one past it", name) << int(way) << 1;
    }
}

// Whichever way it comes, a text that makes the phrase a million characters long goes in whole;
// one character more is refused whole, with a message, and the box stays as it was. A text
// from the clipboard or a drag never reaches the box then, so a screen reader is not told of
// it. A paste, an input method and typing replace the selection; a drop, the middle button and
// a screen reader's insert go in beside it; a screen reader's new value replaces everything.
void TestSearch::everyWayInStopsAtTheLimit()
{
    QFETCH(int, way);
    QFETCH(int, beyond);
    const auto how = Way(way);
    if (how == Way::MiddleButton && !QGuiApplication::clipboard()->supportsSelection())
        QSKIP("no selection to paste on this platform; the end-to-end suite pastes it on X11");
    Reader reader;
    reader.start();
    SearchPage page(reader);
    reader.find<QAction>("Keress1")->trigger();
    QLineEdit *box = page.edit;
    box->setFocus();

    // Typing adds one character to a box one short of the limit, or already at it; every other
    // way adds as many as it takes to "xyz" with "z" selected.
    const bool typing = how == Way::Typing;
    const QString start = typing ? QString(1'000'000 - 1 + beyond, 'x') : QString("xyz");
    box->setText(start);
    if (!typing)
        box->setSelection(2, 1);
    const QString selected = box->selectedText();
    qsizetype kept = start.size();
    if (how == Way::CtrlV || how == Way::ShiftInsert || how == Way::ContextMenu
        || how == Way::InputMethod)
        kept -= selected.size();
    else if (how == Way::ScreenReaderValue)
        kept = 0;
    const QString text = typing ? QString("é") : QString(1'000'000 + beyond - kept, '_');
    QSignalSpy reached(box, &QLineEdit::inputRejected);

    enter(how, box, text);
    QCoreApplication::processEvents(); // the refusal is told once the event is over

    if (beyond == 0) {
        QCOMPARE(box->text().size(), 1'000'000);
        QCOMPARE(reader.shell.informed, QStringList());
    } else {
        QCOMPARE(box->text(), start);
        QCOMPARE(reader.shell.informed, QStringList{PhraseLimit::refusal()});
        const bool weighedBefore = how == Way::CtrlV || how == Way::ShiftInsert
                || how == Way::ContextMenu || how == Way::MiddleButton || how == Way::Drop;
        if (weighedBefore)
            QCOMPARE(reached.size(), 0);
        // A drag moves the caret as it passes; a refused paste leaves the selection alone.
        if (weighedBefore && how != Way::Drop)
            QCOMPARE(box->selectedText(), selected);
    }
}

void TestSearch::theLimitHoldsWithQtsOwnInterface_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("beyond");
    for (const char *how : {"insert", "replace", "set the value"}) {
        QTest::addRow("%s, at the limit", how) << QString(how) << 0;
        QTest::addRow("%s, one past it", how) << QString(how) << 1;
    }
}

// Where the box has Qt's own accessible interface, as with a Qt whose way of making it the
// program does not know, a screen reader's text is set on the box past its validator: the limit
// still holds, and what goes past it is refused whole, with the message where the box hears of
// it.
void TestSearch::theLimitHoldsWithQtsOwnInterface()
{
    QFETCH(QString, how);
    QFETCH(int, beyond);
    QLineEdit box;
    PhraseLimit limit(&box);
    QSignalSpy refused(&limit, &PhraseLimit::refused);
    box.setText("xyz");
    QAccessibleInterface *own = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(own && own->editableTextInterface());
    const qsizetype wanted = PhraseLimit::MaxLength + beyond;
    if (how == "insert")
        own->editableTextInterface()->insertText(1, QString(wanted - 3, '_'));
    else if (how == "replace")
        own->editableTextInterface()->replaceText(1, 2, QString(wanted - 2, '_'));
    else
        own->setText(QAccessible::Value, QString(wanted, '_'));
    QCoreApplication::processEvents(); // the refusal is told once the event is over

    QCOMPARE(box.text().size(), beyond ? 3 : PhraseLimit::MaxLength);
    if (beyond)
        QCOMPARE(box.text(), QString("xyz"));
    // Qt's own interface weighs a new value with the box's validator itself and drops one that
    // is refused, telling the box nothing: the box keeps its text, and nobody hears of it. The
    // program's own interface hands it to the box, which tells (everyWayInStopsAtTheLimit).
    QCOMPARE(refused.size(), how == "set the value" ? 0 : beyond);
}

void TestSearch::theBoxMenuIsQtsMenu_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectFrom"); // -1: nothing selected
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("edited"); // so that there is a step to undo
    QTest::newRow("an empty box, nothing to paste") << "" << -1 << 0 << "" << false;
    QTest::newRow("an empty box, a text to paste") << "" << -1 << 0 << "szél" << false;
    QTest::newRow("a phrase, nothing selected") << "őszi szél" << -1 << 0 << "x" << true;
    QTest::newRow("a phrase, part of it selected") << "őszi szél" << 2 << 3 << "" << true;
    QTest::newRow("a phrase, all of it selected") << "őszi szél" << 0 << 9 << "x" << false;
}

// The phrase box's menu is the program's own, and says and offers what Qt's own menu for that
// box would, in the same order.
void TestSearch::theBoxMenuIsQtsMenu()
{
    QFETCH(QString, text);
    QFETCH(int, selectFrom);
    QFETCH(int, selected);
    QFETCH(QString, clipboard);
    QFETCH(bool, edited);
    QGuiApplication::clipboard()->setText(clipboard);
    QLineEdit box;
    if (edited) {
        box.setFocus();
        box.insert(text);
    } else {
        box.setText(text);
    }
    if (selectFrom >= 0)
        box.setSelection(selectFrom, selected);

    const auto shown = [](QMenu *menu) {
        QStringList items;
        for (const QAction *action : menu->actions()) {
            items << (action->isSeparator()
                              ? QString("---")
                              : QString("%1 %2 %3").arg(action->text(),
                                                        action->isEnabled() ? "on" : "off",
                                                        action->icon().isNull() ? "" : "icon"));
        }
        delete menu;
        return items;
    };
    int pasted = 0;
    QMenu *ours = createEditMenu(&box, [&pasted] { ++pasted; });
    const QList<QAction *> actions = ours->actions();
    const auto paste = std::find_if(actions.begin(), actions.end(), [](const QAction *action) {
        return action->text().endsWith(
                QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText));
    });
    QVERIFY(paste != actions.end());
    const QString before = box.text();
    if ((*paste)->isEnabled())
        (*paste)->trigger();
    QCOMPARE(pasted, (*paste)->isEnabled() ? 1 : 0);
    QCOMPARE(box.text(), before); // the paste is the caller's, never the box's own
    QCOMPARE(shown(ours), shown(box.createStandardContextMenu()));
}

void TestSearch::undoAndRedoStayWithinTheLimit_data()
{
    QTest::addColumn<int>("beyond");
    QTest::newRow("after an input at the limit") << 0;
    QTest::newRow("after an input one past it") << 1;
}

// Undo and redo step through what the box has held: a refused input leaves no step behind.
void TestSearch::undoAndRedoStayWithinTheLimit()
{
    QFETCH(int, beyond);
    Reader reader;
    reader.start();
    SearchPage page(reader);
    reader.find<QAction>("Keress1")->trigger();
    QLineEdit *box = page.edit;
    box->setFocus();
    box->setText("xyz");
    const QString longest = "xyz" + QString(1'000'000 - 3, '_');
    enter(Way::InputMethod, box, QString(1'000'000 - 3 + beyond, '_'));
    QCoreApplication::processEvents();
    QCOMPARE(box->text(), beyond ? QString("xyz") : longest);

    QTest::keySequence(box, QKeySequence::Undo);
    QCOMPARE(box->text(), QString("xyz"));
    QTest::keySequence(box, QKeySequence::Redo);
    QCOMPARE(box->text(), beyond ? QString("xyz") : longest);
    QCOMPARE(reader.shell.informed,
             beyond ? QStringList{PhraseLimit::refusal()} : QStringList());
}

void TestSearch::theMiddleButtonWeighsTheSelection_data()
{
    QTest::addColumn<int>("selection"); // its length; -1: the system has no selection
    QTest::addColumn<int>("clipboard");
    QTest::addColumn<bool>("refused");
    // Beside "xyz", a million characters take 999,997.
    QTest::newRow("a selection too long, a short clipboard") << 999'998 << 1 << true;
    QTest::newRow("a short selection, a clipboard too long") << 1 << 999'998 << false;
    QTest::newRow("a selection that fits exactly") << 999'997 << 999'998 << false;
    QTest::newRow("no selection on this system") << -1 << 999'998 << false;
}

// On X11 the middle button pastes the selection, not the clipboard: that is what is weighed. The
// headless platform has no selection, so the box is given the texts a paste would take.
void TestSearch::theMiddleButtonWeighsTheSelection()
{
    QFETCH(int, selection);
    QFETCH(int, clipboard);
    QFETCH(bool, refused);
    QLineEdit box;
    PhraseLimit::PasteTexts pasted;
    pasted.clipboard = [clipboard] { return QString(clipboard, 'c'); };
    pasted.selection = [selection]() -> std::optional<QString> {
        if (selection < 0)
            return std::nullopt;
        return QString(selection, 's');
    };
    const PhraseLimit limit(&box, pasted);
    QSignalSpy told(&limit, &PhraseLimit::refused);
    box.setText("xyz");

    QTest::mouseClick(&box, Qt::MiddleButton, {}, box.rect().center());
    QCoreApplication::processEvents();

    QCOMPARE(told.size(), refused ? 1 : 0);
    QCOMPARE(box.text(), QString("xyz"));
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
