#pragma once

#include <atomic>
#include <csignal>

// The signal handlers of OutsideEnd_linux.cpp and what they share with it. They run at any
// moment on any thread, so SignalHandlers_linux.cpp holds nothing but async-signal-safe code,
// and a test checks every function it calls (tests/SignalSafety.cmake).
namespace signalHandlers {

// What an end that cannot wait does first (OutsideEnd::prepare()); null when nothing is left
// to do.
extern std::atomic<void (*)() noexcept> lastResort;
// The write end of the pipe into the event loop; -1 while there is none.
extern std::atomic<int> wakeUp;
// How long the event loop has to end the program after a signal, in seconds.
constexpr unsigned Patience = 3;
// The fault handlers that were there before ours, by signal number.
extern struct sigaction beforeFault[NSIG];

// For an end that was asked for: into the event loop through `wakeUp`; a second one, or the
// alarm that follows the first, ends the process at once.
void request(int signal);
// For a fault: the last resort, then the handler that was there before.
void fault(int signal, siginfo_t *info, void *context);
// Runs the last resort and ends the process by `signal`, as if it had never been caught.
[[noreturn]] void endNow(int signal, bool requested);

} // namespace signalHandlers
