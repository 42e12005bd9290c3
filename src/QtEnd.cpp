// The run ended by Qt itself: Qt's warnings watched for the one it cannot go on after.

#include "QtEnd.h"

#include "QtInternals.h"
#include "store/LastResort.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler before = nullptr;

void watch(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    before(type, context, text);
    if (QtInternals::saysThreadNotStarted(text)) {
        store::LastResort::removeAll();
        std::fputs("Nincs elég memória a program futásához (nem indítható új szál), ezért a "
                   "program leáll.\n",
                   stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace

void QtEnd::prepare()
{
    if (!before)
        before = qInstallMessageHandler(watch);
}
