#pragma once

#include <QObject>

// Windows ends a program from outside in two ways that leave no time for a question: the end of
// the user's session (log-off, shut-down: WM_ENDSESSION, after which the process is killed) and
// the console it was started from (Ctrl+C, the console closed). Both are reported by ending(),
// delivered on the user-interface thread before Windows ends the process; its handler tidies up
// then and there. Elsewhere TerminationSignals covers the same ends, and this object reports
// nothing. Only one may exist.
class SessionEnd : public QObject
{
    Q_OBJECT

public:
    explicit SessionEnd(QObject *parent = nullptr);
    ~SessionEnd() override;

signals:
    void ending();

private:
    struct Windows;
    Windows *m_windows = nullptr;
};
