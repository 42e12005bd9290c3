#pragma once

// How the main window's pages are chosen: from the menu and by the keys of the whole window.

#include <QList>
#include <QObject>

class ErrorBoundary;
class QMenu;
class QMenuBar;
class QTabWidget;
class QWidget;

// Ctrl+Tab and Ctrl+Page Down step to the next page, Ctrl+Shift+Tab and Ctrl+Page Up to the
// previous one, round the ends; the list on the first page keeps Tab for its cells but not these.
// F10 opens `menu` of `menuBar`, as it does in other desktop programs. A page shown gives the
// keyboard to its first control, which learns whether the keyboard brought it there (a link
// shows its focus frame only then): a page stepped to by keys always, a page chosen from the
// menu when the menu was last worked with keys rather than the pointer.
class PageKeys : public QObject
{
    Q_OBJECT

public:
    // `firstControls` holds each page's first control, in page order. The keys' handlers run
    // inside `boundary`.
    PageKeys(QWidget *window, QTabWidget *pages, QList<QWidget *> firstControls,
             QMenuBar *menuBar, QMenu *menu, ErrorBoundary &boundary);

    void show(int page, Qt::FocusReason reason = Qt::OtherFocusReason);
    void showFromMenu(int page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override; // how the menu was used

private:
    void step(int by);

    QWidget *m_window;
    QTabWidget *m_pages;
    QList<QWidget *> m_firstControls;
    QMenu *m_menu;
    bool m_menuByKeyboard = false;
};
