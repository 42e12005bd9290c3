#pragma once

#include <QObject>

namespace store {

class Query;

// The one link between the result set and the views bound to it. Views read and move the data
// set through it and redraw on its two notifications; none of them keeps rows of its own.
class DataSource : public QObject
{
    Q_OBJECT

public:
    explicit DataSource(Query &dataSet, QObject *parent = nullptr);

    Query &dataSet() const { return m_dataSet; }
    // Grows with every change of the data set and of its current row, before the views hear
    // of it.
    quint64 state() const noexcept { return m_state; }

signals:
    void dataSetChanged();
    void scrolled(int previousRow, int row);

private:
    Query &m_dataSet;
    quint64 m_state = 0;
};

} // namespace store
