#pragma once

#include "FileId.h"

#include <QtCore/qt_windows.h>

#include <cstddef>

// What the Windows folder and its last resort share: files reached relative to a held folder.
namespace store::nt {

// Removes the file `name` (`length` characters) in the folder `folder`, never a link's target:
// marked for removal, it goes with its last handle. With `id`, only when the file opened is that
// very file and no link: where the system opens a link's target all the same (Wine, for a Unix
// link), the target is another file and stays. Allocates nothing.
bool removeIn(HANDLE folder, const wchar_t *name, std::size_t length, const FileId *id) noexcept;

// The identity of the open file `file`, and whether it is a link (or another reparse point).
bool identityOf(HANDLE file, FileId &id, bool &link) noexcept;

} // namespace store::nt
