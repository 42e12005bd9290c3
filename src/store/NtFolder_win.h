#pragma once

#include <QtCore/qt_windows.h>

#include <cstddef>

// What the Windows folder and its last resort share: files reached relative to a held folder.
namespace store::nt {

// Removes the file `name` (`length` characters) in the folder `folder`, never a link's target:
// marked for removal, it goes with its last handle. Allocates nothing.
bool removeIn(HANDLE folder, const wchar_t *name, std::size_t length) noexcept;

} // namespace store::nt
