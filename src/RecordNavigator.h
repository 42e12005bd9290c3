#pragma once

#include <QWidget>

class QToolButton;
namespace store {
class DataSource;
class Query;
}

// Four buttons that move the current row of the data source's result set: first, prior, next
// and last. First and prior are enabled only while the result set is not at its beginning, next
// and last only while it is not at its end; all four are disabled while it is closed.
class RecordNavigator : public QWidget
{
    Q_OBJECT

public:
    explicit RecordNavigator(QWidget *parent = nullptr);

    void setDataSource(store::DataSource *source);

    QToolButton *firstButton() const { return m_first; }
    QToolButton *priorButton() const { return m_prior; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *lastButton() const { return m_last; }

private:
    QToolButton *addButton(const QString &hint, const QString &name, const QIcon &icon,
                           void (store::Query::*move)());
    void updateButtons();

    store::DataSource *m_source = nullptr;
    QToolButton *m_first;
    QToolButton *m_prior;
    QToolButton *m_next;
    QToolButton *m_last;
};
