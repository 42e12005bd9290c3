// The poem store: the working copy's life, the connection's settings, and the one result set.

#include "ImageWriter.h"
#include "TestSupport.h"
#include "store/Connection.h"
#include "store/LongLike.h"
#include "store/LastResort.h"
#include "store/Query.h"
#include "store/WorkingCopy.h"

#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <utility>

#ifdef Q_OS_WIN
#include <QThread>
#include <QtCore/qt_windows.h>

#include <functional>

#include <filesystem>
#endif

#ifdef Q_OS_UNIX
#include "OutsideEnd.h"

#include <csignal>
#include <exception>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// A database with tbl_Data holding the given (CIM, VERS) pairs; a null QString stores NULL.
QString makeCollection(const QString &path, const QList<QPair<QString, QString>> &rows)
{
    store::Database db(path, store::Database::OpenMode::ReadWriteCreate);
    db.exec(CreateTableSql);
    store::Statement insert(db, "INSERT INTO tbl_Data (CIM, VERS) VALUES (?1, ?2)");
    for (const auto &[title, text] : rows) {
        title.isNull() ? insert.bindNull(1) : insert.bind(1, title);
        text.isNull() ? insert.bindNull(2) : insert.bind(2, text);
        insert.step();
        insert.reset();
    }
    return path;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QList<QPair<QString, QString>> numbered(int count)
{
    QList<QPair<QString, QString>> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QString("Cím %1").arg(i), QString("Cím %1\r\n\r\nSor %1").arg(i)});
    return rows;
}

// A collection in a scratch folder, connected, with a closed query over it.
struct OpenCollection
{
    explicit OpenCollection(const QList<QPair<QString, QString>> &rows)
    {
        connection.setDatabase(makeCollection(folder.file("c.db"), rows));
        connection.open();
    }

    ScratchFolder folder;
    store::Connection connection;
    store::Query query{connection};
};


#ifdef Q_OS_WIN
// The Unix path of a file under Wine; empty elsewhere.
QString unixPath(const QString &windows)
{
    using UnixName = char *(__cdecl *)(const wchar_t *);
    static const auto unixName = reinterpret_cast<UnixName>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    if (!unixName)
        return {};
    char *name =
            unixName(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(windows).utf16()));
    const QString path = QString::fromUtf8(name);
    HeapFree(GetProcessHeap(), 0, name);
    return path;
}

// Runs a Unix tool of /bin under Wine, which starts one like any program, and waits until
// `done` holds: Wine hands on neither its end nor its exit status.
bool runUnixTool(const QString &tool, const QStringList &arguments, std::function<bool()> done)
{
    QString line = "Z:\\bin\\" + tool;
    for (const QString &argument : arguments)
        line += " \"" + argument + '"';
    std::wstring text = line.toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (QDeadlineTimer deadline(30'000); !done();) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}
#endif

// Puts, from outside the program, something of the user's in place of the copy at `path`: a
// symbolic link to `users`, a copy of `users` renamed over it, or another name of `users`
// itself. False where that cannot be done here. Under Wine the Unix tools do it: Windows' own
// calls cannot make a link there, nor take the name of a file that is still held open.
bool replaceCopy(const QString &put, const QString &users, const QString &path)
{
    const QByteArray bytes = readAll(users);
    const auto holds = [bytes](const QString &file) {
        return [bytes, file] { return readAll(file) == bytes; };
    };
#ifdef Q_OS_WIN
    const QString from = unixPath(users), to = unixPath(path);
    if (from.isEmpty() || to.isEmpty())
        return false;
    if (put == "link")
        return runUnixTool("ln", {"-sfn", from, to}, holds(path));
    if (put == "hard link")
        return runUnixTool("ln", {"-f", from, to}, holds(path));
    return runUnixTool("cp", {from, to + ".new"}, holds(path + ".new"))
            && runUnixTool("mv", {"-f", to + ".new", to}, [path] {
                   return !QFileInfo::exists(path + ".new");
               })
            && holds(path)();
#else
    if (put == "file") {
        return QFile::copy(users, path + ".new")
                && ::rename(QFile::encodeName(path + ".new").constData(),
                            QFile::encodeName(path).constData())
                == 0
                && holds(path)();
    }
    QFile::remove(path);
    return (put == "link" ? QFile::link(users, path)
                          : ::link(QFile::encodeName(users).constData(),
                                   QFile::encodeName(path).constData())
                          == 0)
            && holds(path)();
#endif
}

// Every row of tbl_Data as the connection reads it, in one text.
QString everyRow(const store::Connection &connection)
{
    store::Statement rows(connection.handle(),
                          "SELECT group_concat(AZ || CIM || VERS, '|') FROM tbl_Data");
    return rows.step() ? rows.columnText(0) : QString();
}

} // namespace

class TestStore : public QObject
{
    Q_OBJECT

private slots:
    void workingCopyIsWrittenByteForByteAndRemoved_data();
    void workingCopyIsWrittenByteForByteAndRemoved();
    void workingCopyReplacesOnlyACopyOfTheCollection_data();
    void workingCopyReplacesOnlyACopyOfTheCollection();
#ifdef Q_OS_UNIX
    void aFileThatComesWhileTheCopyIsWrittenIsKept();
#endif
    void workingCopyFailuresAreToldApart();
    void workingCopyStaysInItsFolder_data();
    void workingCopyStaysInItsFolder();
    void workingCopyInAFolderThatTakesNoNewFile_data();
    void workingCopyInAFolderThatTakesNoNewFile();
    void workingCopyLeftIsReported();
    void workingCopyGoesInTheLastResort();
    void aFileInTheCopysPlaceIsTheUsers_data();
    void aFileInTheCopysPlaceIsTheUsers();
    void sqliteNeverTouchesFilesNamedLikeItsOwn_data();
    void sqliteNeverTouchesFilesNamedLikeItsOwn();
#ifdef Q_OS_UNIX
    void aCrashWhileWritingLeavesNothing();
#endif
    void connectionRunsItsPragmas();
    void connectionClosesItsQueriesFirst();
    void openFailureLeavesQueryClosed();

    void movesAndFlags_data();
    void movesAndFlags();
    void rowsComeInStorageOrder();
    void listingWithGapsInTheIds_data();
    void listingWithGapsInTheIds();

    void searchCountsThePoemsThatContainThePhrase_data();
    void searchCountsThePoemsThatContainThePhrase();
    void emptyAndNullColumns_data();
    void emptyAndNullColumns();
    void showAllRestoresTheListing();
    void longLikeAgreesWithLike_data();
    void longLikeAgreesWithLike();
    void phrasesLongerThanLikeTakes_data();
    void phrasesLongerThanLikeTakes();
};

void TestStore::workingCopyIsWrittenByteForByteAndRemoved_data()
{
    QTest::addColumn<QString>("image");
    QTest::newRow("from a file") << builtImage();
    // Inside this test's own executable, as the program carries it: on Linux the kernel copies
    // it from its place in the executable file.
    QTest::newRow("built in") << ":/RESOURCE_1";
}

void TestStore::workingCopyIsWrittenByteForByteAndRemoved()
{
    QFETCH(QString, image);
    ScratchFolder folder;
    store::WorkingCopy copy(folder.path());
    const QString path = folder.file("Pelmaro.db");
    QVERIFY(!copy.exists());

    copy.write(image);
    QVERIFY(copy.exists());
    QVERIFY(readAll(path) == readAll(builtImage()));
    QVERIFY(QFileInfo(path).isWritable()); // not the read-only copy a resource gives
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), {"Pelmaro.db"});

    copy.remove();
    QVERIFY(!copy.exists());
    copy.remove(); // nothing there: still silent
    QVERIFY(QDir(folder.path()).isEmpty());
}

void TestStore::workingCopyReplacesOnlyACopyOfTheCollection_data()
{
    QTest::addColumn<QString>("name");   // of what is there
    QTest::addColumn<QString>("there");  // what it is
    QTest::addColumn<bool>("large");     // an image of several pieces, not the built one
    QTest::addColumn<bool>("replaced");  // or left as it is, and nothing written

    QTest::newRow("a copy left by an earlier run") << "Pelmaro.db" << "the image" << false << true;
    QTest::newRow("a copy of a large image") << "Pelmaro.db" << "the image" << true << true;
    QTest::newRow("a file of the user's") << "Pelmaro.db" << "text" << false << false;
    QTest::newRow("a read-only file of the user's")
            << "Pelmaro.db" << "read-only text" << false << false;
    QTest::newRow("an empty file") << "Pelmaro.db" << "nothing" << false << false;
    QTest::newRow("the image cut short") << "Pelmaro.db" << "one byte less" << false << false;
    QTest::newRow("the image and a byte more") << "Pelmaro.db" << "one byte more" << false
                                               << false;
    QTest::newRow("the image, its last byte changed")
            << "Pelmaro.db" << "last byte changed" << false << false;
    QTest::newRow("a large image, its last byte changed")
            << "Pelmaro.db" << "last byte changed" << true << false;
    // The same file on Windows, whose names ignore case; another one on Linux.
    QTest::newRow("a file of the user's named PELMARO.DB")
            << "PELMARO.DB" << "text" << false << false;
#ifdef Q_OS_UNIX
    QTest::newRow("a link to a copy") << "Pelmaro.db" << "link to the image" << false << false;
    QTest::newRow("a dangling link") << "Pelmaro.db" << "dangling link" << false << false;
    QTest::newRow("a file that may not be read")
            << "Pelmaro.db" << "unreadable image" << false << false;
    QTest::newRow("a pipe") << "Pelmaro.db" << "pipe" << false << false;
#endif
}

// A file of the copy's name is replaced only when it holds the collection byte for byte: what
// a run that could not remove its copy left. Anything else there is the user's: it stays as it
// is, and nothing is written beside it.
void TestStore::workingCopyReplacesOnlyACopyOfTheCollection()
{
    QFETCH(QString, name);
    QFETCH(QString, there);
    QFETCH(bool, large);
    QFETCH(bool, replaced);
    ScratchFolder folder;
    QTemporaryDir outside;
    QString image = imageForAnyone(); // read by nobody in one row
    if (large) {
        // Longer than the pieces it is compared in, its last byte in a piece of its own.
        image = outside.filePath("large.db");
        QByteArray bytes(5 * (1 << 20) / 2, 'v');
        for (qsizetype i = 0; i < bytes.size(); i += 4099)
            bytes[i] = char(i / 4099);
        writeFile(image, bytes);
    }
    QByteArray bytes = readAll(image);
    const QString path = folder.file(name);
    const QString target = outside.filePath("target.db");
    if (there == "text" || there == "read-only text")
        bytes = QByteArray("Kedves jegyzeteim a versekről.\n").repeated(100);
    else if (there == "nothing")
        bytes.clear();
    else if (there == "one byte less")
        bytes.chop(1);
    else if (there == "one byte more")
        bytes.append('\0');
    else if (there == "last byte changed")
        bytes.back() = char(bytes.back() ^ 1);
#ifdef Q_OS_UNIX
    if (there == "link to the image" || there == "dangling link") {
        if (there == "link to the image")
            writeFile(target, bytes);
        QVERIFY(QFile::link(target, path));
    } else if (there == "pipe") {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else
#endif
    {
        writeFile(path, bytes);
    }
    if (there == "read-only text")
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadOther));
    std::optional<Unprivileged> nobody;
    if (there == "unreadable image") {
        // Root reads any file: the test acts as another user, in a folder open to all.
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner
                                              | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::WriteGroup | QFile::ExeGroup
                                              | QFile::ReadOther | QFile::WriteOther
                                              | QFile::ExeOther));
        nobody.emplace();
    }
    const auto entries = [&] {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                     | QDir::System | QDir::Hidden,
                                             QDir::Name);
    };
    const QStringList before = entries();

    store::WorkingCopy copy(folder.path());
    bool sameFile = name == "Pelmaro.db";
#ifdef Q_OS_WIN
    sameFile = true;
#endif
    if (replaced || !sameFile) {
        copy.write(image);
    } else {
        QVERIFY_THROWS_EXCEPTION(store::UsersFileError, copy.write(image));
    }
    nobody.reset();
    const QStringList after = entries();
    if (QFile::exists(target))
        QCOMPARE(readAll(target), bytes);
    if (!replaced && sameFile) {
        QCOMPARE(after, before);
        QCOMPARE(QFileInfo(path).symLinkTarget(), QFileInfo(path).isSymLink() ? target : "");
        if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink()) {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
            QCOMPARE(readAll(path), bytes);
        }
        return;
    }
    QVERIFY(!QFileInfo(folder.file("Pelmaro.db")).isSymLink());
    QVERIFY(readAll(folder.file("Pelmaro.db")) == readAll(image));
    if (!sameFile) {
        QCOMPARE(after, QStringList({"PELMARO.DB", "Pelmaro.db"}));
        QCOMPARE(readAll(path), bytes);
    } else {
        QCOMPARE(after, QStringList{"Pelmaro.db"});
    }
}

#ifdef Q_OS_UNIX
// A file of the user's that comes while the copy is being written is not replaced either.
void TestStore::aFileThatComesWhileTheCopyIsWrittenIsKept()
{
    ScratchFolder folder;
    ScratchFolder elsewhere;
    // An image that comes through a pipe, as slowly as the test wishes.
    const QByteArray image = QFile::encodeName(elsewhere.file("image"));
    QVERIFY(::mkfifo(image.constData(), 0600) == 0);
    std::exception_ptr thrown;
    std::thread writer([&] {
        try {
            store::WorkingCopy(folder.path()).write(QFile::decodeName(image));
        } catch (...) {
            thrown = std::current_exception();
        }
    });
    int pipe = -1;
    bool finished = false;
    const auto finish = [&] {
        if (std::exchange(finished, true))
            return;
        if (pipe < 0) // the writer waits for the pipe's other end first
            pipe = ::open(image.constData(), O_WRONLY);
        ::close(pipe);
        writer.join();
    };
    const auto onFailure = qScopeGuard(finish);
    pipe = ::open(image.constData(), O_WRONLY);
    QVERIFY(pipe >= 0);
    QCOMPARE(::write(pipe, "SQLite format 3", 16), 16);
    QTRY_COMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1); // its temporary file
    const QByteArray users("Kedves jegyzeteim a versekről.\n");
    writeFile(folder.file("Pelmaro.db"), users);
    finish();

    QVERIFY(thrown);
    QVERIFY_THROWS_EXCEPTION(store::UsersFileError, std::rethrow_exception(thrown));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"Pelmaro.db"});
    QCOMPARE(readAll(folder.file("Pelmaro.db")), users);
}
#endif

void TestStore::workingCopyFailuresAreToldApart()
{
    ScratchFolder folder;
    QVERIFY_THROWS_EXCEPTION(store::ImageError,
                             store::WorkingCopy(folder.path()).write(":/no/such/image"));
    QVERIFY(QDir(folder.path()).isEmpty());

    // A folder that cannot be written: one that is not there, and for an ordinary user one
    // without write permission. Nothing may be left behind in either.
    QVERIFY_THROWS_EXCEPTION(store::WriteError,
                             store::WorkingCopy(folder.file("missing")).write(builtImage()));
#ifdef Q_OS_UNIX
    if (geteuid() != 0) {
        QVERIFY(QDir().mkdir(folder.file("locked")));
        QFile::setPermissions(folder.file("locked"), QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY_THROWS_EXCEPTION(store::WriteError,
                                 store::WorkingCopy(folder.file("locked")).write(builtImage()));
        QVERIFY(QDir(folder.file("locked")).isEmpty());
    }
#endif
    // Nor is a copy opened in a folder that could not be held: SQLite must not make a
    // temporary database of its own instead.
    QVERIFY_THROWS_EXCEPTION(store::Error,
                             store::WorkingCopy(folder.file("missing")).open());
    // A folder in the way of the file itself.
    QVERIFY(QDir().mkdir(folder.file("Pelmaro.db")));
    QVERIFY_THROWS_EXCEPTION(store::WriteError,
                             store::WorkingCopy(folder.path()).write(builtImage()));
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             {"Pelmaro.db"});
}

void TestStore::workingCopyStaysInItsFolder_data()
{
    QTest::addColumn<QString>("name");    // of the folder, under a scratch folder
    QTest::addColumn<QString>("renamed"); // what it is renamed to while the copy is there
    QTest::newRow("a name beyond Latin-1") << "Őszi versek ☃" << "";
    QTest::newRow("renamed while the copy is there") << "versek" << "Őszi versek ☃";
    QTest::newRow("deeper than Windows' MAX_PATH")
            << QStringList(8, QString(40, 'a')).join('/') << "";
}

// The copy is written, opened and removed in the folder it was given, whatever its name or depth
// and wherever the folder has gone since.
void TestStore::workingCopyStaysInItsFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, renamed);
    ScratchFolder scratch;
    QVERIFY(QDir(scratch.path()).mkpath(name));
    store::WorkingCopy copy{store::Folder(scratch.file(name))};
    copy.write(builtImage());
    QString folder = scratch.file(name);
    if (!renamed.isEmpty()) {
        QVERIFY(QDir(scratch.path()).rename(name, renamed));
        folder = scratch.file(renamed);
    }
    QVERIFY(copy.exists());
    QVERIFY(readAll(folder + "/Pelmaro.db") == readAll(builtImage()));
    // Windows follows a renamed folder; Wine opens files in it by its old path.
    const bool wineRenamed = !renamed.isEmpty() && runningUnderWine();
    if (!wineRenamed) {
        store::Connection connection;
        connection.setDatabase(copy);
        connection.open();
        store::Statement count(connection.handle(), "SELECT count(*) FROM tbl_Data");
        QVERIFY(count.step());
        QCOMPARE(count.columnInt64(0), 22);
    }
    // Removed is what a look from outside finds, whatever the removal answered: Wine answers
    // success for a file in a renamed folder, and leaves it there.
    const bool removed = copy.remove();
    QCOMPARE(removed, !QFile::exists(folder + "/Pelmaro.db"));
    if (!removed && wineRenamed)
        QSKIP("Wine removes files by the old path of a renamed folder");
    QVERIFY(removed);
    QVERIFY(QDir(folder).isEmpty());
}

void TestStore::workingCopyInAFolderThatTakesNoNewFile_data()
{
    QTest::addColumn<QString>("there");
    QTest::addColumn<bool>("users"); // what is there holds the user's bytes, not the image
    QTest::addColumn<QString>("outcome");
    QTest::newRow("a writable copy: it becomes the copy") << "writable file" << false
                                                          << "written";
    QTest::newRow("a writable file of the user's is left alone")
            << "writable file" << true << "the user's";
    QTest::newRow("a copy that cannot be written") << "read-only file" << false << "no copy";
    QTest::newRow("a link to a writable copy is never followed") << "link" << false
                                                                 << "the user's";
    QTest::newRow("nothing") << "nothing" << false << "no copy";
}

void TestStore::workingCopyInAFolderThatTakesNoNewFile()
{
    QFETCH(QString, there);
    QFETCH(bool, users);
    QFETCH(QString, outcome);
#ifdef Q_OS_WIN
    QSKIP("The collection is written into an existing file only on Unix");
#endif
    ScratchFolder folder;
    QTemporaryDir outside;
    const QString path = folder.file("Pelmaro.db");
    const QString target = outside.filePath("target.db");
    const QByteArray bytes = users ? QByteArray(1 << 20, 'x') : readAll(builtImage());
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
            | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    for (const QString &file : {path, target}) {
        writeFile(file, bytes);
        QVERIFY(QFile::setPermissions(file, permissions));
    }
    if (there == "read-only file")
        QVERIFY(QFile::setPermissions(path,
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    if (there == "link" || there == "nothing")
        QVERIFY(QFile::remove(path));
    if (there == "link")
        QVERIFY(QFile::link(target, path));
    const auto open = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(folder.path(), open));
    QVERIFY(QFile::setPermissions(outside.path(), open | QFile::WriteOwner));

    store::WorkingCopy copy(folder.path());
    {
        const Unprivileged nobody;
        if (outcome == "written") {
            copy.write(imageForAnyone());
        } else if (outcome == "the user's") {
            QVERIFY_THROWS_EXCEPTION(store::UsersFileError, copy.write(imageForAnyone()));
        } else {
            QVERIFY_THROWS_EXCEPTION(store::WriteError, copy.write(imageForAnyone()));
        }
    }
    // Nor does the last resort take what is not the program's; as root, nothing stops it.
    if (outcome != "written")
        store::LastResort::removeAll();
    QFile::setPermissions(folder.path(), open | QFile::WriteOwner);
    if (outcome == "written")
        QVERIFY(readAll(path) == readAll(builtImage()));
    else if (there != "nothing")
        QCOMPARE(readAll(path), bytes);
    QCOMPARE(readAll(target), bytes);
    QCOMPARE(QFileInfo(path).isSymLink(), there == "link");
}

void TestStore::workingCopyLeftIsReported()
{
    ScratchFolder folder;
    store::WorkingCopy copy(folder.path());
#ifdef Q_OS_WIN
    // Another program holds the copy open and does not share its removal.
    copy.write(builtImage());
    {
        QFile holder(folder.file("Pelmaro.db"));
        QVERIFY(holder.open(QIODevice::ReadOnly));
        QVERIFY(!copy.remove());
        QVERIFY(copy.exists());
    }
#else
    // A folder that the user may no longer change.
    const auto open = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther;
    const auto writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    QVERIFY(QFile::setPermissions(folder.path(), open | writable));
    {
        const Unprivileged nobody;
        copy.write(imageForAnyone());
    }
    // Read-only, the folder still shows the copy; closed, it shows nothing at all, and a copy
    // that cannot be seen is not a copy gone.
    for (const QFile::Permissions now : {QFile::Permissions(open), QFile::Permissions()}) {
        QVERIFY(QFile::setPermissions(folder.path(), now));
        {
            const Unprivileged nobody;
            QVERIFY(!copy.remove());
        }
        QVERIFY(copy.exists());
    }
    QVERIFY(QFile::setPermissions(folder.path(), open | QFile::WriteOwner));
#endif
    QVERIFY(copy.remove());
    QVERIFY(copy.remove()); // nothing there is nothing left
}

void TestStore::workingCopyGoesInTheLastResort()
{
    ScratchFolder folder;
    {
        store::WorkingCopy copy(folder.path());
        copy.write(builtImage());
    } // the copy outlives the objects, as in a signal handler at any moment
    store::LastResort::removeAll();
    QVERIFY(QDir(folder.path()).isEmpty());

    // Removed at exit already: the last resort leaves a new file of that name alone.
    store::WorkingCopy copy(folder.path());
    copy.write(builtImage());
    QVERIFY(copy.remove());
    QFile somebodys(folder.file("Pelmaro.db"));
    QVERIFY(somebodys.open(QIODevice::WriteOnly));
    somebodys.close();
    store::LastResort::removeAll();
    QVERIFY(somebodys.exists());
}

void TestStore::aFileInTheCopysPlaceIsTheUsers_data()
{
    QTest::addColumn<QString>("put");      // what takes the copy's place while the run goes on
    QTest::addColumn<bool>("lastResort"); // removed by the last resort, not at exit
    for (const bool lastResort : {false, true}) {
        const char *const by = lastResort ? ", by the last resort" : ", at exit";
        QTest::addRow("a link to a file of the user's%s", by) << "link" << lastResort;
        QTest::addRow("a file of the user's renamed over it%s", by) << "file" << lastResort;
        QTest::addRow("another name of a file of the user's%s", by) << "hard link"
                                                                      << lastResort;
    }
}

// The copy written is known by its identity: whatever the user puts in its place during the
// run (a link to a file of theirs, a file of theirs) is theirs, and stays, with what it points
// to. Only the run's own copy, gone with it, is not there any more.
void TestStore::aFileInTheCopysPlaceIsTheUsers()
{
    QFETCH(QString, put);
    QFETCH(bool, lastResort);
    ScratchFolder folder;
    QTemporaryDir outside;
    const QString path = folder.file("Pelmaro.db");
    const QString users = outside.filePath("jegyzetek.db");
    const QByteArray bytes("Kedves jegyzeteim a versekről.\n");
    writeFile(users, bytes);

    std::optional<store::WorkingCopy> copy(std::in_place, folder.path());
    copy->write(builtImage());
    if (!replaceCopy(put, users, path))
        QSKIP("Nothing can take the copy's place from outside here");
    QVERIFY(!copy->exists());
    if (lastResort) {
        copy.reset(); // as a signal or crash handler finds it, at any moment
        store::LastResort::removeAll();
    } else {
        QVERIFY(copy->remove()); // nothing of the run's is left
    }
    QCOMPARE(readAll(users), bytes);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(readAll(path), bytes);
#ifdef Q_OS_WIN
    // Wine shows a Unix link as the file it points to, and would remove that file with it.
    if (put == "link")
        QVERIFY(runUnixTool("rm", {unixPath(path)}, [path] { return !QFileInfo::exists(path); }));
#else
    QCOMPARE(QFileInfo(path).isSymLink(), put == "link");
#endif
}

void TestStore::sqliteNeverTouchesFilesNamedLikeItsOwn_data()
{
    QTest::addColumn<QStringList>("suffixes"); // of the files beside the copy
    QTest::addColumn<bool>("wal");             // a WAL that SQLite would take as the copy's own
    QTest::newRow("a journal") << QStringList{"-journal"} << false;
    QTest::newRow("a WAL") << QStringList{"-wal"} << false;
    QTest::newRow("shared memory") << QStringList{"-shm"} << false;
    QTest::newRow("all three") << QStringList{"-journal", "-wal", "-shm"} << false;
    QTest::newRow("a working WAL of another database of the collection")
            << QStringList{"-wal", "-shm"} << true;
}

// Files named like the journal, WAL or shared memory that SQLite would keep beside the copy are
// the user's, whatever they hold: SQLite never reads them into the data, nor removes them.
void TestStore::sqliteNeverTouchesFilesNamedLikeItsOwn()
{
    QFETCH(QStringList, suffixes);
    QFETCH(bool, wal);
    ScratchFolder folder;
    QMap<QString, QByteArray> users;
    for (const QString &suffix : suffixes)
        users[suffix] = QByteArray("Kedves jegyzeteim a versekről (%1).\n")
                                .replace("%1", suffix.toUtf8())
                                .repeated(200);
    if (wal) {
        // The collection with every title changed, the change still in its WAL: a WAL that
        // fits the copy page for page.
        QTemporaryDir other;
        const QString changed = other.filePath("Pelmaro.db");
        QVERIFY(QFile::copy(builtImage(), changed));
        QVERIFY(QFile::setPermissions(changed, QFile::ReadOwner | QFile::WriteOwner));
        store::Database db(changed, store::Database::OpenMode::ReadWrite);
        db.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                " UPDATE tbl_Data SET CIM = 'Idegen cím'");
        for (const QString &suffix : suffixes)
            users[suffix] = readAll(changed + suffix);
        QVERIFY(!users["-wal"].isEmpty());
    }

    store::Connection reference;
    reference.setDatabase(builtImage());
    reference.open();
    const QString collection = everyRow(reference);

    store::WorkingCopy copy(folder.path());
    copy.write(builtImage());
    for (const auto &[suffix, bytes] : users.asKeyValueRange())
        writeFile(folder.file("Pelmaro.db" + suffix), bytes);
    {
        store::Connection connection;
        connection.setDatabase(copy);
        connection.open();
        QCOMPARE(everyRow(connection), collection);
    }
    QVERIFY(copy.remove());
    QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left.size(), users.size());
    for (const auto &[suffix, bytes] : users.asKeyValueRange())
        QVERIFY2(readAll(folder.file("Pelmaro.db" + suffix)) == bytes, qPrintable(suffix));
}

#ifdef Q_OS_UNIX
// A fault (an abort) while the image is being written, before its temporary file has been renamed into
// place: the last resort removes the temporary file as well.
void TestStore::aCrashWhileWritingLeavesNothing()
{
    ScratchFolder folder;
    ScratchFolder elsewhere;
    // An image that comes through a pipe and stops half-way, as long as the test wishes.
    const QByteArray image = QFile::encodeName(elsewhere.file("image"));
    QVERIFY(::mkfifo(image.constData(), 0600) == 0);
    const pid_t child = fork();
    if (child == 0) {
        const struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // As the program finds it: Qt Test's handler is not there, nor a block of it.
        std::signal(SIGABRT, SIG_DFL);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGABRT);
        pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
        OutsideEnd::prepare(&store::LastResort::removeAll);
        try {
            store::WorkingCopy(folder.path()).write(QFile::decodeName(image));
        } catch (...) {
        }
        _exit(0);
    }
    QVERIFY(child > 0);
    const int pipe = ::open(image.constData(), O_WRONLY);
    QVERIFY(pipe >= 0);
    QCOMPARE(::write(pipe, "SQLite format 3", 16), 16);
    QTRY_COMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);
    ::kill(child, SIGABRT);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    ::close(pipe);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGABRT);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
}
#endif

void TestStore::connectionRunsItsPragmas()
{
    ScratchFolder folder;
    store::WorkingCopy(folder.path()).write(builtImage());
    store::Connection connection;
    QCOMPARE(connection.pragmaStatements(),
             QStringList({"PRAGMA cache_size = 500", "PRAGMA locking_mode = Exclusive",
                          "PRAGMA synchronous = Off", "PRAGMA journal_mode = Off",
                          "PRAGMA foreign_keys = On"}));
    connection.setDatabase(folder.file("Pelmaro.db"));
    connection.open();

    const QList<QPair<QString, QString>> readBack = {
        {"cache_size", "500"}, {"locking_mode", "exclusive"}, {"synchronous", "0"},
        {"journal_mode", "off"}, {"foreign_keys", "1"}};
    for (const auto &[pragma, value] : readBack) {
        store::Statement statement(connection.handle(), "PRAGMA " + pragma);
        QVERIFY(statement.step());
        QCOMPARE(statement.columnText(0), value);
    }
    // Failures carry their extended result codes: SQLITE_CONSTRAINT_UNIQUE here.
    try {
        connection.handle().exec("CREATE TEMP TABLE t (x UNIQUE);"
                                 " INSERT INTO t VALUES (1); INSERT INTO t VALUES (1)");
        QFAIL("a duplicate went in");
    } catch (const store::Error &error) {
        QCOMPARE(error.code(), 19);
        QCOMPARE(error.extendedCode(), 2067);
    }

    connection.close();
    QVERIFY_THROWS_EXCEPTION(std::logic_error, connection.handle());
}

void TestStore::connectionClosesItsQueriesFirst()
{
    OpenCollection open(numbered(3));
    store::Query &query = open.query;
    query.open();
    QSignalSpy changed(&query, &store::Query::dataSetChanged);
    open.connection.close();
    QVERIFY(!query.isActive());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(query.count(), 0);
    QCOMPARE(query.currentTitle(), QString());
}

void TestStore::openFailureLeavesQueryClosed()
{
    ScratchFolder folder;
    store::Connection connection;
    connection.setDatabase(folder.file("empty.db")); // created empty: no table in it
    connection.open();
    store::Query query(connection);
    try {
        query.open();
        QFAIL("a query over a missing table opened");
    } catch (const store::Error &error) {
        QCOMPARE(error.code(), 1); // SQLITE_ERROR
        QVERIFY2(QString(error.what()).contains("tbl_Data"), error.what());
    }
    QVERIFY(!query.isActive());
    QCOMPARE(query.sql(), QString("Select * from tbl_Data"));
}

// Each step is one operation; after it, the current row, the two flags, and how many
// notifications the step sent (dataSetChanged or scrolled).
void TestStore::movesAndFlags_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected"); // per step: "row bof eof notifications"

    QTest::newRow("open, then walk down and back")
            << 3 << "open next next prior prior"
            << "0 1 0 1|1 0 0 1|2 0 0 1|1 0 0 1|0 0 0 1";
    QTest::newRow("prior on the first row sets the flag only, then does nothing")
            << 3 << "open next prior prior prior"
            << "0 1 0 1|1 0 0 1|0 0 0 1|0 1 0 0|0 1 0 0";
    QTest::newRow("next runs off the end the same way")
            << 3 << "open last next next prior"
            << "0 1 0 1|2 0 1 1|2 0 1 0|2 0 1 0|1 0 0 1";
    QTest::newRow("first and last set their flag even where the row stays")
            << 3 << "open first last last first"
            << "0 1 0 1|0 1 0 1|2 0 1 1|2 0 1 1|0 1 0 1";
    QTest::newRow("a single row")
            << 1 << "open next prior last first"
            << "0 1 0 1|0 1 1 0|0 1 1 0|0 0 1 1|0 1 0 1";
    QTest::newRow("an empty result has both flags and no row")
            << 0 << "open first next prior last"
            << "-1 1 1 1|-1 1 1 0|-1 1 1 0|-1 1 1 0|-1 1 1 0";
    QTest::newRow("the list picks a row: flags clear, the same row changes nothing")
            << 4 << "open pick2 pick2 pick0 pick9"
            << "0 1 0 1|2 0 0 1|2 0 0 0|0 0 0 1|0 0 0 0";
    QTest::newRow("closed: no row, both flags, moves do nothing")
            << 3 << "open close next last"
            << "0 1 0 1|-1 1 1 1|-1 1 1 0|-1 1 1 0";
}

void TestStore::movesAndFlags()
{
    QFETCH(int, rows);
    QFETCH(QString, steps);
    QFETCH(QString, expected);

    OpenCollection open(numbered(rows));
    store::Query &query = open.query;
    QSignalSpy opened(&query, &store::Query::dataSetChanged);
    QSignalSpy scrolled(&query, &store::Query::scrolled);

    const QStringList operations = steps.split(' ');
    const QStringList outcomes = expected.split('|');
    QCOMPARE(operations.size(), outcomes.size());
    for (int i = 0; i < operations.size(); ++i) {
        const QString &step = operations[i];
        const int before = int(opened.count() + scrolled.count());
        if (step == "open")
            query.open();
        else if (step == "close")
            query.close();
        else if (step == "first")
            query.moveFirst();
        else if (step == "prior")
            query.movePrior();
        else if (step == "next")
            query.moveNext();
        else if (step == "last")
            query.moveLast();
        else if (step.startsWith("pick"))
            query.moveTo(step.mid(4).toInt());
        const QString actual = QString("%1 %2 %3 %4")
                                       .arg(query.currentRow())
                                       .arg(int(query.atBeginning()))
                                       .arg(int(query.atEnd()))
                                       .arg(opened.count() + scrolled.count() - before);
        QVERIFY2(actual == outcomes[i],
                 qPrintable(QString("after step %1 (%2): %3, expected %4")
                                    .arg(i + 1).arg(step, actual, outcomes[i])));
    }
}

void TestStore::rowsComeInStorageOrder()
{
    ScratchFolder folder;
    const QString path = makeCollection(folder.file("c.db"), numbered(5));
    {
        // Rows stored out of title order: the row id decides, not the title.
        store::Database db(path, store::Database::OpenMode::ReadWrite);
        db.exec("UPDATE tbl_Data SET CIM = 'A' WHERE AZ = 5;"
                "UPDATE tbl_Data SET CIM = 'Z' WHERE AZ = 1");
    }
    store::Connection connection;
    connection.setDatabase(path);
    connection.open();
    store::Query query(connection);
    query.open();
    QCOMPARE(query.count(), 5);
    QCOMPARE(query.title(0), QString("Z"));
    QCOMPARE(query.title(4), QString("A"));
    QCOMPARE(query.title(5), QString());
    QCOMPARE(query.title(-1), QString());
    query.moveNext();
    QCOMPARE(query.currentTitle(), QString("Cím 2"));
    QCOMPARE(query.currentText(), QString("Cím 2\r\n\r\nSor 2"));
}

void TestStore::listingWithGapsInTheIds_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("titles");

    const QStringList all = {"Cím 1", "Cím 2", "Cím 3", "Cím 4"};
    QTest::newRow("no gap") << "" << all;
    QTest::newRow("a row gone in the middle")
            << "DELETE FROM tbl_Data WHERE AZ = 2" << QStringList({"Cím 1", "Cím 3", "Cím 4"});
    QTest::newRow("ids starting late")
            << "DELETE FROM tbl_Data WHERE AZ < 3" << QStringList({"Cím 3", "Cím 4"});
    QTest::newRow("a far id at the end")
            << "UPDATE tbl_Data SET AZ = 1000 WHERE AZ = 4" << all;
    QTest::newRow("an empty table") << "DELETE FROM tbl_Data" << QStringList();
}

// However the row ids run, the listing holds every row once, in id order.
void TestStore::listingWithGapsInTheIds()
{
    QFETCH(QString, change);
    QFETCH(QStringList, titles);
    OpenCollection open(numbered(4));
    if (!change.isEmpty())
        open.connection.handle().exec(change);
    store::Query &query = open.query;
    query.open();
    QStringList listed;
    for (int row = 0; row < query.count(); ++row)
        listed << query.title(row);
    QCOMPARE(listed, titles);
    query.moveLast();
    QCOMPARE(query.currentTitle(), titles.value(titles.size() - 1));
}

void TestStore::searchCountsThePoemsThatContainThePhrase_data()
{
    addShippedSearchRows({"empty phrase: every poem", "no hits", "% alone: every poem",
                          "_ alone: every poem with a character", "a word in several poems",
                          "a phrase with a space inside", "spaces are not ignored",
                          "an apostrophe", "an apostrophe in a word", "a quote and SQL around it",
                          "ASCII letters fold case", "unaccented lower case finds capitals",
                          "accented lower case misses capitals",
                          "accented capitals find themselves", "_ is a wildcard inside a phrase",
                          "a NUL character finds nothing", "a very long phrase",
                          "a long run of %", "a word in a long run of %"});
}

void TestStore::searchCountsThePoemsThatContainThePhrase()
{
    QFETCH(QString, phrase);
    QFETCH(QStringList, titles);

    ScratchFolder folder;
    store::WorkingCopy copy(folder.path());
    copy.write(builtImage());
    store::Connection connection;
    connection.setDatabase(copy);
    connection.open();
    store::Query query(connection);
    query.open();

    query.search(phrase);
    QVERIFY(query.isActive());
    QCOMPARE(query.count(), titles.size());
    QStringList found;
    for (int row = 0; row < query.count(); ++row)
        found << query.title(row);
    QCOMPARE(found, titles);
    QCOMPARE(query.currentRow(), titles.isEmpty() ? -1 : 0);
    QCOMPARE(query.currentTitle(), titles.value(0));
    QCOMPARE(query.atEnd(), titles.isEmpty());

    query.showAll(); // whatever was searched, the collection is all still there
    QCOMPARE(query.count(), 22);
}

void TestStore::emptyAndNullColumns_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<int>("hits");

    // Rows: ("Cím", "szöveg"), ("", ""), (NULL, NULL), (NULL, "x").
    QTest::newRow("empty phrase skips the row with only NULLs") << "" << 3;
    QTest::newRow("% likewise") << "%" << 3;
    QTest::newRow("_ needs a character") << "_" << 2;
    QTest::newRow("a NULL title never matches, the text still can") << "x" << 1;
}

void TestStore::emptyAndNullColumns()
{
    QFETCH(QString, phrase);
    QFETCH(int, hits);

    OpenCollection open({{"Cím", "szöveg"}, {"", ""}, {QString(), QString()}, {QString(), "x"}});
    store::Query &query = open.query;
    query.search(phrase);
    QCOMPARE(query.count(), hits);
}

void TestStore::showAllRestoresTheListing()
{
    OpenCollection open(numbered(4));
    store::Query &query = open.query;
    query.search("Sor 3");
    QCOMPARE(query.sql(),
             QString("Select * FROM tbl_Data WHERE CIM like ?1 or DATUM like ?1 or VERS like ?1"));
    QCOMPARE(query.count(), 1);

    QSignalSpy changed(&query, &store::Query::dataSetChanged);
    query.showAll();
    QCOMPARE(changed.count(), 2); // closed, then opened
    QCOMPARE(query.sql(), QString("Select * from tbl_Data"));
    QCOMPARE(query.count(), 4);
    QCOMPARE(query.currentRow(), 0);
    QVERIFY(query.atBeginning());
}

// long_like() stands in for LIKE where the pattern is too long for it, so on patterns LIKE
// does take the two must agree.
void TestStore::longLikeAgreesWithLike_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");

    const QStringList texts = {"", "a", "Árvíztűrő tükörfúrógép", "ARVIZ arviz", "100% _kész_",
                               "a\tb\r\nc", "ŐSZI ÉNEK", "abcabcabd"};
    const QStringList patterns = {"", "%", "%%", "_", "%_%", "__", "a", "A%", "%z", "%ARVIZ%",
                                  "%árvíz%", "%ÁRVÍZ%", "%Árvíz%", "%tük_r%", "%100!%%",
                                  "%\\%", "%_kész_%", "%abd", "%abc%abd", "ab%ab%", "%ének%",
                                  "%ÉNEK", "Ő%", "%c%b%a%", "%__%__%"};
    for (int t = 0; t < texts.size(); ++t)
        for (int p = 0; p < patterns.size(); ++p)
            QTest::addRow("pattern %d on text %d", p, t) << patterns[p] << texts[t];
}

void TestStore::longLikeAgreesWithLike()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    store::Database db(":memory:", store::Database::OpenMode::ReadWriteCreate);
    store::Statement like(db, "SELECT ?2 LIKE ?1");
    like.bind(1, pattern);
    like.bind(2, text);
    QVERIFY(like.step());
    QCOMPARE(store::longLikeMatches(pattern.toStdString(), text.toStdString()),
             like.columnInt64(0) == 1);
}

void TestStore::phrasesLongerThanLikeTakes_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<int>("hits");

    // Rows: a long text of "x" with "Árvíz" in the middle, a long run of "y", a short poem.
    const QString xs(30000, 'x');
    QTest::newRow("found in a long text, ASCII case folded")
            << QString(29000, 'X') + "Árvíz" + QString(29000, '_') << 1;
    QTest::newRow("accented letters keep their case") << xs + "árvíz" + QString(25000, '_') << 0;
    QTest::newRow("_ stands for one character each") << QString(60000, '_') << 2;
    QTest::newRow("longer than every text") << QString(60006, '_') << 0;
    QTest::newRow("pieces between % in order") << "x%" + QString(50000, 'y') + "%" << 0;
    QTest::newRow("a long piece found") << QString(50001, 'y') << 1;
}

void TestStore::phrasesLongerThanLikeTakes()
{
    QFETCH(QString, phrase);
    QFETCH(int, hits);
    QVERIFY(phrase.toUtf8().size() + 2 > 50000); // past what LIKE takes

    const QString xs(30000, 'x');
    OpenCollection open({{"Hosszú", xs + "Árvíz" + xs},
                         {"Ypszilon", QString(60005, 'y')},
                         {"Rövid", "Rövid\r\n\r\nvers"}});
    store::Query &query = open.query;
    query.search(phrase);
    QVERIFY2(query.sql().contains("long_like(?1, VERS)"), qPrintable(query.sql()));
    QCOMPARE(query.count(), hits);
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
