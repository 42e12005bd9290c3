#include "TitleGrid.h"

#include <QHeaderView>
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
