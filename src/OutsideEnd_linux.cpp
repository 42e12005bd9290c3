// The run ended from outside on Linux: the signals that end a process, caught and handed to the
// event loop.

#include "OutsideEnd.h"
#include "SignalHandlers_linux.h"

#include <QList>
#include <QSocketNotifier>

#include <csignal>
#include <iterator>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace signalHandlers;

// Signals that end a process by default and can be caught, other than the faults below and
// SIGPIPE and SIGXFSZ, which the program ignores: a failed write is reported where it happens.
const int Requests[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM, SIGTERM,
                        SIGVTALRM, SIGPROF, SIGXCPU, SIGSTKFLT, SIGIO,   SIGPWR};
// Faults: how Qt and GLib end a program that cannot go on (qFatal, g_error), and what a library
// that does not check its allocations does when memory runs out. Nothing is left to tidy up with
// but the last resort; then the handler that was there before (the system's, or a sanitizer's)
// takes the signal as if ours had never been.
const int Faults[] = {SIGABRT, SIGTRAP, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS};

QList<int> requests()
{
    QList<int> signals_(std::begin(Requests), std::end(Requests));
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        signals_ << signal;
    return signals_;
}

// What each signal did before the object took it; put back when it goes. There is only one
// object, so its state lives here.
struct sigaction before[NSIG];
bool taken[NSIG];
int answered = 0; // the signal whose end is being tidied

// A stack of its own for the fault handler, so that it can still run when a stack overflow of
// the main thread is the fault.
alignas(16) char faultStack[64 * 1024];

} // namespace

void OutsideEnd::prepare(void (*tidy)() noexcept)
{
    // A failed write is reported where it happens: past a file size limit, or into a pipe
    // whose reader has gone (a launcher's log), it must not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    lastResort.store(tidy);
    stack_t stack = {};
    stack.ss_sp = faultStack;
    stack.ss_size = sizeof faultStack;
    sigaltstack(&stack, nullptr);
    for (const int signal : Faults) {
        struct sigaction action = {};
        action.sa_sigaction = fault;
        sigfillset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigaction(signal, &action, &beforeFault[signal]);
    }
}

OutsideEnd::OutsideEnd(QObject *parent) : QObject(parent)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) == 0) {
        auto *notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, readEnd = ends[0]] {
            unsigned char number = 0;
            if (::read(readEnd, &number, 1) == 1) {
                answered = number;
                emit requested();
            }
        });
        wakeUp.store(ends[1]);
    }
    // Without a way into the event loop every signal takes the last resort at once.
    for (const int signal : requests()) {
        sigaction(signal, nullptr, &before[signal]);
        // Ignored by whoever started the program (nohup, a shell's background job): so it stays.
        if (!(before[signal].sa_flags & SA_SIGINFO) && before[signal].sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = request;
        sigfillset(&action.sa_mask); // one handler at a time
        action.sa_flags = SA_RESTART;
        taken[signal] = sigaction(signal, &action, nullptr) == 0;
    }
}

OutsideEnd::~OutsideEnd()
{
    for (const int signal : requests()) {
        if (taken[signal])
            sigaction(signal, &before[signal], nullptr);
        taken[signal] = false;
    }
    const int writeEnd = wakeUp.exchange(-1);
    if (writeEnd >= 0) {
        auto *notifier = findChild<QSocketNotifier *>();
        const int readEnd = int(notifier->socket());
        delete notifier;
        ::close(readEnd);
        ::close(writeEnd);
    }
}

void OutsideEnd::complete()
{
    // The tidy end has been done; only the end itself is left.
    lastResort.store(nullptr);
    endNow(answered, true);
}
