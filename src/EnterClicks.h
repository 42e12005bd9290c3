#pragma once

#include <QObject>

class QAbstractButton;

// Return and keypad Enter press a focused button, as Space does: outside a dialog a Qt button
// takes only Space, and a reader expects both keys to work on a button.
class EnterClicks : public QObject
{
    Q_OBJECT

public:
    explicit EnterClicks(QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractButton *m_button;
};
