#pragma once

#include <QString>
#include <QtGlobal>

class QAccessibleInterface;
class QAction;
class QLineEdit;
class QMenu;
class QWidget;

// Where the program relies on how Qt works inside rather than on what it promises, all in one
// place: each was written for Qt 6.4 and may need another look with another Qt. warnIfQtDiffers()
// says so at start, and a part that finds Qt's inside changed says so on standard error where it
// happens. The AT-SPI part is Linux's (QtInternals_linux.cpp); on Windows it does nothing
// (QtInternals_win.cpp).
namespace QtInternals {

constexpr int WrittenFor = QT_VERSION_CHECK(6, 4, 0);

// Says on standard error when the Qt the program runs with is not the one these were written
// for (another minor version).
void warnIfQtDiffers();

// Whether `message`, one of Qt's warnings, says that a thread Qt needs could not be started:
// Qt only warns, goes on, and then waits for that thread for ever. Qt's own English words.
bool saysThreadNotStarted(const QString &message);

// Sends a screen reader the state "visible" of `widget` as it now is, as Qt's AT-SPI bridge
// sends "showing": on the bridge's own connection to the accessibility bus (by its name,
// "a11y"), for the object path it gives the widget's interface. When that connection is not
// there while accessibility is on, says so once on standard error: Qt has changed.
void reportVisible(QWidget *widget);

// An interface for the phrase box `box` that reports its text as one run of attributes: Qt 6.4
// reports an empty run at every offset, and a screen reader that splits the line by those runs
// drops its last character. What a screen reader writes into the box goes in as the user's own
// input does (QLineEdit::insert()), so that the box's validator weighs it.
QAccessibleInterface *wholeLineInterface(QLineEdit *box);

// The paste command of `menu`, the standard context menu of `box`, taken from the box: no
// longer connected to it, for the caller to connect. Qt 6.4 gives the command no name to look
// for and connects it straight to QLineEdit::paste(), so it is found by that connection. Null,
// and a line on standard error, when no command of the menu is connected so: Qt has changed.
QAction *takePasteAction(QMenu *menu, QLineEdit *box);

} // namespace QtInternals
