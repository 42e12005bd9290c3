/*
 * Turns mouse and key events into clicked() and draws the focus frame. A press is remembered until
 * its release, and the reason for gaining the focus is remembered for painting.
 */
#include "ClickableLabel.h"

#include "QtInternals.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

ClickableLabel::ClickableLabel(QWidget *parent) : QLabel(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void ClickableLabel::mousePressEvent(QMouseEvent *event)
{
    // A press of another button clears the flag, so a left release counts only if the latest press
    // was a left one.
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the label cancels the click, as on a button.
    const bool click = m_pressed && event->button() == Qt::LeftButton
            && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}

void ClickableLabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Enter on the keypad arrives with KeypadModifier set, so that one is ignored. With Ctrl,
        // Alt or Shift the key goes on to QLabel.
        if (!(event->modifiers() & ~Qt::KeypadModifier)) {
            emit clicked();
            return;
        }
        break;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

void ClickableLabel::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
            || reason == Qt::ShortcutFocusReason;
    QLabel::focusInEvent(event);
}

void ClickableLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus() || !m_keyboardFocus)
        return;
    // Around the text, where the eye already is, not around the whole wide label.
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    // Wanted whenever the keyboard brought the focus, not only after a Tab.
    QtInternals::markKeyboardFocus(&frame);
    const QRect text = fontMetrics().boundingRect(contentsRect(), int(alignment()), this->text());
    // Two pixels of room on either side, cut off at the label's edge: text starting at x = 0 gets
    // a frame from 0, not -2.
    frame.rect = text.adjusted(-2, 0, 2, 0) & rect();
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}
