// The run ended from outside on Windows: the end of the session and of the console, handed to the
// event loop.

#include "OutsideEnd.h"
#include "OutsideEnd_win_p.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <atomic>
#include <mutex>

namespace {

// The object while it lives. The console's end arrives on a thread of Windows' own, which
// hands it to the object under this lock, so that it never reaches one being destroyed.
std::mutex liveLock;
OutsideEnd *live = nullptr;
// Set once the run has been tidied, after an end or when the event loop is over; that thread
// waits for it. Made once and never closed: that thread may still be waiting when the object
// goes.
std::atomic<HANDLE> tidied{nullptr};

HANDLE tidiedEvent()
{
    HANDLE event = tidied.load();
    if (!event) {
        HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (tidied.compare_exchange_strong(event, made))
            event = made;
        else
            CloseHandle(made);
    }
    return event;
}

// The session's end arrives as window messages on the user-interface thread.
class SessionEnds : public QAbstractNativeEventFilter
{
public:
    explicit SessionEnds(OutsideEnd *end) : m_end(end) { }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        const MSG *msg = static_cast<const MSG *>(message);
        // Only an end that is certain: a session whose end was cancelled goes on as it was.
        if (type == "windows_generic_MSG" && msg->message == WM_ENDSESSION && msg->wParam)
            emit m_end->requested();
        return false;
    }

private:
    OutsideEnd *m_end;
};

} // namespace

BOOL WINAPI outsideEndFromConsole(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    const HANDLE done = tidiedEvent();
    {
        const std::lock_guard lock(liveLock);
        // Once the event loop is over nothing is handed on: the run tidies up on its way out.
        if (live)
            QMetaObject::invokeMethod(live, &OutsideEnd::requested, Qt::QueuedConnection);
    }
    // Windows gives a closed console five seconds before it ends the process.
    WaitForSingleObject(done, 4000);
    return FALSE; // and the default handler ends the process
}

void OutsideEnd::prepare(void (*)() noexcept)
{
    tidiedEvent();
}

OutsideEnd::OutsideEnd(QObject *parent) : QObject(parent)
{
    ResetEvent(tidiedEvent());
    {
        const std::lock_guard lock(liveLock);
        live = this;
    }
    SetConsoleCtrlHandler(outsideEndFromConsole, TRUE);
    auto *filter = new SessionEnds(this);
    QCoreApplication::instance()->installNativeEventFilter(filter);
    connect(this, &QObject::destroyed, [filter] {
        QCoreApplication::instance()->removeNativeEventFilter(filter);
        delete filter;
    });
}

// Goes once the event loop is over and the run has been tidied on its way out.
OutsideEnd::~OutsideEnd()
{
    {
        const std::lock_guard lock(liveLock);
        live = nullptr;
    }
    SetEvent(tidiedEvent());
}

void OutsideEnd::complete()
{
    // The console's thread waits for this; for the session's end Windows goes on when the
    // message has been handled.
    SetEvent(tidiedEvent());
}
