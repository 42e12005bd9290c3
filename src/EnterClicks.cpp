/*
 * Filters one button's events, turning an Enter press into a click.
 */
#include "EnterClicks.h"
#include "EnterKey.h"

#include <QAbstractButton>
#include <QKeyEvent>

EnterClicks::EnterClicks(QAbstractButton *button) : QObject(button), m_button(button)
{
    button->installEventFilter(this);
}

bool EnterClicks::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_button && event->type() == QEvent::KeyPress
        && isEnterKey(static_cast<QKeyEvent *>(event))) {
        m_button->animateClick();
        // Consumes the key press, so neither the button nor its parents handle it again.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
