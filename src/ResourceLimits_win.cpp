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

void prepareMessageOnly()
{
    // Nothing: the message box needs nothing the program's own start would not.
}

} // namespace ResourceLimits
