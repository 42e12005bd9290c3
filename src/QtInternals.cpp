#include "QtInternals.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QIconEngine>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableView>
#include <QVersionNumber>

#include <cstdio>
#include <utility>

namespace QtInternals {

namespace {

// A one-line text box: Qt's own interface for it, with its text as one run of attributes.
class LineEditInterface : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface
{
public:
    explicit LineEditInterface(QLineEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return edit()->text();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t == QAccessible::Value)
            replaceText(0, characterCount(), text);
        else
            QAccessibleWidget::setText(t, text);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !edit()->isReadOnly();
        state.readOnly = edit()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    // Text
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !edit()->hasSelectedText())
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = *startOffset + edit()->selectedText().size();
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            edit()->deselect();
    }
    void setSelection(int, int startOffset, int endOffset) override
    {
        edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset)
            return {};
        return edit()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(edit()->text().size()); }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        offset = resolved(offset);
        // Past the last character there is no word, sentence or character (Qt 6.4 looks for a
        // word there for ever).
        if (offset >= characterCount() && boundary != QAccessible::LineBoundary
            && boundary != QAccessible::ParagraphBoundary
            && boundary != QAccessible::NoBoundary) {
            *startOffset = *endOffset = characterCount();
            return {};
        }
        return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                             int *startOffset, int *endOffset) const override
    {
        return QAccessibleTextInterface::textBeforeOffset(resolved(offset), boundary,
                                                          startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                            int *startOffset, int *endOffset) const override
    {
        offset = resolved(offset);
        if (offset >= characterCount()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return QAccessibleTextInterface::textAfterOffset(offset, boundary, startOffset,
                                                         endOffset);
    }
    QRect characterRect(int offset) const override
    {
        // Between where the caret would stand before and after the character, measured from
        // where it stands now (the text may be scrolled).
        const QLineEdit *line = edit();
        if (offset < 0 || offset >= characterCount())
            return {};
        const QRect caret = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int origin = caret.center().x() - xOf(line->cursorPosition());
        const QRect box(origin + xOf(offset), caret.top(), xOf(offset + 1) - xOf(offset),
                        caret.height());
        return QRect(line->mapToGlobal(box.topLeft()), box.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int endIndex) override { edit()->setCursorPosition(endIndex); }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Editable text
    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString &text) override
    {
        replaceText(offset, offset, text);
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        // As typed or pasted: the box's validator weighs it, and undo takes it back.
        const int start = qBound(0, startOffset, characterCount());
        const int end = qBound(start, endOffset, characterCount());
        edit()->setSelection(start, end - start);
        edit()->insert(text);
    }

private:
    QLineEdit *edit() const { return static_cast<QLineEdit *>(widget()); }
    int resolved(int offset) const
    {
        if (offset == -2)
            return cursorPosition();
        if (offset == -1)
            return characterCount();
        return offset;
    }
    int xOf(int position) const
    {
        return QFontMetrics(edit()->font()).horizontalAdvance(edit()->text().left(position));
    }
};

} // namespace

void warnIfQtDiffers()
{
    const QVersionNumber running = QLibraryInfo::version();
    const QVersionNumber writtenFor(QT_VERSION_MAJOR, (WrittenFor >> 8) & 0xff);
    if (running.normalized().segments().mid(0, 2) == writtenFor.segments())
        return;
    std::fprintf(stderr,
                 "Figyelmeztetés: a program a Qt %s változatához készült, most a %s változattal "
                 "fut; a képernyőolvasó egyes jelzései elmaradhatnak.\n",
                 qPrintable(writtenFor.toString()), qPrintable(running.toString()));
}

bool saysThreadNotStarted(const QString &message)
{
    // qthread_unix.cpp and qthread_win.cpp, Qt 6.4.
    return message.startsWith(QLatin1String("QThread::start: Thread creation error"))
            || message.startsWith(QLatin1String("QThread::start: Failed to create thread"));
}

QAccessibleInterface *wholeLineInterface(QLineEdit *box)
{
    return new LineEditInterface(box);
}

QAccessibleInterface *plainPageStack(QObject *object)
{
    // qtabwidget.cpp, QTabWidgetPrivate::init(), Qt 6.4: the pages go into a QStackedWidget made
    // as the tab widget's child; qaccessiblewidgetfactory.cpp gives it a QAccessibleStackedWidget,
    // of the role LayeredPane.
    auto *stack = qobject_cast<QStackedWidget *>(object);
    if (!stack || !qobject_cast<QTabWidget *>(stack->parentWidget()))
        return nullptr;
    return new QAccessibleWidget(stack, QAccessible::Client);
}

void setUpAsTableHeader(QHeaderView *header)
{
    // qtableview.cpp, QTableViewPrivate::init(), Qt 6.4.
    header->setSectionsClickable(true);
    header->setHighlightSections(true);
}

QSize withHeaderText(const QHeaderView *header, QSize measured, const QString &text)
{
    // qheaderview.cpp, QHeaderView::sectionSizeFromContents(), Qt 6.4: the text's part of the
    // style's size, as the style measures it with and without the text.
    QStyleOptionHeader option;
    option.initFrom(header);
    option.orientation = header->orientation();
    QFont bold = header->font();
    bold.setBold(true);
    option.fontMetrics = QFontMetrics(bold);
    const QSize without =
            header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, {}, header);
    option.text = text;
    const QSize with =
            header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, {}, header);
    return measured + (with - without);
}

void reportCurrentCell(QTableView *view)
{
    // qtableview.cpp, QTableView::currentChanged(), Qt 6.4: the same event, its child the cell's
    // place among the table's children.
    const QModelIndex current = view->currentIndex();
    if (!QAccessible::isActive() || !view->hasFocus() || !current.isValid())
        return;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(view);
    QAccessibleInterface *cell = table && table->tableInterface()
            ? table->tableInterface()->cellAt(current.row(), current.column())
            : nullptr;
    if (!cell)
        return;
    QAccessibleEvent focus(view, QAccessible::Focus);
    focus.setChild(table->indexOfChild(cell));
    QAccessible::updateAccessibility(&focus);
}

void markKeyboardFocus(QStyleOptionFocusRect *frame)
{
    // qfusionstyle.cpp, QFusionStyle::drawPrimitive(), Qt 6.4.
    frame->state |= QStyle::State_KeyboardFocusChange;
}

bool iconSizeIsDeviceIndependent()
{
    // qicon.cpp, QIcon::pixmap(const QSize &, qreal, Mode, State): Qt 6.4 asks through
    // QIconEngine::virtual_hook(ScaledPixmapHook) for the size times the scale, which the
    // engine's default turns into pixmap(); Qt 6.8 calls scaledPixmap() with the size and the
    // scale apart.
    struct Asked
    {
        QSize size;
        bool scaled = false; // through scaledPixmap(), with the scale apart
    };
    class Probe final : public QIconEngine
    {
    public:
        explicit Probe(Asked &asked) : m_asked(asked) {}
        QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
        {
            m_asked = {size, false};
            return {};
        }
        QPixmap scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal) override
        {
            m_asked = {size, true};
            return {};
        }
        void paint(QPainter *, const QRect &, QIcon::Mode, QIcon::State) override {}
        QIconEngine *clone() const override { return new Probe(m_asked); }

    private:
        Asked &m_asked;
    };
    static const bool independent = [] {
        Asked asked;
        QIcon(new Probe(asked)).pixmap(QSize(16, 16), 2.0);
        const bool independent = asked.scaled && asked.size == QSize(16, 16);
        if (!independent && asked.size != QSize(32, 32))
            std::fputs("Figyelmeztetés: a Qt ismeretlen módon kéri a gombok képeit; a program a "
                       "kisebb képet mutatja.\n",
                       stderr);
        return independent;
    }();
    return independent;
}

} // namespace QtInternals
