#include "SignalHandlers_linux.h"

#include <cerrno>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace signalHandlers {

std::atomic<void (*)() noexcept> lastResort{nullptr};
std::atomic<int> wakeUp{-1};
struct sigaction beforeFault[NSIG];

namespace {

// The signal whose end is under way; 0 while none is.
std::atomic<int> pending{0};

// Puts errno back as the interrupted code left it.
class KeepErrno
{
public:
    KeepErrno() : m_errno(errno) { }
    ~KeepErrno() { errno = m_errno; }
    KeepErrno(const KeepErrno &) = delete;
    KeepErrno &operator=(const KeepErrno &) = delete;

private:
    int m_errno;
};

[[noreturn]] void raiseAgain(int signal)
{
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, signal);
    pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
    raise(signal);
    _exit(128 + signal); // not reached: each of these signals ends the process by default
}

} // namespace

// A core dump is for a fault, not for an end the program was asked for: it would only be left
// in the user's folder.
void endNow(int signal, bool requested)
{
    if (const auto tidy = lastResort.load())
        tidy();
    if (requested) {
        const struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
    }
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raiseAgain(signal);
}

void request(int signal)
{
    const KeepErrno keep;
    int alreadyPending = 0;
    const int into = wakeUp.load();
    // A second signal, or the alarm set below: the event loop has not ended the program.
    if (!pending.compare_exchange_strong(alreadyPending, signal) || into < 0)
        endNow(alreadyPending ? alreadyPending : signal, true);
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal to act on.
    [[maybe_unused]] const auto written = ::write(into, &number, 1);
    alarm(Patience);
}

void fault(int signal, siginfo_t *info, void *)
{
    const KeepErrno keep;
    // Qt and GLib have said what failed, in English, where they could.
    static const char Reason[] = "A program súlyos hiba miatt leáll.\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, Reason, sizeof Reason - 1);
    if (const auto tidy = lastResort.exchange(nullptr))
        tidy();
    sigaction(signal, &beforeFault[signal], nullptr);
    // A fault of an instruction comes again when the handler returns, now to the one before.
    const bool again = info && info->si_code > 0 && signal != SIGTRAP && signal != SIGABRT;
    if (!again)
        raiseAgain(signal);
}

} // namespace signalHandlers
