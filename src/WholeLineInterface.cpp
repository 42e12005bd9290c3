// The phrase box's interface for a screen reader: its text read whole, and written as typed.

#include "WholeLineInterface.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>

namespace {

// A one-line text box: Qt's own interface for it, with its text as one run of attributes.
class WholeLineInterface : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface
{
public:
    explicit WholeLineInterface(QLineEdit *edit)
        : QAccessibleWidget(edit, QAccessible::EditableText)
    {
        // Objects connected to either signal are reported as controlled by the box, in the
        // relations QAccessibleWidget gives.
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    // Each base class sits at its own address within the object, so the void pointer must come
    // from a cast to exactly the interface asked for; returning plain `this` would break the
    // caller's calls.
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
    // A new value replaces the range from 0 to the end through replaceText, so it counts as an
    // edit and not as a reset of the box.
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
        // A line edit has at most one selection, so index 0 is the only one that exists; otherwise
        // both offsets stay 0.
        if (selectionIndex != 0 || !edit()->hasSelectedText())
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = *startOffset + edit()->selectedText().size();
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    // Replaces the present selection, since the box can't hold a second one.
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
        // Qt wants a start and a length, not an end: offsets 2 and 6 select 4 characters.
        edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    // The end offset is exclusive: 2 to 6 of "a kertben" gives "kert".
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
        // At the end of the text, requests for a line, a paragraph or no boundary still come here,
        // so a caret standing there can be answered with the line.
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
        // Nothing follows the last character, which the offsets of -1 tell the caller.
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
        // The x at which the text's first character would start, negative once the text is
        // scrolled far enough. With the caret's centre at 40 and 35 pixels of text before it, the
        // origin is 5; a character whose edges measure 12 and 19 then starts at 17 and is 7 wide.
        const int origin = caret.center().x() - xOf(line->cursorPosition());
        const QRect box(origin + xOf(offset), caret.top(), xOf(offset + 1) - xOf(offset),
                        caret.height());
        return QRect(line->mapToGlobal(box.topLeft()), box.size());
    }
    // The point comes in screen coordinates. The answer is a caret position, so right of the text
    // it is the character count, not the last character's offset.
    int offsetAtPoint(const QPoint &point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    // Moving the caret makes the box scroll to it; this also drops any selection.
    void scrollToSubstring(int, int endIndex) override { edit()->setCursorPosition(endIndex); }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        // The run spans the whole text whatever offset is asked for, so a caller that walks from
        // run to run is done after one.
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
        // The end is bounded by the start, so a reversed range becomes a plain insertion. In a
        // text of 4 characters, 2 to 9 becomes 2 to 4, and 3 to 1 becomes 3 to 3.
        const int end = qBound(start, endOffset, characterCount());
        // The selection must come first, as insert() replaces what is selected; an empty range
        // merely places the caret.
        edit()->setSelection(start, end - start);
        edit()->insert(text);
    }

private:
    // The cast holds because the constructor accepts nothing but a QLineEdit.
    QLineEdit *edit() const { return static_cast<QLineEdit *>(widget()); }
    // Turns the two special offsets into real ones: with 9 characters and the caret at 4, -2 gives
    // 4 and -1 gives 9. Other values pass unchanged, so callers still check the range.
    int resolved(int offset) const
    {
        if (offset == -2)
            return cursorPosition();
        if (offset == -1)
            return characterCount();
        return offset;
    }
    // Width of the text before `position`, measured from the text's start and not from the box's
    // edge; characterRect adds the origin.
    int xOf(int position) const
    {
        return QFontMetrics(edit()->font()).horizontalAdvance(edit()->text().left(position));
    }
};

} // namespace

QAccessibleInterface *wholeLineInterface(QLineEdit *box)
{
    // Nothing here keeps or deletes the new interface; it passes to the caller, and it refers to
    // `box` without owning it.
    return new WholeLineInterface(box);
}
