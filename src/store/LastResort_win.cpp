#include "LastResort_p.h"
#include "NtFolder_win.h"

namespace store::LastResort {

void detail::release(std::intptr_t hold) noexcept
{
    CloseHandle(reinterpret_cast<HANDLE>(hold));
}

void detail::removeIn(std::intptr_t hold, const char *name, const FileId *id) noexcept
{
    // Nothing allocated: a crash handler may run while the heap is broken.
    wchar_t wideName[64];
    std::size_t length = 0;
    for (; name[length] != '\0'; ++length) {
        if (length + 1 == std::size_t(sizeof wideName / sizeof *wideName))
            return;
        wideName[length] = wchar_t(static_cast<unsigned char>(name[length]));
    }
    nt::removeIn(reinterpret_cast<HANDLE>(hold), wideName, length, id);
}

} // namespace store::LastResort
