/*
 * Switches the pages of a tab widget and moves the focus to the new page's first control.
 * Shortcuts go through step() and menu choices through showFromMenu(); both end in show() and
 * differ in the focus reason they pass. The event filter on the menu keeps m_menuByKeyboard up to
 * date for showFromMenu() to read.
 */
#include "PageKeys.h"

#include "ErrorBoundary.h"

#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTabWidget>

PageKeys::PageKeys(QWidget *window, QTabWidget *pages, QList<QWidget *> firstControls,
                   QMenuBar *menuBar, QMenu *menu, ErrorBoundary &boundary)
    : QObject(window),
      m_window(window),
      m_pages(pages),
      m_firstControls(std::move(firstControls)),
      m_menu(menu)
{
    const struct
    {
        QKeySequence keys;
        int step;
    } pageKeys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto &[keys, by] : pageKeys) {
        auto *shortcut = new QShortcut(keys, window);
        // The step is copied into the lambda, which outlives the local table.
        boundary.connect(shortcut, &QShortcut::activated, this, [this, by = by] { step(by); });
    }
    auto *menuKey = new QShortcut(QKeySequence(Qt::Key_F10), window);
    boundary.connect(menuKey, &QShortcut::activated, this, [this, menuBar] {
        // With the menu still closed, F10 goes to the window's shortcut, so the filter on the menu
        // does not see it.
        m_menuByKeyboard = true;
        menuBar->setActiveAction(m_menu->menuAction());
    });
    m_menu->installEventFilter(this);
}

void PageKeys::show(int page, Qt::FocusReason reason)
{
    QWidget *first = m_firstControls.at(page);
    // Otherwise the page switch itself would hand the new page the focus first, for no reason
    // given, and the control would never learn that the keyboard brought it.
    if (QWidget *old = m_window->focusWidget(); old && old != first)
        old->clearFocus();
    m_pages->setCurrentIndex(page);
    first->setFocus(reason);
}

void PageKeys::showFromMenu(int page)
{
    show(page, m_menuByKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

void PageKeys::step(int by)
{
    const int pages = m_pages->count();
    // Adding the page count keeps the left side of % from going negative: with 3 pages, stepping
    // back from page 0 gives (0 - 1 + 3) % 3 = 2.
    show((m_pages->currentIndex() + by + pages) % pages, Qt::TabFocusReason);
}

bool PageKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_menu) {
        if (event->type() == QEvent::KeyPress)
            m_menuByKeyboard = true;
        else if (event->type() == QEvent::MouseButtonPress
                 || event->type() == QEvent::MouseButtonRelease)
            m_menuByKeyboard = false;
    }
    // The menu still gets the event; the filter only takes note of it.
    return QObject::eventFilter(watched, event);
}
