/*
 * Passes the query's two signals on to the views, raising m_state first so that their slots
 * already read the new number.
 */
#include "DataSource.h"

#include "Query.h"

namespace store {

DataSource::DataSource(Query &dataSet, QObject *parent) : QObject(parent), m_dataSet(dataSet)
{
    connect(&m_dataSet, &Query::dataSetChanged, this, [this] {
        ++m_state;
        emit dataSetChanged();
    });
    connect(&m_dataSet, &Query::scrolled, this, [this](int previousRow, int row) {
        ++m_state;
        emit scrolled(previousRow, row);
    });
}

} // namespace store
