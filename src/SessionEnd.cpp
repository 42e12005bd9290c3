#include "SessionEnd.h"

#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QtCore/qt_windows.h>

// The session's end arrives as window messages on this thread; the console's on a thread of
// Windows' own, which waits here until the user-interface thread has tidied up.
struct SessionEnd::Windows : QAbstractNativeEventFilter
{
    explicit Windows(SessionEnd *owner) : owner(owner)
    {
        done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        instance = this;
        SetConsoleCtrlHandler(onConsole, TRUE);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Windows() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        SetConsoleCtrlHandler(onConsole, FALSE);
        instance = nullptr;
        CloseHandle(done);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        const MSG *msg = static_cast<const MSG *>(message);
        // Only an end that is certain: a session whose end was cancelled goes on as it was.
        if (type == "windows_generic_MSG" && msg->message == WM_ENDSESSION && msg->wParam)
            end();
        return false;
    }

    void end()
    {
        if (!ended) {
            ended = true;
            emit owner->ending();
        }
        SetEvent(done);
    }

    static BOOL WINAPI onConsole(DWORD event)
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
        Windows *self = instance;
        if (!self)
            return FALSE;
        QMetaObject::invokeMethod(self->owner, [self] { self->end(); }, Qt::QueuedConnection);
        // Windows gives a closed console five seconds before it ends the process.
        WaitForSingleObject(self->done, 4000);
        return FALSE; // and the default handler ends the process
    }

    SessionEnd *owner;
    HANDLE done;
    bool ended = false;
    static inline Windows *instance = nullptr;
};
#endif

SessionEnd::SessionEnd(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_WIN
    m_windows = new Windows(this);
#endif
}

SessionEnd::~SessionEnd()
{
#ifdef Q_OS_WIN
    delete m_windows;
#endif
}
