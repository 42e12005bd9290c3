#include "LastResort.h"

#include <atomic>

#include <unistd.h>

// Everything here may run inside a signal handler, at any moment: only atomics and
// async-signal-safe calls.
namespace store::LastResort {

namespace {

constexpr char CopyName[] = "Pelmaro.db";

std::atomic<int> folder{-1};
char temporary[64] = {};
std::atomic<bool> temporaryRegistered{false};
std::atomic<bool> copyRegistered{false};

} // namespace

void registerFolder(std::intptr_t hold) noexcept
{
    copyRegistered = false;
    temporaryRegistered = false;
    const int before = folder.exchange(hold < 0 ? -1 : int(hold));
    if (before >= 0)
        ::close(before);
}

void registerTemporary(const char *name) noexcept
{
    temporaryRegistered = false;
    if (!name)
        return;
    std::size_t length = 0;
    for (; name[length] != '\0' && length + 1 < sizeof temporary; ++length)
        temporary[length] = name[length];
    temporary[length] = '\0';
    temporaryRegistered = true;
}

void registerCopy(bool inPlace) noexcept
{
    copyRegistered = inPlace;
}

void removeAll() noexcept
{
    const int held = folder.load();
    if (held < 0)
        return;
    if (temporaryRegistered)
        ::unlinkat(held, temporary, 0);
    if (copyRegistered)
        ::unlinkat(held, CopyName, 0);
}

} // namespace store::LastResort
