#pragma once

#include <QString>

// What the program needs of the process's limits, checked before anything is written.
namespace ResourceLimits {

// The fewest files the program is sure to run with. It keeps about twenty open on a desktop with
// accessibility on (the display, the session and accessibility buses, a wake-up for the event
// loop of each of its threads, the working copy and its folder) and opens more for a moment
// (fonts, plugins, a dialog). Qt and GLib cannot recover when one is refused: they hang or
// abort, and a working copy already written stays behind.
constexpr qint64 MinimumOpenFiles = 64;

// Raises the soft limit of open files to the hard limit, as desktop programs do, and returns the
// limit in force afterwards (-1 where there is none, as on Windows).
qint64 raiseOpenFiles();

// What the user is told when `limit` open files are too few to run with; empty when they are
// enough.
QString tooFewOpenFiles(qint64 limit);

// The least address space (ulimit -v) the program is sure to start and run in, in bytes. Below
// it an allocation that fails inside Qt or GLib ends the program by chance at best, and at
// worst leaves it waiting for ever for a thread that never came (measured: see the README).
constexpr qint64 MinimumAddressSpace = qint64(512) << 20;
// The least in which the message that says so can be shown; below it, standard error alone.
constexpr qint64 MessageAddressSpace = qint64(256) << 20;

// Raises the soft limit of address space to the hard limit and returns the limit in force
// afterwards, in bytes (-1 where there is none, as on Windows).
qint64 raiseAddressSpace();

// What the user is told when `limit` bytes of address space are too few; empty when enough.
QString tooLittleAddressSpace(qint64 limit);

// Both limits raised as far as they go, and what that leaves the program.
struct Check
{
    QString shortOf;          // why the program cannot start with them; empty when it can
    bool messageFits = false; // whether a window can still say so (see prepareMessageOnly())
};
Check raiseAndCheck();

// Before the application that only shows why the program does not start: the least that
// message needs (on Linux, Qt's own event loop, which needs fewer files than GLib's).
void prepareMessageOnly();

} // namespace ResourceLimits
