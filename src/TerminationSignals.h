#pragma once

#include <QObject>

class QSocketNotifier;

// The signals that end a program from outside (SIGTERM at logout, SIGINT for Ctrl+C in a
// terminal, SIGHUP for a closed terminal), turned into an event of the event loop, so that the
// program can tidy up first; then `endBy()` ends it by that very signal. Only one may exist.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Ends the process by `signal`, as if it had never been caught: its exit status says so.
    [[noreturn]] static void endBy(int signal);

signals:
    void received(int signal);

private:
    QSocketNotifier *m_notifier = nullptr;
};
