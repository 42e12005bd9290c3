#pragma once

// The main window's status bar: the current hint in panel 0, the clock in panel 1.

#include "HintTracker.h"

#include <QObject>

class QDateTime;
class QLabel;
class QLocale;
class QMenu;
class QMenuBar;
class QStatusBar;

// Two panels at fixed places in the bar (its own layout would add margins around them and push
// the window wider): panel 0, "StatusPanel0", shows the hint under the pointer or of the
// highlighted menu item, or a prompt a command puts there; panel 1, "StatusPanel1", the time.
class StatusPanels : public QObject
{
    Q_OBJECT

public:
    // Panel 0 follows the hints of the whole application, `menuBar` and `menu` among them.
    StatusPanels(QStatusBar *bar, QMenuBar *menuBar, QMenu *menu);

    // In panel 0 until the next hint replaces it.
    void showPrompt(const QString &text);
    void clearPrompt();
    // After a command chosen from the menu: panel 0 empty, and the pointer resting where it is
    // then brings no hint back.
    void clearAfterCommand();

    void showTime(const QDateTime &now);
    // The clock's text: the short date and the long time of `locale`, Hungarian where none is
    // chosen (the "C" locale), like the rest of the window; the time without a time zone.
    static QString clockText(const QDateTime &now, const QLocale &locale);

private:
    HintTracker m_hints;
    QLabel *m_hint;
    QLabel *m_clock;
};
