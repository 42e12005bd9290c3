#include "EnterClicks.h"

#include <QAbstractButton>
#include <QKeyEvent>

EnterClicks::EnterClicks(QAbstractButton *button) : QObject(button), m_button(button)
{
    button->installEventFilter(this);
}

bool EnterClicks::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_button && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & ~Qt::KeypadModifier)) {
            m_button->animateClick();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
