// The collection image the build makes from resources/poems and embeds in the program.

#include "TestSupport.h"
#include "store/Sqlite.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

class TestImage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tableIsCreatedAsTheProgramExpects();
    void holdsThePoemsInFileOrder();
    void textsKeepTheirLineFormat();
    void sameBytesOnEveryBuild();

private:
    QString scalar(const QString &sql);
    std::optional<store::Database> m_db;
};

void TestImage::initTestCase()
{
    QVERIFY2(QFileInfo::exists(builtImage()), qPrintable(builtImage()));
    m_db.emplace(builtImage(), SQLITE_OPEN_READONLY);
}

QString TestImage::scalar(const QString &sql)
{
    store::Statement statement(*m_db, sql);
    return statement.step() ? statement.columnText(0) : QStringLiteral("<no row>");
}

void TestImage::tableIsCreatedAsTheProgramExpects()
{
    QCOMPARE(scalar("SELECT sql FROM sqlite_master WHERE name = 'tbl_Data'"),
             QString("CREATE TABLE \"tbl_Data\" (\n"
                     "\t\"CIM\"\tVARCHAR(400),\n"
                     "\t\"VERS\"\tTEXT,\n"
                     "\t\"DATUM\"\tCHAR(150),\n"
                     "\t\"FOTO\"\tBLOB,\n"
                     "\t\"AZ\"\tINTEGER PRIMARY KEY AUTOINCREMENT\n"
                     ")"));
    QCOMPARE(scalar("SELECT group_concat(name, ',') FROM sqlite_master WHERE type = 'table'"),
             QString("tbl_Data,sqlite_sequence"));
    QCOMPARE(scalar("PRAGMA encoding"), QString("UTF-8"));
    QCOMPARE(scalar("PRAGMA page_size"), QString("4096"));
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
        QCOMPARE(text.count("\n"), text.count("\r\n"));
        QCOMPARE(text.count("\r"), text.count("\r\n"));
        if (text.contains("\r\n\t"))
            ++withTabs;
    }
    QVERIFY(withTabs > 0);
}

void TestImage::sameBytesOnEveryBuild()
{
    QTemporaryDir dir;
    const QString again = dir.filePath("again.db");
    QStringList arguments{again};
    const QString poems = PELMARO_SOURCE_DIR "/resources/poems/";
    for (const QString &file : QDir(poems).entryList({"*.txt"}, QDir::Files, QDir::Name))
        arguments << poems + file;
    QCOMPARE(QProcess::execute(PELMARO_MKIMAGE, arguments), 0);
    QVERIFY(readAll(again) == readAll(builtImage()));
}

QTEST_GUILESS_MAIN(TestImage)
#include "tst_image.moc"
