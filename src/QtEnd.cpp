// The run ended by Qt itself: Qt's warnings watched for those it cannot go on after.

#include "QtEnd.h"

#include "QtInternals.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

QtMessageHandler before = nullptr;

// The object while it lives. A warning may come on any thread, and while it is being answered
// (the process ends inside) another may come on the same one.
std::recursive_mutex liveLock;
QtEnd *live = nullptr;

void watch(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    before(type, context, text);
    const bool noThread = QtInternals::saysThreadNotStarted(text);
    const bool noDisplay = !noThread && QtInternals::saysDisplayLost(text);
    if (!noThread && !noDisplay)
        return;
    {
        const std::lock_guard lock(liveLock);
        if (live)
            emit live->ended(noThread ? QtEnd::Why::ThreadNotStarted : QtEnd::Why::DisplayLost);
    }
    if (noThread) {
        std::fputs(qPrintable(QtEnd::threadNotStartedMessage() + QLatin1Char('\n')), stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace

void QtEnd::prepare()
{
    if (!before)
        before = qInstallMessageHandler(watch);
}

QtEnd::QtEnd(QObject *parent) : QObject(parent)
{
    const std::lock_guard lock(liveLock);
    live = this;
}

QtEnd::~QtEnd()
{
    const std::lock_guard lock(liveLock);
    if (live == this)
        live = nullptr;
}

QString QtEnd::threadNotStartedMessage()
{
    return QStringLiteral("Nincs elég memória a program futásához (nem indítható új szál), ezért "
                          "a program leáll.");
}
