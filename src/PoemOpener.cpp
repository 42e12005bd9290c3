#include "PoemOpener.h"

#include "EnterClicks.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>

PoemOpener::PoemOpener(QTableView *grid) : QObject(grid), m_grid(grid)
{
    // Every press passes the application first: where the first click of a double-click was.
    qApp->installEventFilter(this);
    m_grid->installEventFilter(this);
}

PoemOpener::~PoemOpener()
{
    qApp->removeEventFilter(this);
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
        if (watched->isWidgetType())
            m_pressedOnGrid = isGridPart(watched);
        break;
    case QEvent::MouseButtonDblClick:
        if (isGridPart(watched)) {
            const bool open = m_pressedOnGrid
                    && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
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
