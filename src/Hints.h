#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The application's one current hint. It follows the pointer: the status tip of the widget under
// it, or of its nearest enclosing widget that has one (empty where none has), in any of the
// application's windows; and a highlighted menu item's status tip. `changed` is emitted only
// when the hint really changes, so a text a command puts in the status bar stays until then.
class HintTracker : public QObject
{
    Q_OBJECT

public:
    explicit HintTracker(QObject *parent = nullptr);
    ~HintTracker() override;

    QString current() const { return m_current; }
    void follow(QMenuBar *menuBar);
    void follow(QMenu *menu);

    static QString hintOf(const QWidget *widget);

signals:
    void changed(const QString &hint);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setCurrent(const QString &hint);
    void scheduleUpdate();
    void updateFromPointer();

    QString m_current;
    bool m_updatePending = false;
};
