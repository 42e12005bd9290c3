#pragma once

#include <QtGlobal>

class QFile;
class QString;

// What writing the working copy needs of each system (WorkingCopy_linux.cpp, WorkingCopy_win.cpp).
namespace store::detail {

// Writes up to `size` bytes to `fd`; as write(): the count written, or -1 and errno.
qint64 writeFile(int fd, const char *bytes, qint64 size) noexcept;
// Closes `fd`; false when the last of its bytes could not be written.
bool closeFile(int fd) noexcept;

// Copies `size` bytes at `bytes`, which lie in a file the process has mapped read-only (the
// executable, for a built-in image), into the empty file `fd` without reading them through the
// process's memory. False where that cannot be done: the caller then writes them, into an empty
// file. Throws WriteError when the file cannot be emptied again.
bool copyMappedFile(const uchar *bytes, qint64 size, int fd);

} // namespace store::detail

namespace store::detail {

// Writes the whole image into `fd`, at its start. Throws ImageError or WriteError.
void writeImage(QFile &image, int fd, const QString &name);

// Whether the file `fd`, read from where it stands, holds the image byte for byte.
bool holdsImage(QFile &image, int fd);

} // namespace store::detail
