#pragma once

// The run: one start of the reader, from its working copy written to the exit status it ends with.

#include "OutsideEnd.h"
#include "QtEnd.h"
#include "store/Connection.h"
#include "store/DataSource.h"
#include "store/Query.h"
#include "store/WorkingCopy.h"

#include <QString>

#include <memory>
#include <optional>

class QWidget;
class Shell;

// The run owns everything that lives exactly as long as the working copy: the copy, the
// connection to it, the one result set and the data source every view binds to, and the ends
// that come from outside the event loop. main() makes one for the process, before anything else;
// the main window starts it once shown. However it ends, it ends through end().
class Run
{
public:
    // For the very start of the process, before anything is written: the ends that cannot wait
    // for the event loop are watched from now on. Qt's warnings (QtEnd), and on Linux a fault,
    // a second signal or an event loop that has not answered a signal in time, whose handler
    // removes what store::LastResort holds (the door's signal-safe shadow) and ends the process.
    static void prepare();

    explicit Run(Shell &shell);
    ~Run(); // ends the run as the event loop's end would, if nothing else has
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
    // whatever becomes of its name), connects to it and opens the result set. The ends from
    // outside are taken from before the copy is written. Any failure leaves the rest undone;
    // the caller ends the run as failed.
    Failure start(const QString &image);

    store::Connection &connection() { return FDConnection1; }
    store::Query &query() { return FDQuery1; }
    store::DataSource &dataSource() { return DataSource1; }

    // Every way the run ends, and the exit status each gives. A working copy that is left makes
    // any of them 1, but where a signal ends the process.
    enum class End {
        Answered,    // the exit question answered Yes (the menu's Kilépés, or closing the
                     // window): 0
        StartFailed, // the start failed (Failure), told over the window: 1
        Refused,     // too little to start with (the limits), told; nothing was written: 1
        Outside,     // a signal (Linux): the process ends by that signal; the end of the session
                     // or the console (Windows): 0, and Windows ends the process
        EventLoop,   // the event loop ended, however, or the run is dropped: 0
        DisplayLost, // Qt lost the display: 1, at once
        NoThread,    // Qt could not start a thread it needs, told: 1, at once
    };
    // The one door every end goes through. The first end lets go of the data (the windows hear
    // of it where they stay up), removes the working copy this run has put in place, tells the
    // user what there is to tell (`reason`, for Refused; where the copy is when it is left) over
    // `over`, or on standard error without a window, and decides the exit status from `how`.
    // Each end then ends the process its own way: at once for Qt's ends, by the signal for one
    // from outside on Linux; the others return the status, for main() to return. An end after
    // the first changes nothing of what the first did. On Linux a fault, a second signal or an
    // event loop that does not answer goes round the door, through store::LastResort.
    int end(End how, QWidget *over = nullptr, const QString &reason = {}) noexcept;
    bool ended() const { return m_end.has_value(); }
    bool workingCopyLeft() const { return m_left; }
    // The process's exit status as the first end decided it; 0 until then.
    int exitStatus() const { return m_status; }

private:
    QString copyPath() const;
    // Tells `text` over `over`, or on standard error when there is no window to show it over.
    void tell(const QString &text, QWidget *over) noexcept;

    Shell &m_shell;
    // The current folder's name, for messages; the copy itself is reached through the folder
    // held open.
    QString v_prdir;
    std::optional<store::WorkingCopy> m_copy;
    store::Connection FDConnection1;
    store::Query FDQuery1;
    store::DataSource DataSource1;
    QtEnd m_qtEnd;
    std::unique_ptr<OutsideEnd> m_outside;
    Failure m_failure = Failure::None;
    std::optional<End> m_end;
    bool m_left = false;
    int m_status = 0;
};
