#pragma once

#include <QLabel>

// A label that works as a link: it reports a click (a left-button press and release on it),
// and, with the focus, reports Return, Enter or Space as a click. It shows a focus frame only
// when the keyboard brought it the focus (Tab, or a page chosen with keys): a page shown with the
// pointer may hand it the focus too, and a pointer user sees no frame then.
class ClickableLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget *parent = nullptr);
    // As a click does: for a screen reader's action.
    void click() { emit clicked(); }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    bool m_pressed = false;
    bool m_keyboardFocus = false;
};
