#include "WorkingCopy.h"
#include "WorkingCopy_p.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// On Windows a file is either created anew or not at all: a folder that takes no new file gets
// no working copy.
void WorkingCopy::writeInPlace(QFile &, int error) const
{
    throw WriteError("cannot create a file in the working folder: "
                     + std::string(std::strerror(error)));
}

} // namespace store
