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
    // removed in it whatever becomes of that name. Throws store::ImageError or WriteError.
    const store::WorkingCopy &writeWorkingCopy(const QString &folder, const QString &image);

    // Removes the working copy. False, and the run a failure, when a copy this run has written
    // is still there or may be; what was there before is not the run's to count.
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
    std::optional<store::WorkingCopy> m_copy;
    QString m_folder;
    bool m_written = false;
    bool m_left = false;
    bool m_startFailed = false;
};
