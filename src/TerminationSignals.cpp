#include "TerminationSignals.h"

#include <QList>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

std::atomic<void (*)() noexcept> lastResort{nullptr};

#ifdef Q_OS_UNIX
// Signals that end a process by default and can be caught, other than the faults below and
// SIGPIPE and SIGXFSZ, which the program ignores: a failed write is reported where it happens.
const int Requests[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// Faults: how Qt and GLib end a program that cannot go on (qFatal, g_error), and what a library
// that does not check its allocations does when memory runs out. Nothing is left to tidy up with
// but the last resort; then the handler that was there before (the system's, or a sanitizer's)
// takes the signal as if ours had never been.
const int Faults[] = {SIGABRT, SIGTRAP, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS};
struct sigaction previous[NSIG];
// How long the event loop has to end the program after a signal, in seconds.
constexpr unsigned Patience = 3;

int pipeEnds[2] = {-1, -1};
// The signal whose end is under way; 0 while none is.
std::atomic<int> pending{0};

QList<int> requests()
{
    QList<int> signals_(std::begin(Requests), std::end(Requests));
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        signals_ << signal;
    return signals_;
}

// Everything here is async-signal-safe. A core dump is for a fault, not for an end the program
// was asked for: it would only be left in the user's folder.
[[noreturn]] void endNow(int signal, bool requested)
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
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, signal);
    pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
    raise(signal);
    _exit(128 + signal); // not reached: every one of these ends the process by default
}

void request(int signal)
{
    int under = 0;
    // A second signal, or the alarm set below: the event loop has not ended the program.
    if (!pending.compare_exchange_strong(under, signal) || pipeEnds[1] < 0)
        endNow(under ? under : signal, true);
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal to act on.
    [[maybe_unused]] const auto written = ::write(pipeEnds[1], &number, 1);
    alarm(Patience);
}

void fault(int signal, siginfo_t *info, void *)
{
    // Qt and GLib have said what failed, in English, where they could.
    static const char Reason[] = "A program súlyos hiba miatt leáll.\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, Reason, sizeof Reason - 1);
    if (const auto tidy = lastResort.load())
        tidy();
    sigaction(signal, &previous[signal], nullptr);
    // A fault of an instruction comes again when the handler returns, now to the one before.
    const bool again = info && info->si_code > 0 && signal != SIGTRAP && signal != SIGABRT;
    if (again)
        return;
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, signal);
    pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
    raise(signal);
    _exit(128 + signal); // the handler before ours did not end the process
}

void install(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask); // one handler at a time
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}
#endif

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) == 0) {
        m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            unsigned char number = 0;
            if (::read(pipeEnds[0], &number, 1) == 1)
                emit received(number);
        });
    } else {
        // Without a way into the event loop every signal takes the last resort at once.
        pipeEnds[0] = pipeEnds[1] = -1;
    }
    for (const int signal : requests())
        install(signal, request);
#endif
}

TerminationSignals::~TerminationSignals()
{
#ifdef Q_OS_UNIX
    for (const int signal : requests())
        std::signal(signal, SIG_DFL);
    delete m_notifier;
    if (pipeEnds[0] >= 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
    }
    pipeEnds[0] = pipeEnds[1] = -1;
#endif
}

void TerminationSignals::endBy(int signal)
{
#ifdef Q_OS_UNIX
    // The tidy end has been done; only the end itself is left.
    lastResort.store(nullptr);
    endNow(signal, true);
#else
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
#endif
}

void TerminationSignals::catchFaults()
{
#ifdef Q_OS_UNIX
    for (const int signal : Faults) {
        struct sigaction action = {};
        action.sa_sigaction = fault;
        sigfillset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigaction(signal, &action, &previous[signal]);
    }
#endif
}

void TerminationSignals::setLastResort(void (*tidy)() noexcept)
{
    lastResort.store(tidy);
}

QList<int> TerminationSignals::handled()
{
#ifdef Q_OS_UNIX
    return requests();
#else
    return {};
#endif
}
