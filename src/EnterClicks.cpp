#include "EnterClicks.h"

#include <QAbstractButton>
#include <QKeyEvent>

bool isEnterKey(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && !(event->modifiers() & ~Qt::KeypadModifier);
}

EnterClicks::EnterClicks(QAbstractButton *button) : QObject(button), m_button(button)
{
    button->installEventFilter(this);
}

bool EnterClicks::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_button && event->type() == QEvent::KeyPress
        && isEnterKey(static_cast<QKeyEvent *>(event))) {
        m_button->animateClick();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
