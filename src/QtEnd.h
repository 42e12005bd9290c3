#pragma once

// The run ended by Qt itself: a warning after which Qt cannot go on.

#include <QObject>

// Qt ends the run in two ways, each announced only by a warning: a thread it needs could not be
// started (Qt goes on, and then waits for that thread for ever, in the painting that hands work
// to its thread pool or in connecting to the session bus), or the display is gone (Qt calls
// exit() next). Each arrives as `ended` at once, on the thread that warned (Qt starts its threads
// and reads the display on the user-interface thread); its receiver ends the process before it
// returns. Only one object may exist: the run's. Without one, no run is there to end: a thread
// not started is told on standard error and ends the process with status 1, and a lost display
// is left to Qt.
class QtEnd : public QObject
{
    Q_OBJECT

public:
    enum class Why { ThreadNotStarted, DisplayLost };

    // For the very start: Qt's warnings are watched from now on, each first handed to the
    // handler that was there before.
    static void prepare();

    explicit QtEnd(QObject *parent = nullptr);
    ~QtEnd() override;

    // What the user is told when Qt could not start a thread.
    static QString threadNotStartedMessage();

signals:
    void ended(QtEnd::Why why);
};
