#pragma once

#include "FileId.h"

#include <cstdint>

// What each system does for the last resort (LastResort_linux.cpp, LastResort_win.cpp); both
// may run inside a signal handler or while the process goes down, so neither allocates.
namespace store::LastResort::detail {

// Gives up a hold taken by Folder::duplicate().
void release(std::intptr_t hold) noexcept;
// Removes the file `name` (ASCII) in the held folder, never a link's target; with `id`, only
// when `name` is that very file.
void removeIn(std::intptr_t hold, const char *name, const FileId *id) noexcept;

} // namespace store::LastResort::detail
