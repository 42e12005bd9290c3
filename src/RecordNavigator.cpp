#include "RecordNavigator.h"

#include "Pictures.h"

#include "store/DataSource.h"
#include "store/Query.h"

#include <QHBoxLayout>
#include <QToolButton>

RecordNavigator::RecordNavigator(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_first = addButton(QStringLiteral("Első rekord|Első rekord !"), QStringLiteral("First"),
                        twoStatePicture(QStringLiteral("first")),
                        &store::Query::moveFirst);
    m_prior = addButton(QStringLiteral("Előző rekord|Előző rekord !"), QStringLiteral("Prior"),
                        twoStatePicture(QStringLiteral("prior")),
                        &store::Query::movePrior);
    m_next = addButton(QStringLiteral("Következő rekord|Következő rekord !"),
                       QStringLiteral("Next"), twoStatePicture(QStringLiteral("next")),
                       &store::Query::moveNext);
    m_last = addButton(QStringLiteral("Utolsó rekord|Utolsó rekord !"), QStringLiteral("Last"),
                       twoStatePicture(QStringLiteral("last")),
                       &store::Query::moveLast);
    updateButtons();
}

// `hint` is a short and a long part around a bar: the tooltip and the status bar's text.
QToolButton *RecordNavigator::addButton(const QString &hint, const QString &name, const QIcon &icon,
                                        void (store::Query::*move)())
{
    auto *button = new QToolButton(this);
    const QString shortHint = hint.section(QLatin1Char('|'), 0, 0);
    button->setObjectName(QStringLiteral("DBNavigator1") + name);
    button->setIcon(icon);
    button->setToolTip(shortHint);
    button->setStatusTip(hint.section(QLatin1Char('|'), 1));
    button->setAccessibleName(shortHint);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setFocusPolicy(Qt::TabFocus);
    layout()->addWidget(button);
    connect(button, &QToolButton::clicked, this, [this, move] {
        if (!m_source)
            return;
        (m_source->dataSet().*move)();
        updateButtons(); // running off an end changes only the flags
    });
    return button;
}

void RecordNavigator::setDataSource(store::DataSource *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        connect(m_source, &store::DataSource::dataSetChanged, this, &RecordNavigator::updateButtons);
        connect(m_source, &store::DataSource::scrolled, this, &RecordNavigator::updateButtons);
    }
    updateButtons();
}

void RecordNavigator::updateButtons()
{
    const store::Query *query = m_source ? &m_source->dataSet() : nullptr;
    const bool active = query && query->isActive();
    const bool back = active && !query->atBeginning();
    const bool forward = active && !query->atEnd();
    m_first->setEnabled(back);
    m_prior->setEnabled(back);
    m_next->setEnabled(forward);
    m_last->setEnabled(forward);
}
