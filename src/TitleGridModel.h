#pragma once

#include "QtInternals.h"

#include <QAbstractTableModel>

class ErrorBoundary;
namespace store { class DataSource; }

// The list of titles as the grid shows it: one column, CIM, headed "Cím", and an indicator in
// the row header that marks the result set's current row. Titles are read from the result set
// as the grid paints them. The heading and the indicator are drawn, not read: they come under
// HeaderShownRole alone, so a screen reader, which reads headers' display text, hears neither
// as part of a row ("▶ Kapu a kertben") or as a line of its own.
class TitleGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static const QString Indicator;
    // A header's text on screen, which no screen reader reads.
    static constexpr int HeaderShownRole = QtInternals::UnreadHeaderRole;

    // Titles that cannot be read show empty, and go to `boundary`'s report.
    TitleGridModel(store::DataSource &source, ErrorBoundary &boundary, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void markCurrent(int previousRow, int row);

    store::DataSource &m_source;
    ErrorBoundary &m_boundary;
    int m_rows = 0;
};
