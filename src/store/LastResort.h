#pragma once

#include "FileId.h"

#include <cstdint>

// What an end that cannot wait removes: a signal or crash handler, or a failure Qt cannot go on
// after. The working copy's writer registers here, as it goes, the folder it writes in (a hold
// of its own, which outlives every Folder object), the temporary file while it is being written,
// and the copy once it is in place. removeAll() makes async-signal-safe calls only; the file of
// each system holds nothing else, and a test checks what it calls (tests/SignalSafety.cmake).
namespace store::LastResort {

// The folder the files below are in. Takes `hold` (from Folder::duplicate(), or Folder::NoHold)
// over, gives up the one before, and forgets the files registered in it.
void registerFolder(std::intptr_t hold) noexcept;
// The temporary file being written, by its name (ASCII, under 64 bytes); null when there is none.
void registerTemporary(const char *name) noexcept;
// The working copy in place, this process's to remove, by its identity; null once there is none.
void registerCopy(const FileId *copy) noexcept;

// Removes what is registered. A file of that name that was not this process's is not touched:
// it is not registered, or (for the copy) it is not the file registered: a link, or a file put
// in its place. On Windows a copy that SQLite holds open stays: it is not opened for others to
// remove.
void removeAll() noexcept;

} // namespace store::LastResort
