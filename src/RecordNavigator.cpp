#include "RecordNavigator.h"

#include "ErrorBoundary.h"
#include "TwoStatePicture.h"

#include "store/DataSource.h"
#include "store/Query.h"

#include <QHBoxLayout>
#include <QToolButton>

RecordNavigator::RecordNavigator(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_buttons = {
        {addButton(QStringLiteral("Első rekord|Első rekord !"), QStringLiteral("First"),
                   QStringLiteral("first")),
         &store::Query::moveFirst},
        {addButton(QStringLiteral("Előző rekord|Előző rekord !"), QStringLiteral("Prior"),
                   QStringLiteral("prior")),
         &store::Query::movePrior},
        {addButton(QStringLiteral("Következő rekord|Következő rekord !"), QStringLiteral("Next"),
                   QStringLiteral("next")),
         &store::Query::moveNext},
        {addButton(QStringLiteral("Utolsó rekord|Utolsó rekord !"), QStringLiteral("Last"),
                   QStringLiteral("last")),
         &store::Query::moveLast},
    };
    updateButtons();
}

// `hint` is a short and a long part around a bar: the tooltip and the status bar's text.
QToolButton *RecordNavigator::addButton(const QString &hint, const QString &name,
                                        const QString &picture)
{
    auto *button = new QToolButton(this);
    const QString shortHint = hint.section(QLatin1Char('|'), 0, 0);
    const QString longHint = hint.section(QLatin1Char('|'), 1);
    button->setObjectName(QStringLiteral("DBNavigator1") + name);
    button->setIcon(twoStatePicture(picture));
    button->setToolTip(shortHint);
    button->setStatusTip(longHint);
    button->setAccessibleName(shortHint);
    button->setAccessibleDescription(longHint);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setFocusPolicy(Qt::TabFocus);
    layout()->addWidget(button);
    return button;
}

void RecordNavigator::bind(store::DataSource &source, ErrorBoundary &boundary)
{
    m_source = &source;
    for (const Button &button : std::as_const(m_buttons)) {
        boundary.connect(button.button, &QToolButton::clicked, this, [this, move = button.move] {
            (m_source->dataSet().*move)();
            updateButtons(); // running off an end changes only the flags
        });
    }
    boundary.connect(m_source, &store::DataSource::dataSetChanged, this,
                     [this] { updateButtons(); });
    boundary.connect(m_source, &store::DataSource::scrolled, this, [this] { updateButtons(); });
    updateButtons();
}

void RecordNavigator::updateButtons()
{
    const store::Query *query = m_source ? &m_source->dataSet() : nullptr;
    const bool active = query && query->isActive();
    const bool enabled[] = {active && !query->atBeginning(), active && !query->atBeginning(),
                            active && !query->atEnd(), active && !query->atEnd()};
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i].button->setEnabled(enabled[i]);
}
