/*
 * Turns double-clicks and Enter presses on a table view into openRequested(). The filter sits on
 * the grid and on three viewports: a press on a viewport sets m_pressedOnGrid, showing the grid
 * clears it, and a double-click opens only when it was already set.
 */
#include "PoemOpener.h"

#include "EnterKey.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>

PoemOpener::PoemOpener(QTableView *grid) : QObject(grid), m_grid(grid)
{
    m_grid->installEventFilter(this);
    // Mouse events of a scroll area arrive at its viewport, not at the view itself, so the body
    // and both headers are watched there.
    for (QWidget *part : {m_grid->viewport(), m_grid->horizontalHeader()->viewport(),
                          m_grid->verticalHeader()->viewport()})
        part->installEventFilter(this);
}

bool PoemOpener::isGridPart(const QObject *object) const
{
    return object == m_grid->viewport() || object == m_grid->horizontalHeader()->viewport()
            || object == m_grid->verticalHeader()->viewport();
}

bool PoemOpener::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (isGridPart(watched))
            m_pressedOnGrid = true;
        break;
    case QEvent::Show:
        // Shown by the first click of a double-click elsewhere (a search button): the second
        // lands here, and its first was not on the grid.
        if (watched == m_grid)
            m_pressedOnGrid = false;
        break;
    case QEvent::MouseButtonDblClick:
        if (isGridPart(watched)) {
            const bool open = m_pressedOnGrid
                    && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
            // Qt sends the double-click in place of a second press, so it counts as a press for
            // what follows.
            m_pressedOnGrid = true;
            if (open) {
                emit openRequested();
                return true;
            }
        }
        break;
    case QEvent::KeyPress:
        if (watched == m_grid && isEnterKey(static_cast<QKeyEvent *>(event))) {
            emit openRequested();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
