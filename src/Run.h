#pragma once

#include "store/WorkingCopy.h"

#include <QString>

#include <optional>

// The run's working copy and the exit status that follows from it. main() makes one for the
// process; the main window writes the copy at start-up and removes it when the run ends, and
// whatever else ends the run (a signal, the end of the session, a lost display) removes it
// through here too.
class Run
{
public:
    // Writes the collection image `image` out as the working copy into the process's current
    // folder, `folder` by name, which is held open from now on: the copy is written, opened and
    // removed in it whatever becomes of that name. Throws store::ImageError, UsersFileError or
    // WriteError; then the run has no copy, and removes nothing.
    const store::WorkingCopy &writeWorkingCopy(const QString &folder, const QString &image);
    // What the user is told when a file of theirs is where the copy would go.
    QString usersFileMessage() const;

    // Removes the working copy this run has put in place, once. False, and the run a failure,
    // when it is still there or may be; a file this run did not write is never its to remove.
    bool removeWorkingCopy() noexcept;
    bool workingCopyLeft() const { return m_left; }
    // What the user is told then: where the copy is, to remove it by hand.
    QString workingCopyLeftMessage() const;

    // The start-up could not be finished: the run ends as a failure.
    void failStart() { m_startFailed = true; }

    // The process's exit status: the event loop's, or a failure when the start-up failed or the
    // copy was left.
    int exitStatus(int loopStatus = 0) const;

private:
    QString copyPath() const;

    std::optional<store::WorkingCopy> m_copy;
    QString m_folder;
    bool m_left = false;
    bool m_startFailed = false;
};
