#pragma once

#include <QObject>

class QSocketNotifier;

// The signals that end a program from outside (SIGTERM at logout, SIGINT for Ctrl+C in a
// terminal, SIGHUP for a closed terminal, and every other one whose default is to end the
// process and that a program may catch), turned into an event of the event loop, so that the
// program can tidy up first; then `endBy()` ends it by that very signal. Only one may exist.
//
// An end must not depend on the event loop answering: when it has not ended the program a few
// seconds after the signal, or when a second signal comes, or when Qt or GLib end the program
// by abort() or a trap (see `catchFaults()`), the last resort set with `setLastResort()` runs
// inside the signal handler and the process ends by the signal at once.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Ends the process by `signal`, as if it had never been caught: its exit status says so.
    [[noreturn]] static void endBy(int signal);

    // From here on to the end of the process, a fault (abort(), a trap, a bad access) runs the
    // last resort and says on standard error that the program ends, before the handler that was
    // there before takes it. For the very start, before any object can exist.
    static void catchFaults();

    // What an end that cannot wait for the event loop does first. `tidy` runs inside a signal
    // handler, so it may only make async-signal-safe calls.
    static void setLastResort(void (*tidy)() noexcept);

    // The signals turned into `received`, in the order they are numbered.
    static QList<int> handled();

signals:
    void received(int signal);

private:
    QSocketNotifier *m_notifier = nullptr;
};
