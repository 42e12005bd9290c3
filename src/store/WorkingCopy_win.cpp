#include "WorkingCopy_p.h"

#include <algorithm>

#include <io.h>

namespace store {

qint64 detail::writeFile(int fd, const char *bytes, qint64 size) noexcept
{
    return ::_write(fd, bytes, unsigned(std::min<qint64>(size, 1 << 30)));
}

bool detail::closeFile(int fd) noexcept
{
    return ::_close(fd) == 0;
}

// A built-in image is written out from the executable's mapped memory.
bool detail::copyMappedFile(const uchar *, qint64, int)
{
    return false;
}

} // namespace store
