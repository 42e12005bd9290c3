/*
 * Unlinks names relative to a held directory descriptor, after a device and inode check when an
 * identity is given.
 */
#include "LastResort_p.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store::LastResort {

void detail::release(std::intptr_t hold) noexcept
{
    ::close(int(hold));
}

void detail::removeIn(std::intptr_t hold, const char *name, const FileId *id) noexcept
{
    if (id) {
        struct stat status;
        // A link is compared by its own inode, not its target's, so it stays; a failed lookup
        // removes nothing either.
        if (::fstatat(int(hold), name, &status, AT_SYMLINK_NOFOLLOW) != 0
            || !(FileId{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)} == *id))
            return;
    }
    ::unlinkat(int(hold), name, 0);
}

} // namespace store::LastResort
