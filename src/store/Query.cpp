#include "Query.h"

#include "Connection.h"

#include <QRegularExpression>

namespace store {

namespace {

const QString ListingSql = QStringLiteral("Select * from tbl_Data");
// Its one parameter, ?1, is the LIKE pattern.
const QString SearchSql = QStringLiteral(
        "Select * FROM tbl_Data WHERE CIM like ?1 or DATUM like ?1 or VERS like ?1");
// The same search for a pattern longer than SQLite lets LIKE take (see LongLike.h).
const QString LongSearchSql = QStringLiteral(
        "Select * FROM tbl_Data WHERE long_like(?1, CIM) or long_like(?1, DATUM)"
        " or long_like(?1, VERS)");

} // namespace

Query::Query(Connection &connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
    connect(&m_connection, &Connection::closing, this, &Query::close);
}

QString Query::sql() const
{
    switch (m_kind) {
    case Kind::Listing:
        return ListingSql;
    case Kind::Search:
        return SearchSql;
    case Kind::LongSearch:
        return LongSearchSql;
    }
    return {};
}

void Query::open()
{
    if (m_active)
        return;
    if (m_kind != Kind::Listing || !openGaplessListing()) {
        // Only the row ids are read here: SQLite flattens the outer select into the statement,
        // so the scan touches the texts only where the WHERE clause needs them.
        Statement keys(m_connection.handle(), QStringLiteral("SELECT AZ FROM (%1)").arg(sql()));
        if (m_kind != Kind::Listing) {
            if (m_pattern)
                keys.bind(1, *m_pattern);
            else
                keys.bindNull(1);
        }
        std::vector<qint64> rows;
        while (keys.step())
            rows.push_back(keys.columnInt64(0));
        m_count = int(rows.size());
        m_keys = std::move(rows);
    }

    m_active = true;
    m_current = m_count == 0 ? -1 : 0;
    m_bof = true;
    m_eof = m_count == 0;
    emit dataSetChanged();
}

bool Query::openGaplessListing()
{
    // A plain scan yields the rows in the order of AZ, the table's row id. SQLite counts a
    // table's rows without stepping through them one by one, and finds the least and greatest
    // id at once; when the ids fill that range, there is no need to collect them.
    Statement bounds(m_connection.handle(),
                     QStringLiteral("SELECT (SELECT count(*) FROM tbl_Data),"
                                    " (SELECT min(AZ) FROM tbl_Data),"
                                    " (SELECT max(AZ) FROM tbl_Data)"));
    if (!bounds.step())
        return false;
    const qint64 rows = bounds.columnInt64(0);
    const qint64 first = bounds.columnInt64(1);
    if (rows > 0 && bounds.columnInt64(2) - first + 1 != rows)
        return false;
    m_keys = {};
    m_firstKey = first;
    m_count = int(rows);
    return true;
}

qint64 Query::key(int row) const
{
    return m_keys.empty() ? m_firstKey + row : m_keys[std::size_t(row)];
}

void Query::close() noexcept
{
    if (!m_active)
        return;
    m_active = false;
    m_keys = {};
    m_count = 0;
    m_current = -1;
    m_bof = m_eof = true;
    emit dataSetChanged();
}

void Query::openAs(Kind kind, std::optional<QString> pattern)
{
    close();
    m_kind = kind;
    m_pattern = std::move(pattern);
    open();
}

void Query::showAll()
{
    openAs(Kind::Listing, std::nullopt);
}

void Query::search(const QString &phrase)
{
    // LIKE reads a pattern only up to a NUL character, which would quietly search for the part
    // before it. No text as LIKE sees it can contain a NUL, so such a phrase finds nothing: a NULL
    // pattern, which matches no row.
    if (phrase.contains(QChar(0)))
        return openAs(Kind::Search, std::nullopt);
    const QString pattern = QLatin1Char('%') + phrase + QLatin1Char('%');
    const int limit = m_connection.handle().likePatternLimit();
    if (pattern.toUtf8().size() <= limit)
        return openAs(Kind::Search, pattern);
    // A run of "%" means no more than one does; what is still too long for LIKE goes to
    // long_like().
    QString shorter = pattern;
    shorter.replace(QRegularExpression(QStringLiteral("%%+")), QStringLiteral("%"));
    openAs(shorter.toUtf8().size() <= limit ? Kind::Search : Kind::LongSearch, shorter);
}

void Query::scrollTo(int row, bool bof, bool eof)
{
    const int previous = m_current;
    m_current = row;
    m_bof = bof;
    m_eof = eof;
    emit scrolled(previous, row);
}

void Query::moveFirst()
{
    if (m_count == 0)
        return;
    scrollTo(0, true, false);
}

void Query::moveLast()
{
    if (m_count == 0)
        return;
    scrollTo(count() - 1, false, true);
}

void Query::movePrior()
{
    if (m_bof)
        return;
    if (m_current <= 0) {
        m_bof = true; // ran off the beginning: the row stays, nothing to redraw
        return;
    }
    scrollTo(m_current - 1, false, false);
}

void Query::moveNext()
{
    if (m_eof)
        return;
    if (m_current >= count() - 1) {
        m_eof = true; // ran off the end: the row stays, nothing to redraw
        return;
    }
    scrollTo(m_current + 1, false, false);
}

void Query::moveTo(int row)
{
    if (row < 0 || row >= count() || row == m_current)
        return;
    scrollTo(row, false, false);
}

QString Query::column(const char *name, int row) const
{
    if (!m_active || row < 0 || row >= count())
        return {};
    Statement lookup(m_connection.handle(), QStringLiteral("SELECT %1 FROM tbl_Data WHERE AZ = ?1")
                                                    .arg(QLatin1String(name)));
    lookup.bind(1, key(row));
    return lookup.step() ? lookup.columnText(0) : QString();
}

QString Query::title(int row) const
{
    return column("CIM", row);
}

QString Query::currentText() const
{
    return column("VERS", m_current);
}

} // namespace store
