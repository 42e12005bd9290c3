#include "QtInternals.h"

#include <QLibraryInfo>
#include <QVersionNumber>

#include <cstdio>

namespace QtInternals {

void warnIfQtDiffers()
{
    const QVersionNumber running = QLibraryInfo::version();
    const QVersionNumber writtenFor(QT_VERSION_MAJOR, (WrittenFor >> 8) & 0xff);
    if (running.normalized().segments().mid(0, 2) == writtenFor.segments())
        return;
    std::fprintf(stderr,
                 "Figyelmeztetés: a program a Qt %s változatához készült, most a %s változattal "
                 "fut; a képernyőolvasó egyes jelzései elmaradhatnak.\n",
                 qPrintable(writtenFor.toString()), qPrintable(running.toString()));
}

bool saysThreadNotStarted(const QString &message)
{
    // qthread_unix.cpp and qthread_win.cpp, Qt 6.4.
    return message.startsWith(QLatin1String("QThread::start: Thread creation error"))
            || message.startsWith(QLatin1String("QThread::start: Failed to create thread"));
}

} // namespace QtInternals
