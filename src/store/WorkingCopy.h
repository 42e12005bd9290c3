#pragma once

#include "Folder.h"
#include "Sqlite.h"

#include <QString>

class QFile;

#include <stdexcept>

namespace store {

// The data image could not be found or read.
class ImageError : public std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The working copy could not be created or written.
class WriteError : public std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The throw-away copy of the data image that the program opens for one run. It lives in the
// folder it is given (the process's current folder, not the executable's), held open for the
// run, and is deleted again at exit.
class WorkingCopy
{
public:
    static constexpr const char *FileName = "Pelmaro.db";

    explicit WorkingCopy(Folder folder);
    explicit WorkingCopy(const QString &folder) : WorkingCopy(Folder(folder)) { }

    // Writes `imagePath` (a file or a Qt resource) out byte for byte. The bytes go to a temporary
    // file in the same folder that is then renamed over the copy, so a failed write leaves no
    // half-written file and a symbolic link at the path is replaced, not followed. Where the
    // folder takes no new file but holds a writable copy (a regular file, not a link), the
    // bytes are written into that file and read back to check them.
    // Throws ImageError or WriteError.
    void write(const QString &imagePath) const;

    bool exists() const;

    // Opens the copy in its folder, whatever has become of the folder's name. Throws Error.
    Database open(Database::OpenMode mode) const;

    // Deletes the file if there is one. False when a file is still there afterwards, or may be:
    // what counts is a look afterwards, not what the removal answered, and a folder that cannot
    // be read says nothing of what it holds.
    bool remove() const noexcept;

private:
    // Where the folder takes no new file (`error` says why): each system's own answer.
    void writeInPlace(QFile &image, int error) const;

    Folder m_folder;
};

} // namespace store
