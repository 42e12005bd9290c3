#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The application's one current hint. It follows the pointer: when the pointer comes onto another
// widget, the status tip of that widget, or of its nearest enclosing widget that has one (empty
// where none has), in any of the application's windows; and a highlighted menu item's status
// tip. `changed` is emitted only when the hint really changes, so a text a command puts in the
// status bar stays until then. Message boxes have no hints: while the pointer is over one, the
// hint stays as it was.
class HintTracker : public QObject
{
    Q_OBJECT

public:
    explicit HintTracker(QObject *parent = nullptr);
    ~HintTracker() override;

    void follow(QMenuBar *menuBar);
    void follow(QMenu *menu);
    // Takes the widget under the pointer as the one the hint has followed, and the hint as
    // empty, without a `changed`: after a command, the pointer resting where it is then brings
    // no hint back.
    void settle();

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
    QPointer<QWidget> m_underPointer;
    bool m_updatePending = false;
};
