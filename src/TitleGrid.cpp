#include "TitleGrid.h"

#include <QAccessible>
#include <QHeaderView>
#include <QTimer>
#include <QMouseEvent>

TitleGrid::TitleGrid(QWidget *parent) : QTableView(parent)
{
    verticalHeader()->viewport()->installEventFilter(this);
}

QModelIndex TitleGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

bool TitleGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == verticalHeader()->viewport() && event->type() == QEvent::MouseButtonPress
        && model()) {
        const auto *press = static_cast<QMouseEvent *>(event);
        const int row = verticalHeader()->logicalIndexAt(press->position().toPoint());
        if (row >= 0) {
            if (focusPolicy() & Qt::ClickFocus)
                setFocus(Qt::MouseFocusReason);
            setCurrentIndex(model()->index(row, 0));
        }
        // The press goes on: it may be the first click of a double-click.
    }
    return QTableView::eventFilter(watched, event);
}

void TitleGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // Qt reports the current cell only when it changes while the list has the focus. Reported
    // once the list's own focus has gone out, it follows the list's name and size.
    QTimer::singleShot(0, this, &TitleGrid::reportCurrentCell);
}

void TitleGrid::reportCurrentCell()
{
    if (!QAccessible::isActive() || !hasFocus() || !currentIndex().isValid())
        return;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface *cell =
            table && table->tableInterface()
            ? table->tableInterface()->cellAt(currentIndex().row(), currentIndex().column())
            : nullptr;
    if (!cell)
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(table->indexOfChild(cell));
    QAccessible::updateAccessibility(&focus);
}
