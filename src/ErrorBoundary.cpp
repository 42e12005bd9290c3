/*
 * Passes error texts to the shell, at once from report() or through the event loop from
 * readFailed().
 */
#include "ErrorBoundary.h"

#include "Shell.h"
#include "store/DataSource.h"

#include <QApplication>
#include <QWidget>

ErrorBoundary::ErrorBoundary(Shell &shell, QWidget *window)
    : m_shell(shell), m_window(window)
{
}

void ErrorBoundary::report(const QString &text) noexcept
{
    QWidget *front = QApplication::activeModalWidget();
    try {
        m_shell.reportError(front ? front : m_window, text);
    } catch (...) {
        // Nothing is left to tell the user with.
    }
}

void ErrorBoundary::readFailed(const store::DataSource &source, const QString &text) noexcept
{
    // Empty until the first failure, so that one is always reported.
    if (m_reportedState == source.state())
        return;
    m_reportedState = source.state();
    // The text is captured by value because the caller's string may be gone by then.
    QMetaObject::invokeMethod(this, [this, text] { report(text); }, Qt::QueuedConnection);
}
