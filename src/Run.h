#pragma once

// The run: one start of the reader, from its working copy written to the exit status it ends with.

#include "store/Connection.h"
#include "store/DataSource.h"
#include "store/Query.h"
#include "store/WorkingCopy.h"

#include <QString>

#include <optional>

class QWidget;
class Shell;

// The run owns everything that lives exactly as long as the working copy: the copy, the
// connection to it, the one result set and the data source every view binds to. main() makes one
// for the process; the main window starts it once shown. It finishes once, whichever way the run
// ends: the exit question, a failed start, an end from outside (a signal, the end of the
// session), the event loop ending otherwise, or Qt's exit() on a lost display.
class Run
{
public:
    explicit Run(Shell &shell);
    ~Run(); // finishes the run, if nothing else has
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    // What kept the run from starting.
    enum class Failure {
        None,
        Image,     // the collection image could not be read
        UsersFile, // a file of the user's is where the copy would go
        Write,     // the copy could not be written
        NoCopy,    // the copy is not there after writing
        Connect,   // the copy could not be opened
        Query,     // the result set could not be opened
    };
    // What the user is told of `failure`; nothing for None.
    QString failureMessage(Failure failure) const;
    // Writes the collection image `image` out as the working copy into the process's current
    // folder, which is held open from now on (the copy is written, opened and removed in it
    // whatever becomes of its name), connects to it and opens the result set. Any failure
    // leaves the rest undone; the caller tells the user, then finishes the run as failed.
    Failure start(const QString &image);

    store::Connection &connection() { return FDConnection1; }
    store::Query &query() { return FDQuery1; }
    store::DataSource &dataSource() { return DataSource1; }

    enum class Outcome { Ended, Failed };
    // Ends the run, the first time only: closes the result set and the connection, removes the
    // working copy this run has put in place, and tells the user where the copy is when it is
    // still there (in a message over `window`, or on standard error when there is no window to
    // show it over). The exit status follows: a failure when `outcome` says so or the copy is left.
    void finish(QWidget *window = nullptr, Outcome outcome = Outcome::Ended) noexcept;
    // The same at exit(), after the event loop and some of Qt are gone: the views hear nothing.
    void finishAtExit() noexcept;
    bool finished() const { return m_finished; }
    bool workingCopyLeft() const { return m_left; }
    // What the user is told then: where the copy is, to remove it by hand.
    QString workingCopyLeftMessage() const;

    // The process's exit status: the event loop's, or a failure when the start failed or the
    // copy was left.
    int exitStatus(int loopStatus = 0) const;

private:
    QString copyPath() const;

    Shell &m_shell;
    // The current folder's name, for messages; the copy itself is reached through the folder
    // held open.
    QString v_prdir;
    std::optional<store::WorkingCopy> m_copy;
    store::Connection FDConnection1;
    store::Query FDQuery1;
    store::DataSource DataSource1;
    bool m_finished = false;
    bool m_left = false;
    bool m_failed = false;
};
