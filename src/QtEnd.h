#pragma once

// The run ended by Qt itself: a warning after which Qt cannot go on.
namespace QtEnd {

// For the very start, before anything is written: Qt's warnings are watched from now on, each
// first handed to the handler that was there before. Qt goes on after a thread it needs could
// not be started, and only warns: then it waits for that thread for ever, in the painting that
// hands work to its thread pool or in connecting to the session bus. Nothing can be shown any
// more, so the program ends there, without leaving its working copy, with exit status 1 and a
// line on standard error.
void prepare();

} // namespace QtEnd
