#include "Accessibility.h"

#include "ClickableLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>

#ifdef PELMARO_ATSPI
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace {

class LinkInterface : public QAccessibleWidget
{
public:
    explicit LinkInterface(ClickableLabel *label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return link()->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return QStringList(pressAction()) << QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            link()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    ClickableLabel *link() const { return static_cast<ClickableLabel *>(widget()); }
};

class NotificationInterface : public QAccessibleWidget
{
public:
    explicit NotificationInterface(QLabel *label)
        : QAccessibleWidget(label, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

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
            edit()->setText(text);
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
        QString contents = edit()->text();
        contents.replace(startOffset, endOffset - startOffset, text);
        edit()->setText(contents);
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

QAccessibleInterface *programInterfaces(const QString &, QObject *object)
{
    if (auto *link = qobject_cast<ClickableLabel *>(object))
        return new LinkInterface(link);
    if (auto *announcer = qobject_cast<Announcer *>(object))
        return new NotificationInterface(announcer);
    if (auto *edit = qobject_cast<QLineEdit *>(object))
        return new LineEditInterface(edit);
    if (auto *stack = qobject_cast<QStackedWidget *>(object);
        stack && qobject_cast<QTabWidget *>(stack->parentWidget()))
        return new QAccessibleWidget(stack, QAccessible::Client);
    return nullptr;
}

// Sends the AT-SPI event "object:state-changed:visible" for `widget`, as Qt's own bridge sends
// "showing": on its connection to the accessibility bus, from the object path it gives the
// widget's interface.
void reportVisible(QWidget *widget)
{
#ifdef PELMARO_ATSPI
    const QDBusConnection bus(QStringLiteral("a11y")); // the bridge's connection, by its name
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    if (!bus.isConnected() || !face)
        return;
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/%1")
                                 .arg(QAccessible::uniqueId(face));
    QDBusMessage event = QDBusMessage::createSignal(
            path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    event << QStringLiteral("visible") << int(widget->isVisible()) << 0
          << QVariant::fromValue(QDBusVariant(0)) << QVariantMap();
    bus.send(event);
#else
    Q_UNUSED(widget);
#endif
}

} // namespace

#ifndef Q_OS_WIN
void announceOnPlatform(QWidget *, const QString &) {}
#endif

void reportPagesVisibility(QTabWidget *pages)
{
    QObject::connect(pages, &QTabWidget::currentChanged, pages, [pages] {
        if (!QAccessible::isActive())
            return;
        for (int i = 0; i < pages->count(); ++i) {
            QWidget *page = pages->widget(i);
            reportVisible(page);
            for (QWidget *control : page->findChildren<QWidget *>())
                reportVisible(control);
        }
    });
}

void installAccessibleInterfaces()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(programInterfaces);
}

Announcer::Announcer(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("Announcer"));
    setGeometry(0, 0, 1, 1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void Announcer::announce(const QString &text)
{
    hide();
    setText(text);
    show();
    announceOnPlatform(this, text);
}

void Announcer::paintEvent(QPaintEvent *)
{
    // Heard, not seen.
}

QString hitCountAnnouncement(int count)
{
    if (count == 0)
        return QStringLiteral("Nincs találat");
    return QStringLiteral("%1 találat").arg(count);
}

QString stepAnnouncement(const QString &title, int row, int count)
{
    QString text = QStringLiteral("%1, %2 / %3").arg(title).arg(row + 1).arg(count);
    const bool first = row == 0;
    const bool last = row == count - 1;
    if (first && last)
        text += QStringLiteral(", első és utolsó vers");
    else if (first)
        text += QStringLiteral(", első vers");
    else if (last)
        text += QStringLiteral(", utolsó vers");
    return text;
}

QString openedAnnouncement(const QString &shown)
{
    return QStringLiteral("Megnyitás: %1").arg(shown.trimmed());
}
