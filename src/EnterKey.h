#pragma once

#include <QKeyEvent>

// Return, or Enter on the keypad, with no other modifier: what opens or presses what has the
// keyboard.
inline bool isEnterKey(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && !(event->modifiers() & ~Qt::KeypadModifier);
}
