#include "TitleGrid.h"

#include "TitleGridModel.h"

#include <QAccessible>
#include <QHeaderView>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyleOption>
#include <QTimer>

namespace {

// A header that draws its sections' text from TitleGridModel::HeaderShownRole: the heading and
// the row indicator are seen, as Qt's own header would draw them, but a screen reader, which
// takes a header cell's text from the display role, finds nothing there to read.
class ShownHeader : public QHeaderView
{
public:
    ShownHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent)
    {
        // As QTableView sets up its own headers.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        option->text = shownText(logicalIndex);
    }

    // QHeaderView's own measure, of the text shown.
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        const QVariant hint = model()->headerData(logicalIndex, orientation(), Qt::SizeHintRole);
        if (hint.isValid())
            return hint.toSize();
        ensurePolished();
        QStyleOptionHeaderV2 option;
        initStyleOption(&option);
        option.section = logicalIndex;
        const QVariant fontData = model()->headerData(logicalIndex, orientation(), Qt::FontRole);
        QFont shownFont = fontData.canConvert<QFont>() ? fontData.value<QFont>() : font();
        shownFont.setBold(true);
        option.fontMetrics = QFontMetrics(shownFont);
        option.text = shownText(logicalIndex);
        const QVariant decoration =
                model()->headerData(logicalIndex, orientation(), Qt::DecorationRole);
        option.icon = decoration.value<QIcon>();
        if (option.icon.isNull())
            option.icon = decoration.value<QPixmap>();
        if (isSortIndicatorShown())
            option.sortIndicator = QStyleOptionHeader::SortDown;
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
    }

private:
    QString shownText(int logicalIndex) const
    {
        return model()->headerData(logicalIndex, orientation(), TitleGridModel::HeaderShownRole)
                .toString();
    }
};

} // namespace

TitleGrid::TitleGrid(QWidget *parent) : QTableView(parent)
{
    setHorizontalHeader(new ShownHeader(Qt::Horizontal, this));
    setVerticalHeader(new ShownHeader(Qt::Vertical, this));
    verticalHeader()->viewport()->installEventFilter(this);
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
    // Qt reports the current cell only when it changes while the list has the focus. Reported
    // once the list's own focus has gone out, it follows the list's name and size.
    QTimer::singleShot(0, this, &TitleGrid::reportCurrentCell);
}

void TitleGrid::reportCurrentCell()
{
    if (!QAccessible::isActive() || !hasFocus() || !currentIndex().isValid())
        return;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface *cell =
            table && table->tableInterface()
            ? table->tableInterface()->cellAt(currentIndex().row(), currentIndex().column())
            : nullptr;
    if (!cell)
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(table->indexOfChild(cell));
    QAccessible::updateAccessibility(&focus);
}
