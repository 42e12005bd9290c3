/*
 * Lifts a soft limit to its hard one and reports what then holds, for open files and address space
 * alike.
 */
#include "ResourceLimits.h"

#include <QtGlobal>

#include <sys/resource.h>

namespace ResourceLimits {

namespace {

qint64 raise(int resource)
{
    struct rlimit limit;
    if (getrlimit(resource, &limit) != 0)
        return -1;
    if (limit.rlim_cur != limit.rlim_max) {
        struct rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // A refused raise leaves `limit` as it was read, so the old soft limit is what gets
        // returned.
        if (setrlimit(resource, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? -1 : qint64(limit.rlim_cur);
}

} // namespace

qint64 raiseOpenFiles()
{
    return raise(RLIMIT_NOFILE);
}

qint64 raiseAddressSpace()
{
    return raise(RLIMIT_AS);
}

void prepareMessageOnly()
{
    qputenv("QT_NO_GLIB", "1");
}

} // namespace ResourceLimits
