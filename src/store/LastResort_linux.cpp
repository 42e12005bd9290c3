#include "LastResort_p.h"

#include <unistd.h>

namespace store::LastResort {

void detail::release(std::intptr_t hold) noexcept
{
    ::close(int(hold));
}

void detail::removeIn(std::intptr_t hold, const char *name) noexcept
{
    ::unlinkat(int(hold), name, 0);
}

} // namespace store::LastResort
