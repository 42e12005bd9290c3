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

} // namespace ResourceLimits
