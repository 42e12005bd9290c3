#include "QtInternals.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableView>
#include <QVersionNumber>

#include <cstdio>
#include <utility>

namespace QtInternals {

void warnIfQtDiffers()
{
    const QVersionNumber running = QLibraryInfo::version();
    const QVersionNumber writtenFor(QT_VERSION_MAJOR, (WrittenFor >> 8) & 0xff);
    if (running.normalized().segments().mid(0, 2) == writtenFor.segments())
        return;
    std::fprintf(stderr,
                 "Figyelmeztetés: a program a Qt %s változatához készült, most a %s változattal "
                 "fut; a képernyőolvasó egyes jelzései elmaradhatnak.\n",
                 qPrintable(writtenFor.toString()), qPrintable(running.toString()));
}

bool saysThreadNotStarted(const QString &message)
{
    // qthread_unix.cpp and qthread_win.cpp, Qt 6.4.
    return message.startsWith(QLatin1String("QThread::start: Thread creation error"))
            || message.startsWith(QLatin1String("QThread::start: Failed to create thread"));
}

bool saysDisplayLost(const QString &message)
{
    // qxcbconnection.cpp, QXcbConnection::processXcbEvents(), and qxcbconnection_basic.cpp,
    // qt_xlib_io_error_handler(), Qt 6.4: each warns, then ends the process with exit(1).
    return message.startsWith(QLatin1String("The X11 connection broke"));
}

QAction *takePasteAction(QMenu *menu, QLineEdit *box)
{
    // qlineedit.cpp, QLineEdit::createStandardContextMenu(), Qt 6.4: connected by the names of
    // the signal and the slot, so only those names undo it.
    for (QAction *action : menu->actions()) {
        if (QObject::disconnect(action, SIGNAL(triggered()), box, SLOT(paste())))
            return action;
    }
    static bool told = false;
    if (!std::exchange(told, true))
        std::fputs("Figyelmeztetés: a szövegmező helyi menüjének beillesztés parancsa nem "
                   "található; a hosszú szöveget a mező maga utasítja el.\n",
                   stderr);
    return nullptr;
}

QAccessibleInterface *plainPageStack(QObject *object)
{
    // qtabwidget.cpp, QTabWidgetPrivate::init(), Qt 6.4: the pages go into a QStackedWidget made
    // as the tab widget's child; qaccessiblewidgetfactory.cpp gives it a QAccessibleStackedWidget,
    // of the role LayeredPane.
    auto *stack = qobject_cast<QStackedWidget *>(object);
    if (!stack || !qobject_cast<QTabWidget *>(stack->parentWidget()))
        return nullptr;
    return new QAccessibleWidget(stack, QAccessible::Client);
}

void setUpAsTableHeader(QHeaderView *header)
{
    // qtableview.cpp, QTableViewPrivate::init(), Qt 6.4.
    header->setSectionsClickable(true);
    header->setHighlightSections(true);
}

QSize withHeaderText(const QHeaderView *header, QSize measured, const QString &text)
{
    // qheaderview.cpp, QHeaderView::sectionSizeFromContents(), Qt 6.4: the text's part of the
    // style's size, as the style measures it with and without the text.
    QStyleOptionHeader option;
    option.initFrom(header);
    option.orientation = header->orientation();
    QFont bold = header->font();
    bold.setBold(true);
    option.fontMetrics = QFontMetrics(bold);
    const QSize without =
            header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, {}, header);
    option.text = text;
    const QSize with =
            header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, {}, header);
    return measured + (with - without);
}

void reportCurrentCell(QTableView *view)
{
    // qtableview.cpp, QTableView::currentChanged(), Qt 6.4: the same event, its child the cell's
    // place among the table's children.
    const QModelIndex current = view->currentIndex();
    if (!QAccessible::isActive() || !view->hasFocus() || !current.isValid())
        return;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(view);
    QAccessibleInterface *cell = table && table->tableInterface()
            ? table->tableInterface()->cellAt(current.row(), current.column())
            : nullptr;
    if (!cell)
        return;
    QAccessibleEvent focus(view, QAccessible::Focus);
    focus.setChild(table->indexOfChild(cell));
    QAccessible::updateAccessibility(&focus);
}

void markKeyboardFocus(QStyleOptionFocusRect *frame)
{
    // qfusionstyle.cpp, QFusionStyle::drawPrimitive(), Qt 6.4.
    frame->state |= QStyle::State_KeyboardFocusChange;
}

} // namespace QtInternals
