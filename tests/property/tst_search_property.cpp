// Random phrases through the reader's search, each count checked against a LIKE matcher of our
// own: "%" any run of code points, "_" exactly one, ASCII letters alone fold case, a NULL column
// never matches, and a phrase holding a NUL character finds nothing.
//
// The seed is printed at the start; PELMARO_SEARCH_SEED=<number> replays a run.

#include "ImageWriter.h"
#include "TestSupport.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Sqlite.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>


#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Text = std::u32string;

struct Row
{
    std::optional<Text> cim, datum, vers;
};

Text toText(const QString &s)
{
    const QList<uint> ucs4 = s.toUcs4();
    return Text(ucs4.begin(), ucs4.end());
}

QString toQString(const Text &t)
{
    return QString::fromUcs4(t.data(), qsizetype(t.size()));
}

// ---- The reference matcher ----

bool isAsciiLetter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool sameChar(char32_t p, char32_t t)
{
    if (p == U'_' || p == t)
        return true;
    return isAsciiLetter(p) && isAsciiLetter(t) && (p | 0x20) == (t | 0x20);
}

// A piece of pattern without "%" matches exactly its own length of text.
bool pieceMatchesAt(std::u32string_view piece, std::u32string_view text, std::size_t at)
{
    if (at + piece.size() > text.size())
        return false;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (!sameChar(piece[i], text[at + i]))
            return false;
    }
    return true;
}

// A LIKE pattern cut at every "%" into pieces, each matching a fixed number of characters. The
// first piece is anchored at the start of the text, the last at the end; empty pieces between
// them match anywhere and are left out.
struct Pattern
{
    explicit Pattern(std::u32string_view pattern)
    {
        std::size_t from = 0;
        for (std::size_t i = 0; i <= pattern.size(); ++i) {
            if (i == pattern.size() || pattern[i] == U'%') {
                const std::u32string_view piece = pattern.substr(from, i - from);
                if (!piece.empty() || pieces.empty() || i == pattern.size())
                    pieces.push_back(piece);
                from = i + 1;
            }
        }
    }

    std::vector<std::u32string_view> pieces;
};

// Each piece between the first and the last is placed at its leftmost fit: an earlier fit never
// leaves less room for the pieces after it, so no backtracking is needed.
bool likeMatches(const Pattern &pattern, std::u32string_view text)
{
    const std::vector<std::u32string_view> &pieces = pattern.pieces;
    if (pieces.size() == 1)
        return pieces[0].size() == text.size() && pieceMatchesAt(pieces[0], text, 0);

    if (!pieceMatchesAt(pieces.front(), text, 0))
        return false;
    std::size_t pos = pieces.front().size();
    for (std::size_t k = 1; k + 1 < pieces.size(); ++k) {
        const std::u32string_view piece = pieces[k];
        while (!pieceMatchesAt(piece, text, pos)) {
            if (pos + piece.size() >= text.size())
                return false;
            ++pos;
        }
        pos += piece.size();
    }
    const std::u32string_view last = pieces.back();
    return text.size() >= pos + last.size()
            && pieceMatchesAt(last, text, text.size() - last.size());
}

int expectedCount(const std::vector<Row> &rows, const Text &phrase)
{
    if (phrase.find(U'\0') != Text::npos)
        return 0;
    const Text text = U"%" + phrase + U"%";
    const Pattern pattern(text);
    const auto hit = [&](const std::optional<Text> &column) {
        return column && likeMatches(pattern, *column);
    };
    int count = 0;
    for (const Row &row : rows) {
        if (hit(row.cim) || hit(row.datum) || hit(row.vers))
            ++count;
    }
    return count;
}

// ---- Reading and writing the collections, straight through SQLite ----

// A column read as two: whether it is NULL, then its text.
std::optional<Text> columnValue(const store::Statement &row, int column)
{
    if (row.columnInt64(column) != 0)
        return std::nullopt;
    return toText(row.columnText(column + 1));
}

std::vector<Row> readRows(const QString &path)
{
    const store::Database db(path, store::Database::OpenMode::ReadOnly);
    store::Statement select(db, "SELECT CIM IS NULL, CIM, DATUM IS NULL, DATUM,"
                                " VERS IS NULL, VERS FROM tbl_Data");
    std::vector<Row> rows;
    while (select.step())
        rows.push_back({columnValue(select, 0), columnValue(select, 2), columnValue(select, 4)});
    return rows;
}

void setColumn(const store::Database &db, const QString &column, int rowId,
               const std::optional<QString> &value)
{
    store::Statement update(db, "UPDATE tbl_Data SET " + column + " = ?1 WHERE AZ = ?2");
    if (value)
        update.bind(1, *value);
    else
        update.bindNull(1);
    update.bind(2, qint64(rowId));
    update.step();
}

// ---- Random text ----

const QString Hungarian = QStringLiteral("áéíóöőúüűÁÉÍÓÖŐÚÜŰ");
// Look-alikes of ő and ű from Latin-1, which a lossy encoding would confuse with them.
const QString LookAlikes = QStringLiteral("õûÕÛ");
const QString Astral = QStringLiteral("😀𝄞"); // one code point, two UTF-16 units each

class Random
{
public:
    explicit Random(quint32 seed) : m_rng(seed) { }

    int below(int n) { return int(m_rng.bounded(n)); }
    int between(int low, int high) { return low + below(high - low + 1); } // both included
    bool chance(int percent) { return below(100) < percent; }

    QChar pick(const QString &set) { return set.at(below(int(set.size()))); }
    QString pickAstral() { return Astral.mid(2 * below(int(Astral.size()) / 2), 2); }

    QChar asciiLetter()
    {
        const char c = char('a' + below(26));
        return QLatin1Char(chance(30) ? char(c - 'a' + 'A') : c);
    }

    // A word of the poems: mostly letters, now and then something the search treats specially.
    QString word()
    {
        QString w;
        const int length = between(1, 9);
        for (int i = 0; i < length; ++i) {
            const int r = below(100);
            if (r < 60)
                w += asciiLetter();
            else if (r < 85)
                w += pick(Hungarian);
            else if (r < 88)
                w += pick(LookAlikes);
            else if (r < 99)
                w += pick(QStringLiteral("%_'\"\\;-.,?!0123456789"));
            else
                w += pickAstral();
        }
        return w;
    }

    QString line()
    {
        QString l = chance(20) ? QStringLiteral("\t") : QString();
        const int words = between(1, 7);
        for (int i = 0; i < words; ++i) {
            if (i > 0)
                l += chance(10) ? QStringLiteral("\t") : QStringLiteral(" ");
            l += word();
        }
        return l;
    }

    // A phrase of pieces drawn from letters of both cases, the wildcards, quotes, SQL comment
    // and statement marks, white space, NUL and characters outside the BMP.
    Text phrase(int minLength, int maxLength)
    {
        Text t;
        const std::size_t length = std::size_t(between(minLength, maxLength));
        while (t.size() < length) {
            const int r = below(100);
            if (r < 35)
                t += asciiLetter().unicode();
            else if (r < 55)
                t += pick(Hungarian).unicode();
            else if (r < 58)
                t += pick(LookAlikes).unicode();
            else if (r < 68)
                t += U'%';
            else if (r < 78)
                t += U'_';
            else if (r < 88)
                t += pick(QStringLiteral("'\"\\; .,")).unicode();
            else if (r < 91)
                t += U"--";
            else if (r < 93)
                t += U"\r\n";
            else if (r < 95)
                t += U'\t';
            else if (r < 97)
                t += U'\0';
            else
                t += toText(pickAstral());
        }
        t.resize(length);
        return t;
    }

    // A piece cut from one of the texts, so that it is found, then changed.
    Text cut(const std::vector<Row> &rows, int maxLength)
    {
        const Row &row = rows[std::size_t(below(int(rows.size())))];
        const std::optional<Text> *columns[] = {&row.cim, &row.datum, &row.vers};
        const std::optional<Text> &column = *columns[below(3)];
        if (!column || column->empty())
            return toText(word());
        const int start = below(int(column->size()));
        const int length = between(1, std::min(maxLength, int(column->size()) - start));
        return changed(column->substr(std::size_t(start), std::size_t(length)));
    }

    // A piece of exactly `length` characters cut from a text at least that long; where there is
    // none, the longest text repeated to the length, which no text is long enough to hold.
    Text longCut(const std::vector<Row> &rows, std::size_t length)
    {
        std::vector<const Text *> longEnough;
        const Text *longest = nullptr;
        for (const Row &row : rows) {
            for (const std::optional<Text> *column : {&row.cim, &row.datum, &row.vers}) {
                if (!*column)
                    continue;
                if ((*column)->size() >= length)
                    longEnough.push_back(&**column);
                if (!longest || (*column)->size() > longest->size())
                    longest = &**column;
            }
        }
        if (longEnough.empty())
            return changed(repeated(*longest + U" ", length));
        const Text &text = *longEnough[std::size_t(below(int(longEnough.size())))];
        const int start = below(int(text.size() - length) + 1);
        return changed(text.substr(std::size_t(start), length));
    }

    // A piece of the longest text (repeated where it is shorter), exactly `bytes` long in UTF-8:
    // "_" fills in where a multi-byte character would overshoot.
    Text byteCut(const std::vector<Row> &rows, std::size_t bytes)
    {
        const Text *longest = nullptr;
        for (const Row &row : rows) {
            if (row.vers && (!longest || row.vers->size() > longest->size()))
                longest = &*row.vers;
        }
        const Text text = repeated(*longest + U" ", bytes);
        Text t;
        std::size_t size = 0;
        for (std::size_t i = below(int(longest->size())); size < bytes; ++i) {
            // No "%": a run of them would count for one, and the phrase would be shorter.
            const char32_t c = text[i % text.size()] == U'%' ? U'_' : text[i % text.size()];
            const std::size_t n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
            t += size + n <= bytes ? c : U'_';
            size += size + n <= bytes ? n : 1;
        }
        return t;
    }

    // The case of some letters flipped (which loses the hit for non-ASCII letters), wildcards
    // and now and then a NUL put in.
    Text changed(Text t)
    {
        if (chance(50)) {
            const int percent = chance(30) ? 100 : 30;
            for (char32_t &c : t) {
                if (c < 0x10000 && chance(percent)) {
                    const QChar q{char16_t(c)};
                    c = (q.isUpper() ? q.toLower() : q.toUpper()).unicode();
                }
            }
        }
        if (chance(20)) {
            for (int n = between(1, 3); n > 0; --n)
                t[std::size_t(below(int(t.size())))] = U'_';
        }
        if (chance(20)) {
            for (int n = between(1, 2); n > 0; --n)
                t.insert(std::size_t(below(int(t.size()) + 1)), 1, U'%');
        }
        if (chance(3))
            t.insert(std::size_t(below(int(t.size()) + 1)), 1, U'\0');
        return t;
    }

    static Text repeated(const Text &piece, std::size_t length)
    {
        Text t;
        while (t.size() < length)
            t += piece;
        t.resize(length);
        return t;
    }

private:
    QRandomGenerator m_rng;
};

// The phrase with quotes, backslashes and control characters escaped and everything outside
// ASCII as \u{hex}, so that look-alike letters tell apart; long ones cut short.
QString escaped(const Text &phrase)
{
    constexpr std::size_t Shown = 120;
    QString out = QStringLiteral("\"");
    for (std::size_t i = 0; i < std::min(phrase.size(), Shown); ++i) {
        const char32_t c = phrase[i];
        if (c == U'\\' || c == U'"')
            out += QLatin1Char('\\') + QChar(char16_t(c));
        else if (c == U'\0')
            out += QStringLiteral("\\0");
        else if (c == U'\t')
            out += QStringLiteral("\\t");
        else if (c == U'\r')
            out += QStringLiteral("\\r");
        else if (c == U'\n')
            out += QStringLiteral("\\n");
        else if (c >= 0x20 && c < 0x7f)
            out += QChar(char16_t(c));
        else
            out += QStringLiteral("\\u{%1}").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    out += QLatin1Char('"');
    if (phrase.size() > Shown)
        out += QStringLiteral("... (%1 characters)").arg(phrase.size());
    return out;
}

} // namespace

class TestSearchProperty : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void randomPhrases_data();
    void randomPhrases();
    void longPhrases_data();
    void longPhrases();

private:
    // Searches for every phrase; fails with the phrases whose count differs from the reference
    // or whose search threw.
    void check(const QString &image, const std::vector<Row> &rows,
               const std::vector<Text> &phrases);
    // `count` short poems, and after them poems of about each of `longLengths` characters.
    void writeGenerated(const QString &path, quint32 seed, int count,
                        const std::vector<qsizetype> &longLengths = {});

    quint32 m_seed = 20240611;
    std::unique_ptr<ScratchFolder> m_scratch;
    QString m_shipped;
    QString m_generated;
    QString m_long;
};

void TestSearchProperty::initTestCase()
{
    const QByteArray fromEnvironment = qgetenv("PELMARO_SEARCH_SEED");
    if (!fromEnvironment.isEmpty()) {
        bool ok = false;
        m_seed = fromEnvironment.toUInt(&ok);
        QVERIFY2(ok, "PELMARO_SEARCH_SEED must be an unsigned number");
    }
    qInfo("seed %u (replay with PELMARO_SEARCH_SEED=%u)", m_seed, m_seed);

    m_scratch = std::make_unique<ScratchFolder>();
    m_shipped = m_scratch->file(QStringLiteral("shipped.db"));
    QVERIFY(QFile::copy(builtImage(), m_shipped));
    QVERIFY(QFile::setPermissions(m_shipped, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(readRows(m_shipped).size(), std::size_t(22));

    m_generated = m_scratch->file(QStringLiteral("generated.db"));
    writeGenerated(m_generated, m_seed, 300);
    // Few rows, as every long phrase is matched against each of them, but texts long enough
    // for long phrases cut from them to be found.
    m_long = m_scratch->file(QStringLiteral("long.db"));
    writeGenerated(m_long, m_seed + 10, 10, {12000, 110000});
}

void TestSearchProperty::cleanupTestCase()
{
    m_scratch.reset();
}

void TestSearchProperty::writeGenerated(const QString &path, quint32 seed, int count,
                                        const std::vector<qsizetype> &longLengths)
{
    Random random(seed);
    std::vector<Poem> poems;
    for (int i = 0; i < count + int(longLengths.size()); ++i) {
        QString title;
        for (int w = random.between(1, 4); w > 0; --w)
            title += (title.isEmpty() ? QString() : QStringLiteral(" ")) + random.word();
        QString text = title + QStringLiteral("\r\n\r\n");
        const qsizetype length = i < count ? 0 : longLengths[std::size_t(i - count)];
        for (int l = random.between(1, 12); l > 0 || text.size() < length; --l) {
            text += random.line() + QStringLiteral("\r\n");
            if (random.chance(15))
                text += QStringLiteral("\r\n");
        }
        poems.push_back({title.toStdString(), text.toStdString()});
    }
    writeImage(QFile::encodeName(path).toStdString(), poems);

    const store::Database db(path, store::Database::OpenMode::ReadWrite);
    for (int id = 1; id <= count; ++id) {
        const int r = random.below(100);
        if (r < 40) {
            const QString datum = random.chance(50)
                    ? QString::number(random.between(1800, 2024)) + QStringLiteral(". ")
                            + random.word() + QLatin1Char(' ')
                            + QString::number(random.between(1, 31)) + QLatin1Char('.')
                    : random.line();
            setColumn(db, "DATUM", id, datum);
        } else if (r < 43) {
            setColumn(db, "DATUM", id, QString(QLatin1String(""))); // empty, not NULL
        }
        // A few rows without title or text: only DATUM, maybe empty, can find them.
        if (random.chance(2)) {
            setColumn(db, "CIM", id, std::nullopt);
            setColumn(db, "VERS", id, std::nullopt);
        }
    }
    // And one row that nothing finds, not even the empty phrase.
    setColumn(db, "CIM", count, std::nullopt);
    setColumn(db, "VERS", count, std::nullopt);
    setColumn(db, "DATUM", count, std::nullopt);
}

void TestSearchProperty::check(const QString &image, const std::vector<Row> &rows,
                               const std::vector<Text> &phrases)
{
    store::Connection connection;
    connection.setDatabase(image);
    connection.open();
    store::Query query(connection);

    QStringList failures;
    int failed = 0;
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        const Text &phrase = phrases[i];
        const int expected = expectedCount(rows, phrase);
        QString outcome;
        try {
            query.search(toQString(phrase));
            if (query.count() != expected)
                outcome = QStringLiteral("found %1").arg(query.count());
        } catch (const std::exception &error) {
            outcome = QStringLiteral("threw \"%1\"").arg(QString::fromUtf8(error.what()));
        }
        if (outcome.isEmpty())
            continue;
        if (++failed <= 10) {
            failures << QStringLiteral("phrase #%1 %2: expected %3, %4")
                                .arg(i).arg(escaped(phrase)).arg(expected).arg(outcome);
        }
    }
    if (failed > 10)
        failures << QStringLiteral("... %1 phrases in all").arg(failed);

    // No phrase, however it is quoted, changed the data.
    query.showAll();
    if (std::size_t(query.count()) != rows.size()) {
        ++failed;
        failures << QStringLiteral("the listing after the searches has %1 rows")
                            .arg(query.count());
    }
    QVERIFY2(failed == 0,
             qPrintable(QStringLiteral("seed %1, %2 rows:\n").arg(m_seed).arg(rows.size())
                        + failures.join(QLatin1Char('\n'))));
}

void TestSearchProperty::randomPhrases_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<quint32>("salt");
    QTest::newRow("shipped") << m_shipped << 1u;
    QTest::newRow("generated") << m_generated << 2u;
}

void TestSearchProperty::randomPhrases()
{
    QFETCH(QString, image);
    QFETCH(quint32, salt);
    Random random(m_seed + salt);
    const std::vector<Row> rows = readRows(image);

    std::vector<Text> phrases = {Text(), U"%", U"_", U"%%", U"\\", U"'", U"\"", U"''", U"\r\n",
                                 U"\t", U"--", U";", Text(1, U'\0'), Text(U"%") + U'\0' + U"%"};
    for (int i = 0; i < 1500; ++i) {
        const int r = random.below(100);
        if (r < 40)
            phrases.push_back(random.phrase(1, 4));
        else if (r < 55)
            phrases.push_back(random.phrase(5, 20));
        else
            phrases.push_back(random.cut(rows, 40));
    }
    check(image, rows, phrases);
}

void TestSearchProperty::longPhrases_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<quint32>("salt");
    QTest::newRow("shipped") << m_shipped << 3u;
    QTest::newRow("long") << m_long << 4u;
}

void TestSearchProperty::longPhrases()
{
    QFETCH(QString, image);
    QFETCH(quint32, salt);
    Random random(m_seed + salt);
    const std::vector<Row> rows = readRows(image);

    std::vector<Text> phrases;
    for (const std::size_t length : {std::size_t(10000), std::size_t(100000)}) {
        phrases.push_back(Random::repeated(U"%", length));
        phrases.push_back(Random::repeated(U"_", length));
        // Without NUL, which would end the search before it starts.
        Text mixed = random.phrase(int(length), int(length));
        std::replace(mixed.begin(), mixed.end(), U'\0', U' ');
        phrases.push_back(mixed);
        // A found piece padded with "%" to the length.
        const Text piece = random.cut(rows, 30);
        const Text padding = Random::repeated(U"%", (length - piece.size()) / 2);
        phrases.push_back(padding + piece + padding);
        for (int i = 0; i < 3; ++i)
            phrases.push_back(random.longCut(rows, length));
    }
    // SQLite's LIKE refuses patterns over 50,000 bytes: phrases either side of that, with the
    // "%" on each end.
    for (const std::size_t bytes : {std::size_t(49998), std::size_t(49999)}) {
        phrases.push_back(Random::repeated(U"_", bytes));
        for (int i = 0; i < 3; ++i)
            phrases.push_back(random.byteCut(rows, bytes));
    }
    check(image, rows, phrases);
}

QTEST_GUILESS_MAIN(TestSearchProperty)
#include "tst_search_property.moc"
