#pragma once

#include <QWidget>

class ErrorBoundary;
class QToolButton;
namespace store {
class DataSource;
class Query;
}

// Four buttons that move the current row of the data source's result set: first, prior, next
// and last. First and prior are enabled only while the result set is not at its beginning, next
// and last only while it is not at its end; all four are disabled while it is closed or unbound.
class RecordNavigator : public QWidget
{
    Q_OBJECT

public:
    explicit RecordNavigator(QWidget *parent = nullptr);

    // Binds the buttons to `source`; their moves run inside `boundary`.
    void bind(store::DataSource &source, ErrorBoundary &boundary);
    // Where the keyboard goes when the focused button becomes unavailable after its move.
    void setFocusWhenUnavailable(QWidget *widget) { m_focusWhenUnavailable = widget; }

signals:
    // After a button's move, once the buttons show the new state.
    void moved();

private:
    using Move = void (store::Query::*)();
    struct Button
    {
        QToolButton *button;
        Move move;
        bool backward; // towards the beginning: off while the result set is at its beginning
    };

    void updateButtons();

    store::DataSource *m_source = nullptr;
    QWidget *m_focusWhenUnavailable = nullptr;
    QList<Button> m_buttons; // first, prior, next, last
};
