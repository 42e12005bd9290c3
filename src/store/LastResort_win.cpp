#include "LastResort.h"
#include "NtFolder_win.h"

#include <atomic>
#include <iterator>

// Everything here may run while the process is going down, from any thread: nothing is
// allocated.
namespace store::LastResort {

namespace {

constexpr wchar_t CopyName[] = L"Pelmaro.db";

std::atomic<HANDLE> folder{nullptr};
wchar_t temporary[64] = {};
std::size_t temporaryLength = 0;
std::atomic<bool> temporaryRegistered{false};
std::atomic<bool> copyRegistered{false};

} // namespace

void registerFolder(std::intptr_t hold) noexcept
{
    copyRegistered = false;
    temporaryRegistered = false;
    const HANDLE before = folder.exchange(hold == -1 ? nullptr : reinterpret_cast<HANDLE>(hold));
    if (before)
        CloseHandle(before);
}

void registerTemporary(const char *name) noexcept
{
    temporaryRegistered = false;
    if (!name)
        return;
    std::size_t length = 0;
    for (; name[length] != '\0' && length + 1 < std::size(temporary); ++length)
        temporary[length] = wchar_t(static_cast<unsigned char>(name[length]));
    temporaryLength = length;
    temporaryRegistered = true;
}

void registerCopy(bool inPlace) noexcept
{
    copyRegistered = inPlace;
}

void removeAll() noexcept
{
    const HANDLE held = folder.load();
    if (!held)
        return;
    if (temporaryRegistered)
        nt::removeIn(held, temporary, temporaryLength);
    if (copyRegistered)
        nt::removeIn(held, CopyName, std::size(CopyName) - 1);
}

} // namespace store::LastResort
