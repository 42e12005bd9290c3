#include "DataSource.h"

#include "Query.h"

namespace store {

DataSource::DataSource(Query &dataSet, QObject *parent) : QObject(parent), m_dataSet(dataSet)
{
    connect(&m_dataSet, &Query::dataSetChanged, this, &DataSource::dataSetChanged);
    connect(&m_dataSet, &Query::scrolled, this, &DataSource::scrolled);
}

} // namespace store
