#include "TitleGrid.h"

#include "ErrorBoundary.h"
#include "QtInternals.h"
#include "RowIndicator.h"
#include "TitleGridModel.h"
#include "store/DataSource.h"
#include "store/Query.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>

namespace {

// A header that draws its sections' text from TitleGridModel::HeaderShownRole: the heading and
// the row indicator are seen, as Qt's own header would draw them, but a screen reader, which
// takes a header cell's text from the display role, finds nothing there to read. The indicator
// is drawn as a shape, never written (see RowIndicator.h).
class ShownHeader : public QHeaderView
{
public:
    ShownHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent)
    {
        QtInternals::setUpAsTableHeader(this);
    }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        if (!showsIndicator(logicalIndex))
            option->text = shownText(logicalIndex);
    }

    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // Saved and restored around it: Qt's styles leave the painter clipped to nothing (Qt 6.4,
        // qcommonstyle.cpp, CE_Header, sets back the clip region of a painter that had none).
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        if (!showsIndicator(logicalIndex))
            return;
        // Where and in what colour the style writes a section's text.
        QStyleOptionHeaderV2 option;
        initStyleOption(&option);
        initStyleOptionForIndex(&option, logicalIndex);
        option.rect = rect;
        const QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
        const QPalette::ColorGroup group = option.state.testFlag(QStyle::State_Enabled)
                ? option.palette.currentColorGroup()
                : QPalette::Disabled;
        RowIndicator::paint(painter, label, font(),
                            option.palette.color(group, QPalette::ButtonText));
    }

    // Qt's own measure, which finds no text in the display role, as it is with the text shown;
    // for the indicator, as with an empty text and the shape's width beside it (the shape is
    // lower than a line of text).
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        const QSize measured = QHeaderView::sectionSizeFromContents(logicalIndex);
        if (!showsIndicator(logicalIndex))
            return QtInternals::withHeaderText(this, measured, shownText(logicalIndex));
        QFont bold = font();
        bold.setBold(true);
        return QtInternals::withHeaderText(this, measured, QStringLiteral(""))
                + QSize(RowIndicator::width(bold), 0);
    }

private:
    QString shownText(int logicalIndex) const
    {
        return model()->headerData(logicalIndex, orientation(), TitleGridModel::HeaderShownRole)
                .toString();
    }

    bool showsIndicator(int logicalIndex) const
    {
        return shownText(logicalIndex) == TitleGridModel::Indicator;
    }
};

} // namespace

TitleGrid::TitleGrid(QWidget *parent) : QTableView(parent)
{
    setHorizontalHeader(new ShownHeader(Qt::Horizontal, this));
    setVerticalHeader(new ShownHeader(Qt::Vertical, this));
    verticalHeader()->viewport()->installEventFilter(this);
}

void TitleGrid::showTitles(QAbstractItemModel *model)
{
    setModel(model);
    QPalette bodyText = palette();
    bodyText.setColor(QPalette::Text, Qt::blue);
    setPalette(bodyText);
    QFont titleFont = font();
    titleFont.setBold(true);
    horizontalHeader()->setFont(titleFont);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(true);
    horizontalHeader()->setSortIndicatorShown(false);
    setColumnWidth(0, 625);
    // Rows of one fixed height keep the list quick however many titles it holds. At most 20
    // pixels, so that the whole collection's 22 titles show also where the font's line is
    // taller (Tahoma under Windows' own font engine).
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    const int rowHeight = std::min(fontMetrics().height() + 6, 20);
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setFixedWidth(fontMetrics().height() + 4);
    // Without the focus only the row indicator marks the current row, not a highlight.
    QPalette unfocused = palette();
    unfocused.setColor(QPalette::Inactive, QPalette::Highlight,
                       unfocused.color(QPalette::Inactive, QPalette::Base));
    unfocused.setColor(QPalette::Inactive, QPalette::HighlightedText,
                       unfocused.color(QPalette::Inactive, QPalette::Text));
    setPalette(unfocused);
}

void TitleGrid::bind(store::DataSource &source, ErrorBoundary &boundary)
{
    showTitles(new TitleGridModel(source, boundary, this));
    // Neither side makes a row current that already is (showCurrentRow here, Query::moveTo in
    // the result set), so the two never move each other round.
    boundary.connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                     [&source](const QModelIndex &current, const QModelIndex &) {
                         if (current.isValid())
                             source.dataSet().moveTo(current.row());
                     });
    const auto follow = [this, &source] { showCurrentRow(source.dataSet().currentRow()); };
    boundary.connect(&source, &store::DataSource::dataSetChanged, this, follow);
    boundary.connect(&source, &store::DataSource::scrolled, this, follow);
}

void TitleGrid::showCurrentRow(int row)
{
    if (row < 0 || row == currentIndex().row())
        return;
    const QModelIndex index = model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

QModelIndex TitleGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

bool TitleGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == verticalHeader()->viewport() && event->type() == QEvent::MouseButtonPress
        && model()) {
        const auto *press = static_cast<QMouseEvent *>(event);
        const int row = verticalHeader()->logicalIndexAt(press->position().toPoint());
        if (row >= 0) {
            if (focusPolicy() & Qt::ClickFocus)
                setFocus(Qt::MouseFocusReason);
            setCurrentIndex(model()->index(row, 0));
        }
        // The press goes on: it may be the first click of a double-click.
    }
    return QTableView::eventFilter(watched, event);
}

void TitleGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // Reported once the list's own focus has gone out, it follows the list's name and size.
    QTimer::singleShot(0, this, [this] { QtInternals::reportCurrentCell(this); });
}
