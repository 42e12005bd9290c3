#include "ResourceLimits.h"

// Windows sets neither limit on a process of its own.
namespace ResourceLimits {

qint64 raiseOpenFiles()
{
    return -1;
}

qint64 raiseAddressSpace()
{
    return -1;
}

} // namespace ResourceLimits
