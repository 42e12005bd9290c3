#include "LastResort.h"
#include "LastResort_p.h"

#include <atomic>
#include <cstddef>

// Everything here may run inside a signal handler, at any moment: only atomics and the calls of
// each system's file, which are async-signal-safe.
namespace store::LastResort {

namespace {

constexpr std::intptr_t NoHold = -1;
constexpr char CopyName[] = "Pelmaro.db";

std::atomic<std::intptr_t> folder{NoHold};
char temporary[64] = {};
std::atomic<bool> temporaryRegistered{false};
std::atomic<bool> copyRegistered{false};
FileId copyId; // written only while copyRegistered is false

} // namespace

void registerFolder(std::intptr_t hold) noexcept
{
    copyRegistered = false;
    temporaryRegistered = false;
    const std::intptr_t before = folder.exchange(hold);
    if (before != NoHold)
        detail::release(before);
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

void registerCopy(const FileId *copy) noexcept
{
    copyRegistered = false;
    if (!copy)
        return;
    copyId = *copy;
    copyRegistered = true;
}

void removeAll() noexcept
{
    const std::intptr_t held = folder.load();
    if (held == NoHold)
        return;
    if (temporaryRegistered)
        detail::removeIn(held, temporary, nullptr);
    if (copyRegistered)
        detail::removeIn(held, CopyName, &copyId);
}

} // namespace store::LastResort
