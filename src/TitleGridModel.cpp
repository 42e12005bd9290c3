/*
 * Adapts the data source's result set to a one-column Qt table for a view. It holds just the row
 * count, taken at construction and again whenever the data set changes; titles and the current row
 * are asked of the result set on each call. A changed data set resets the whole model, while a
 * scroll touches two header sections at most.
 */
#include "TitleGridModel.h"

#include "ErrorBoundary.h"
#include "store/DataSource.h"
#include "store/Query.h"

const QString TitleGridModel::Indicator = QStringLiteral("▶");

TitleGridModel::TitleGridModel(store::DataSource &source, ErrorBoundary &boundary,
                               QObject *parent)
    : QAbstractTableModel(parent), m_source(source), m_boundary(boundary)
{
    boundary.connect(&m_source, &store::DataSource::dataSetChanged, this, [this] {
        beginResetModel();
        // The count changes only between the begin and end calls, so views drop their old indexes
        // before the new number holds.
        m_rows = m_source.dataSet().count();
        endResetModel();
    });
    boundary.connect(&m_source, &store::DataSource::scrolled, this,
                     [this](int previousRow, int row) { markCurrent(previousRow, row); });
    m_rows = m_source.dataSet().count();
}

int TitleGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TitleGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant TitleGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    return m_boundary.read(m_source, [&] { return m_source.dataSet().title(index.row()); });
}

QVariant TitleGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The heading's bold font is the grid's to set, with the rest of its look.
    if (role != HeaderShownRole)
        return {};
    if (orientation == Qt::Horizontal)
        return QStringLiteral("Cím");
    if (section == m_source.dataSet().currentRow())
        return Indicator;
    return {};
}

// A step from row 3 to row 4 redraws both headers: one loses the indicator, the other gains it. A
// row outside 0 to m_rows - 1, such as -1, has no header and is skipped.
void TitleGridModel::markCurrent(int previousRow, int row)
{
    if (previousRow >= 0 && previousRow < m_rows)
        emit headerDataChanged(Qt::Vertical, previousRow, previousRow);
    if (row >= 0 && row < m_rows)
        emit headerDataChanged(Qt::Vertical, row, row);
}
