#pragma once

#include "Sqlite.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace store {

class Connection;

// The one result set that every view of the program looks at: a statement over tbl_Data, its
// rows in the statement's order, a current row with at-beginning and at-end flags, and the total
// count. Nothing in it ever changes the data.
//
// Opening runs the statement once to learn which rows it yields (their row ids) and so the total
// count; a row's columns are read only when a view asks for them. Memory therefore grows with the
// number of rows, never with the size of the poems. The listing of a table whose row ids run
// without a gap needs no ids at all: its count and first id describe every row.
class Query : public QObject
{
    Q_OBJECT

public:
    // Closes itself when the connection closes.
    explicit Query(Connection &connection, QObject *parent = nullptr);

    // The statement the query runs: the listing of every poem until a search replaces it.
    QString sql() const;

    // Runs the statement and makes the first row current. Throws Error when it cannot be run;
    // the query then stays closed. Does nothing on an open query.
    void open();
    void close() noexcept;
    bool isActive() const noexcept { return m_active; }

    // Close; the listing statement; Open.
    void showAll();
    // Close; the search statement with "%" + phrase + "%" as its pattern; Open. The phrase is
    // bound, never pasted into the statement, so no phrase can change what the statement does.
    void search(const QString &phrase);

    int count() const noexcept { return m_count; }
    int currentRow() const noexcept { return m_current; } // -1 when there is none
    bool atBeginning() const noexcept { return m_bof; }
    bool atEnd() const noexcept { return m_eof; }

    void moveFirst();
    void movePrior();
    void moveNext();
    void moveLast();
    // Makes `row` current, as the list does when the user picks a row.
    void moveTo(int row);

    // CIM of any row, and CIM and VERS of the current row; empty where there is no such row
    // (or the row has gone from the file). Throws Error when the file cannot be read.
    QString title(int row) const;
    QString currentTitle() const { return title(m_current); }
    QString currentText() const;

signals:
    // Opened or closed: every view redraws from scratch.
    void dataSetChanged();
    // The current row moved from `previousRow` to `row` (the same row for Move first or last
    // on the row that was already current, which still reset the flags).
    void scrolled(int previousRow, int row);

private:
    enum class Kind { Listing, Search, LongSearch };

    void openAs(Kind kind, std::optional<QString> pattern);
    QString column(const char *name, int row) const;
    void scrollTo(int row, bool bof, bool eof);
    bool openGaplessListing();
    qint64 key(int row) const;

    Connection &m_connection;
    Kind m_kind = Kind::Listing;
    std::optional<QString> m_pattern; // the search's LIKE pattern; none binds NULL
    bool m_active = false;
    std::vector<qint64> m_keys; // empty when the rows are m_firstKey, m_firstKey + 1, ...
    qint64 m_firstKey = 0;
    int m_count = 0;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
};

} // namespace store
