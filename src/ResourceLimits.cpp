#include "ResourceLimits.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace ResourceLimits {

qint64 raiseOpenFiles()
{
#ifdef Q_OS_UNIX
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur != limit.rlim_max) {
        struct rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? -1 : qint64(limit.rlim_cur);
#else
    return -1;
#endif
}

QString tooFewOpenFiles(qint64 limit)
{
    if (limit < 0 || limit >= MinimumOpenFiles)
        return {};
    return QStringLiteral("A program legfeljebb %1 fájlt nyithat meg egyszerre, de legalább %2 "
                          "kellene neki, ezért nem indul el.")
            .arg(limit)
            .arg(MinimumOpenFiles);
}

} // namespace ResourceLimits
