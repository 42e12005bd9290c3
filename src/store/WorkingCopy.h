#pragma once

#include "Folder.h"
#include "Sqlite.h"

#include <QString>

#include <memory>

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

// A file of the copy's name that is not a copy of the collection (the user's own, a link, or
// one that cannot be read) is in the way. It is left as it is, and nothing is written.
class UsersFileError : public std::runtime_error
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
    // file in the same folder that is then renamed into place, so a failed write leaves no
    // half-written file. A file already there is replaced only when it holds the collection
    // byte for byte: a copy left by a run that could not remove it, or another run's in the
    // same folder. Anything else there is the user's and stays untouched (UsersFileError);
    // a folder there fails the write. Where the folder takes no new file but holds a writable
    // copy of the collection (a regular file, not a link), that file becomes the copy.
    // The copy is known from then on by its identity (FileId), not its name. Throws
    // ImageError, UsersFileError or WriteError.
    void write(const QString &imagePath);

    // Whether the copy written is there: the very file, not whatever has come by its name since.
    bool exists() const;

    // Opens the copy in its folder, whatever has become of the folder's name: read-only and as
    // a file that does not change, so that SQLite takes no lock and looks at no other file, never
    // at its journal's, WAL's or shared memory's names beside the copy. Files of those names are
    // the user's, whatever they hold: SQLite would otherwise read them into the data and remove
    // them. Throws Error.
    Database open() const;

    // Deletes the copy written, if it is there. A file put in its place (a link, a copy of
    // someone else's) is not this run's and stays. False when the copy is still there
    // afterwards, or may be: what counts is a look afterwards, not what the removal answered,
    // and a folder that cannot be read says nothing of what it holds.
    bool remove() const noexcept;

private:
    // Throws UsersFileError, or WriteError, unless what is at the copy's name may be replaced:
    // nothing, a folder (which no rename replaces), or a copy of the collection.
    void checkWhatIsThere(QFile &image) const;
    // Where the folder takes no new file (`error` says why): a copy of the collection already
    // there, opened in place, becomes the copy. Throws UsersFileError or WriteError.
    void writeInPlace(QFile &image, int error);
    // Holds the file `name`, the copy to be, and takes its identity. Throws WriteError when
    // the system does not tell it.
    void hold(const QString &name);

    struct Written;
    Folder m_folder;
    // The copy this run wrote, held from its writing to its removal, and shared by every
    // WorkingCopy object of the run (the connection has one).
    std::shared_ptr<Written> m_written;
};

} // namespace store
