#pragma once

// The run ended from outside the program (a signal, the end of the session), for every system.

#include <QObject>

// The run ended from outside, with nobody there to answer a question: on Linux a signal that
// ends a process (SIGTERM at logout, SIGINT for Ctrl+C in a terminal, SIGHUP for a closed
// terminal and every other one whose default is to end the process and that a program may
// catch); on Windows the end of the user's session (log-off, shut-down) and of the console the
// program was started from (Ctrl+C, the console closed). Each arrives as `requested` on the
// user-interface thread; its handler tidies up then and there and calls complete(). Each system
// has its own file. Only one may exist.
class OutsideEnd : public QObject
{
    Q_OBJECT

public:
    // For the very start, before anything is written. `lastResort` is what an end that cannot
    // wait for the event loop does first: on Linux a fault (abort(), a trap, a bad access), a
    // second signal, or an event loop that has not ended the program a few seconds after the
    // first one runs it inside a signal handler, so it may only make async-signal-safe calls.
    static void prepare(void (*lastResort)() noexcept);

    explicit OutsideEnd(QObject *parent = nullptr);
    ~OutsideEnd() override;

    // The run has been tidied after `requested`: the end goes on as the outside asked. On Linux
    // the process ends by the very signal that was caught (its exit status says so) and this
    // does not return; on Windows, Windows ends it.
    void complete();

signals:
    void requested();
};
