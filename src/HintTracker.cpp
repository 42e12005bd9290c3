#include "HintTracker.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

HintTracker::HintTracker(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

HintTracker::~HintTracker()
{
    qApp->removeEventFilter(this);
}

void HintTracker::follow(QMenuBar *menuBar)
{
    connect(menuBar, &QMenuBar::hovered, this,
            [this](QAction *action) { setCurrent(action->statusTip()); });
}

void HintTracker::follow(QMenu *menu)
{
    connect(menu, &QMenu::hovered, this,
            [this](QAction *action) { setCurrent(action->statusTip()); });
}

QString HintTracker::hintOf(const QWidget *widget)
{
    // Over a menu bar or a menu, the item under the pointer is what has the hint.
    QAction *item = nullptr;
    if (const auto *bar = qobject_cast<const QMenuBar *>(widget))
        item = bar->activeAction();
    else if (const auto *menu = qobject_cast<const QMenu *>(widget))
        item = menu->activeAction();
    if (item)
        return item->statusTip();

    for (; widget; widget = widget->parentWidget()) {
        if (!widget->statusTip().isEmpty())
            return widget->statusTip();
    }
    return {};
}

bool HintTracker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
        scheduleUpdate();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// The pointer is looked at once the events already queued have been handled, not for each of
// the several events that one movement produces.
void HintTracker::scheduleUpdate()
{
    if (m_updatePending)
        return;
    m_updatePending = true;
    QTimer::singleShot(0, this, [this] {
        m_updatePending = false;
        updateFromPointer();
    });
}

void HintTracker::updateFromPointer()
{
    // An open menu owns the hint: it shows the highlighted item's.
    if (QApplication::activePopupWidget())
        return;
    QWidget *widget = QApplication::widgetAt(QCursor::pos());
    if (widget && qobject_cast<QMessageBox *>(widget->window()))
        return;
    if (widget == m_underPointer)
        return;
    m_underPointer = widget;
    setCurrent(hintOf(widget));
}

void HintTracker::settle()
{
    m_underPointer = QApplication::widgetAt(QCursor::pos());
    m_current.clear();
}

void HintTracker::setCurrent(const QString &hint)
{
    if (hint == m_current)
        return;
    m_current = hint;
    emit changed(hint);
}
