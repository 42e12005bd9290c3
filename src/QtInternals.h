#pragma once

#include <QSize>
#include <QString>
#include <QtGlobal>
#include <qnamespace.h>

class QAccessibleInterface;
class QHeaderView;
class QLineEdit;
class QObject;
class QStyleOptionFocusRect;
class QTableView;
class QWidget;

// Where the program relies on how Qt works inside rather than on what it promises, all in one
// place, each checked on Qt 6.4 and 6.8 (Debian 12 and 13). A part that finds Qt's inside
// changed says so on standard error where it happens, and does without: nothing a reader relies
// on rests on these alone. The AT-SPI part is Linux's (QtInternals_linux.cpp); on Windows it does
// nothing (QtInternals_win.cpp).
namespace QtInternals {

// Whether `message`, one of Qt's warnings, says that a thread Qt needs could not be started:
// Qt only warns, goes on, and then waits for that thread for ever. Qt's own English words.
bool saysThreadNotStarted(const QString &message);

// Whether `message`, one of Qt's warnings, says that the connection to the display is lost: Qt
// calls exit() right after it. Qt's own English words, of its X11 platform.
bool saysDisplayLost(const QString &message);

// Sends a screen reader the state "visible" of `widget` as it now is, as Qt's AT-SPI bridge
// sends "showing": on the bridge's own connection to the accessibility bus (by its name,
// "a11y"), for the object path it gives the widget's interface. When that connection is not
// there while accessibility is on, says so once on standard error: Qt has changed.
void reportVisible(QWidget *widget);


// For the stack that holds a tab widget's pages, an interface that is a plain container
// (QAccessible::Client); null for any other object. Qt 6.4 keeps a QTabWidget's pages in a
// QStackedWidget that is its direct child, and makes a QStackedWidget's interface a "layered
// pane", which a screen reader names before every control of a page.
QAccessibleInterface *plainPageStack(QObject *object);

// A role for header text that only the program's own header draws (see withHeaderText()): Qt 6.4
// gives a screen reader a table's header text from Qt::AccessibleTextRole or Qt::DisplayRole
// alone (QAccessibleTableHeaderCell, and the table's row and column descriptions), so text under
// this role is seen and never read.
constexpr int UnreadHeaderRole = Qt::UserRole;

// Sets `header`, made to take the place of one of a QTableView's own headers, up as Qt 6.4's
// QTableView sets up the headers it makes itself: sections that take clicks and are highlighted
// with the current cell.
void setUpAsTableHeader(QHeaderView *header);

// What Qt 6.4's measure of a section of `header` (QHeaderView::sectionSizeFromContents()), which
// gave `measured` for no text in the display role, gives with `text` there: the style's size of a
// header section (QStyle::CT_HeaderSection), the text in the header's font made bold.
QSize withHeaderText(const QHeaderView *header, QSize measured, const QString &text);

// Tells a screen reader that the current cell of `view` has the focus. Qt 6.4 does so only when
// the current cell changes while the view has the focus (QTableView::currentChanged()), not when
// the view takes the focus, where the reader hears only the view's name. Nothing while no screen
// reader listens, or the view has no focus or no current cell.
void reportCurrentCell(QTableView *view);

// Marks `frame`, a focus frame the keyboard brought, so that Qt 6.4's styles draw it: Fusion
// draws QStyle::PE_FrameFocusRect only with QStyle::State_KeyboardFocusChange, which Qt sets on a
// window after Tab or Shift+Tab, not when a menu's keys or a shortcut moved the focus.
void markKeyboardFocus(QStyleOptionFocusRect *frame);

// Whether the running Qt hands QIconEngine::scaledPixmap() the size asked of QIcon::pixmap() in
// device-independent pixels, with the screen's scale beside it (Qt 6.8), rather than in the
// screen's pixels (Qt 6.4, where QIcon::pixmap() asks the engine's pixmap() for the size times
// the scale). Probed once, with an engine of its own; checked on Qt 6.4 and 6.8. Where neither
// is seen, the size is taken as the screen's pixels: a picture then is never blown up, only
// drawn for a smaller size and shown at it.
bool iconSizeIsDeviceIndependent();

} // namespace QtInternals
