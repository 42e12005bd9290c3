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

signals:
    void dataSetChanged();
    void scrolled(int previousRow, int row);

private:
    Query &m_dataSet;
};

} // namespace store
