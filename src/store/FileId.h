#pragma once

#include <cstdint>

namespace store {

// Which file a name holds: its volume and its number there (the device and inode on Linux, the
// volume serial number and file index on Windows). A file keeps it when renamed; a link to it,
// or a file put in its place, has another one. Plain data, for the last resort too.
struct FileId
{
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    friend bool operator==(const FileId &, const FileId &) = default;
};

} // namespace store
