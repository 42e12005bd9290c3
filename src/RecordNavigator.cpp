#include "RecordNavigator.h"

#include "ErrorBoundary.h"
#include "TwoStatePicture.h"

#include "store/DataSource.h"
#include "store/Query.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

// Left to right: the hint's short and long part around a bar, the name, the picture, the move,
// and whether the move goes towards the beginning.
struct ButtonSpec
{
    const char *hint;
    const char *name;
    const char *picture;
    void (store::Query::*move)();
    bool backward;
};

const ButtonSpec Buttons[] = {
    {"Első rekord|Első rekord !", "First", "first", &store::Query::moveFirst, true},
    {"Előző rekord|Előző rekord !", "Prior", "prior", &store::Query::movePrior, true},
    {"Következő rekord|Következő rekord !", "Next", "next", &store::Query::moveNext, false},
    {"Utolsó rekord|Utolsó rekord !", "Last", "last", &store::Query::moveLast, false},
};

} // namespace

RecordNavigator::RecordNavigator(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const ButtonSpec &spec : Buttons) {
        const QString hint = QString::fromUtf8(spec.hint);
        const QString shortHint = hint.section(QLatin1Char('|'), 0, 0);
        const QString longHint = hint.section(QLatin1Char('|'), 1);
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("DBNavigator1") + QLatin1String(spec.name));
        button->setIcon(twoStatePicture(QLatin1String(spec.picture)));
        button->setToolTip(shortHint);
        button->setStatusTip(longHint);
        // The name alone, no description: the long hint only repeats it.
        button->setAccessibleName(shortHint);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setFocusPolicy(Qt::TabFocus);
        row->addWidget(button);
        m_buttons.append({button, spec.move, spec.backward});
    }
    updateButtons();
}

void RecordNavigator::bind(store::DataSource &source, ErrorBoundary &boundary)
{
    m_source = &source;
    for (const Button &button : std::as_const(m_buttons)) {
        boundary.connect(button.button, &QToolButton::clicked, this, [this, move = button.move] {
            (m_source->dataSet().*move)();
            updateButtons(); // running off an end changes only the flags
            emit moved();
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
    for (const Button &button : std::as_const(m_buttons)) {
        const bool enabled =
                active && !(button.backward ? query->atBeginning() : query->atEnd());
        // Otherwise Qt hands the focus to whichever control follows in the chain.
        if (!enabled && button.button->hasFocus() && m_focusWhenUnavailable)
            m_focusWhenUnavailable->setFocus(Qt::OtherFocusReason);
        button.button->setEnabled(enabled);
    }
}
