#pragma once

#include <QLabel>

// What a screen reader is told beyond what Qt tells it by itself.

// Installs the program's own accessible interfaces; the second and later calls do nothing.
// - the about page's links are links (role, name, a Press action);
// - a text box given to readWholeLine() reports its text as one run of attributes;
// - the page control's inner stack is a plain container, not a "layered pane" that a screen
//   reader names before every control of a page;
// - an Announcer is a notification.
void installAccessibleInterfaces();

// The phrase box `box` reports its text to a screen reader as one run of attributes (see
// WholeLineInterface.h). Before the box is first shown.
void readWholeLine(class QLineEdit *box);

// For screen readers, what a sighted user reads off the window: each control of `window` that
// has a hint for the status bar and no description of its own is described by its hint.
void describeByStatusTips(QWidget *window);

// Keeps a screen reader's idea of which page of `pages` is visible up to date. Over AT-SPI,
// Qt 6.4 tells it only that a page and its controls became "showing" or stopped showing, never
// that they became "visible" or stopped being so. A screen reader that first read a page while
// it was hidden keeps it "not visible", and its flat review never reaches it. After each switch
// of pages, every page and each of its controls reports "visible" as it now is.
void reportPagesVisibility(class QTabWidget *pages);

// Speaks a short text through the screen reader without taking the keyboard from where it is:
// a notification that draws nothing on screen. Qt 6.4 has no announcement of its own; a
// notification that is shown again with a new text is read out.
class Announcer : public QLabel
{
    Q_OBJECT

public:
    explicit Announcer(QWidget *parent);
    void announce(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The platform's own announcement, beside the notification an Announcer shows: on Windows a UI
// Automation notification raised on `announcer`'s window; elsewhere nothing more is needed.
void announceOnPlatform(QWidget *announcer, const QString &text);

// The announcements, in the program's own words.
// After a search or a reset: "5 találat", "Nincs találat".
QString hitCountAnnouncement(int count);
// After a step of the poem window: the title and the place, "Cím, 4 / 22", and at either end of
// the list "…, 1 / 22, első vers" or "…, 22 / 22, utolsó vers" (the buttons that lead further
// that way are unavailable there).
QString stepAnnouncement(const QString &title, int row, int count);
// After a link was handed to the desktop.
QString openedAnnouncement(const QString &shown);
