// The collection image the build makes from resources/poems and embeds in the program.

#include "ImageWriter.h"
#include "TestSupport.h"
#include "store/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>


// Tests the image in two ways: by querying the built file, and by running the tool that makes it.
// initTestCase(), which Qt Test calls first, opens the image read-only, and the queries of the
// next three tests share that connection. The remaining tests work on files of their own in
// temporary folders: one makes the image again from the same poems and compares the bytes, the
// other hands good and bad databases to the tool's --check and compares exit code and report.
class TestImage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tableIsCreatedAsTheProgramExpects();
    void holdsThePoemsInFileOrder();
    void textsKeepTheirLineFormat();
    void sameBytesOnEveryBuild();
    void checkAcceptsOnlyTheCollectionsTable_data();
    void checkAcceptsOnlyTheCollectionsTable();

private:
    QString scalar(const QString &sql);
    // Empty until initTestCase() has opened the image. If that fails, Qt Test runs none of the
    // tests, so the queries may dereference it without asking.
    std::optional<store::Database> m_db;
};

void TestImage::initTestCase()
{
    QVERIFY2(QFileInfo::exists(builtImage()), qPrintable(builtImage()));
    m_db.emplace(builtImage(), store::Database::OpenMode::ReadOnly);
}

QString TestImage::scalar(const QString &sql)
{
    store::Statement statement(*m_db, sql);
    // A query without a row gives a text that no expected value equals; where the caller uses
    // toInt() it becomes 0, which fails those checks too.
    return statement.step() ? statement.columnText(0) : QStringLiteral("<no row>");
}

void TestImage::tableIsCreatedAsTheProgramExpects()
{
    // SQLite keeps the statement's text, so a change of tabs, quotes or line breaks alone fails
    // here as well.
    QCOMPARE(scalar("SELECT sql FROM sqlite_master WHERE name = 'tbl_Data'"),
             QString("CREATE TABLE \"tbl_Data\" (\n"
                     "\t\"CIM\"\tVARCHAR(400),\n"
                     "\t\"VERS\"\tTEXT,\n"
                     "\t\"DATUM\"\tCHAR(150),\n"
                     "\t\"FOTO\"\tBLOB,\n"
                     "\t\"AZ\"\tINTEGER PRIMARY KEY AUTOINCREMENT\n"
                     ")"));
    // SQLite adds sqlite_sequence by itself for an AUTOINCREMENT key; any further table would show
    // in this list.
    QCOMPARE(scalar("SELECT group_concat(name, ',') FROM sqlite_master WHERE type = 'table'"),
             QString("tbl_Data,sqlite_sequence"));
    QCOMPARE(scalar("PRAGMA encoding"), QString("UTF-8"));
    QCOMPARE(scalar("PRAGMA page_size"), QString("4096"));
    // The highest key given so far: a row added later would get 23.
    QCOMPARE(scalar("SELECT seq FROM sqlite_sequence WHERE name = 'tbl_Data'"), QString("22"));
    QCOMPARE(QFileInfo(builtImage()).size() % 4096, 0);
}

void TestImage::holdsThePoemsInFileOrder()
{
    QCOMPARE(scalar("SELECT count(*) FROM tbl_Data"), QString("22"));
    QCOMPARE(scalar("SELECT count(*) FROM tbl_Data WHERE DATUM IS NULL AND FOTO IS NULL"),
             QString("22"));
    QCOMPARE(scalar("SELECT group_concat(AZ, ',') FROM tbl_Data"),
             QString("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22"));

    const QStringList files = QDir(PELMARO_SOURCE_DIR "/resources/poems")
                                      .entryList({"*.txt"}, QDir::Files, QDir::Name);
    // Together with the row count above, this pairs files and rows one to one; the loop alone
    // would not notice rows left over.
    QCOMPARE(files.size(), 22);
    store::Statement rows(*m_db, "SELECT CIM FROM tbl_Data ORDER BY AZ");
    for (const QString &file : files) {
        QVERIFY(rows.step());
        const QByteArray source = readAll(PELMARO_SOURCE_DIR "/resources/poems/" + file);
        QCOMPARE(rows.columnText(0), QString::fromUtf8(source.left(source.indexOf('\n'))));
    }

    // What the search and the detail window are tried against.
    QCOMPARE(scalar("SELECT CIM FROM tbl_Data WHERE AZ = 2"), QString("ŐSZI ÉNEK"));
    QVERIFY(scalar("SELECT max(length(CIM)) FROM tbl_Data").toInt() >= 55);
    // Four quotes are SQL's literal for a single apostrophe.
    QVERIFY(scalar("SELECT count(*) FROM tbl_Data WHERE instr(VERS, '''') > 0").toInt() > 0);
}

void TestImage::textsKeepTheirLineFormat()
{
    store::Statement rows(*m_db, "SELECT CIM, VERS FROM tbl_Data");
    int withTabs = 0;
    while (rows.step()) {
        const QString title = rows.columnText(0);
        const QString text = rows.columnText(1);
        QVERIFY2(text.startsWith(title + "\r\n\r\n"), qPrintable(title));
        QVERIFY2(!text.endsWith("\n"), qPrintable(title));
        // Equal counts mean that no line feed stands without its carriage return, and the next
        // line says the reverse. "a\r\nb\nc" has two line feeds but one pair, and fails.
        QCOMPARE(text.count("\n"), text.count("\r\n"));
        QCOMPARE(text.count("\r"), text.count("\r\n"));
        if (text.contains("\r\n\t"))
            ++withTabs;
    }
    // Not every poem needs an indented line, but if none had one, the tabs would have been lost on
    // the way.
    QVERIFY(withTabs > 0);
}

void TestImage::sameBytesOnEveryBuild()
{
    QTemporaryDir dir;
    const QString again = dir.filePath("again.db");
    // The tool takes the output file first, then the poems, here in name order, which is the order
    // of the keys.
    QStringList arguments{again};
    const QString poems = PELMARO_SOURCE_DIR "/resources/poems/";
    for (const QString &file : QDir(poems).entryList({"*.txt"}, QDir::Files, QDir::Name))
        arguments << poems + file;
    // execute() gives a negative number when the tool cannot be started or crashes, so that fails
    // here too.
    QCOMPARE(QProcess::execute(PELMARO_MKIMAGE, arguments), 0);
    QVERIFY(readAll(again) == readAll(builtImage()));
}

namespace {

// The bytes of a new database that `sql` has made.
QByteArray databaseMadeBy(const QString &sql)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("made.db");
    {
        // The connection's block ends before the file is read, and the bytes are read before the
        // folder is removed with `dir`.
        store::Database db(path, store::Database::OpenMode::ReadWriteCreate);
        db.exec(sql);
    }
    return readAll(path);
}

} // namespace

// What a build with another collection image checks before it builds the image in.
void TestImage::checkAcceptsOnlyTheCollectionsTable_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("problem"); // as reported; empty where the image passes

    // tbl_Data with the first four columns as the tool creates them, then `rest`.
    const auto dataTable = [](const QString &rest) {
        // `rest` may also carry a table constraint after AZ, as the row with two key columns does.
        return databaseMadeBy("CREATE TABLE tbl_Data (CIM VARCHAR(400), VERS TEXT, "
                              "DATUM CHAR(150), FOTO BLOB, " + rest + ")");
    };
    const QString notKeyed = "AZ of tbl_Data is not its INTEGER PRIMARY KEY";
    QTest::newRow("the built image") << readAll(builtImage()) << "";
    QTest::newRow("the table as the tool creates it") << databaseMadeBy(CreateTableSql) << "";
    QTest::newRow("AZ a key without AUTOINCREMENT") << dataTable("AZ INTEGER PRIMARY KEY") << "";
    QTest::newRow("AZ's type in lower case") << dataTable("AZ integer PRIMARY KEY") << "";
    QTest::newRow("no table tbl_Data")
            << databaseMadeBy("CREATE TABLE tbl_Other (CIM, VERS, DATUM, FOTO, "
                              "AZ INTEGER PRIMARY KEY)")
            << "no table tbl_Data";
    QTest::newRow("a column missing")
            << databaseMadeBy("CREATE TABLE tbl_Data (CIM TEXT, VERS TEXT, DATUM TEXT, "
                              "AZ INTEGER PRIMARY KEY)")
            << "tbl_Data has the columns CIM, VERS, DATUM, AZ, not CIM, VERS, DATUM, FOTO, AZ";
    QTest::newRow("the columns in another order")
            << databaseMadeBy("CREATE TABLE tbl_Data (AZ INTEGER PRIMARY KEY, CIM, VERS, DATUM, "
                              "FOTO)")
            << "tbl_Data has the columns AZ, CIM, VERS, DATUM, FOTO";
    QTest::newRow("AZ not the primary key") << dataTable("AZ INTEGER") << notKeyed;
    // In SQLite only a single key column of type INTEGER stands for the row's own number; a TEXT
    // key or one of two columns does not.
    QTest::newRow("AZ a key, but not an integer one") << dataTable("AZ TEXT PRIMARY KEY")
                                                      << notKeyed;
    QTest::newRow("AZ one of two key columns")
            << dataTable("AZ INTEGER, PRIMARY KEY (AZ, CIM)") << notKeyed;
    QTest::newRow("not a database") << QByteArray("CIM\tVERS\n") << "not an SQLite database";
}

void TestImage::checkAcceptsOnlyTheCollectionsTable()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, problem);

    QTemporaryDir dir;
    QFile file(dir.filePath("image.db"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(image), image.size());
    // Closing writes out what is still buffered, before the other process reads the file.
    file.close();

    QProcess check;
    check.start(PELMARO_MKIMAGE, {"--check", file.fileName()});
    // Also false when the tool did not start or is still running after 30 seconds,
    // waitForFinished()'s default.
    QVERIFY(check.waitForFinished());
    const QString report = QString::fromUtf8(check.readAllStandardError());
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(check.exitStatus(), QProcess::NormalExit);
    QCOMPARE(check.exitCode(), problem.isEmpty() ? 0 : 1);
    // A passing image must leave standard error empty. Otherwise the problem has to follow a colon
    // and a space, and more may come after it, so a row can give just the beginning of the
    // message.
    QVERIFY2(problem.isEmpty() ? report.isEmpty() : report.contains(": " + problem),
             qPrintable(report));
}

QTEST_GUILESS_MAIN(TestImage)
#include "tst_image.moc"
