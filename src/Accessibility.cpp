/*
 * Gives screen readers what Qt's stock interfaces leave out. A factory registered with QAccessible
 * picks an interface for each object it is asked about, consulting a shared list of text boxes
 * that readWholeLine() fills. The other functions work on live widgets or word the texts to be
 * spoken, and Announcer carries such a text by appearing anew.
 */
#include "Accessibility.h"

#include "ClickableLabel.h"
#include "QtInternals.h"
#include "WholeLineInterface.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QLineEdit>
#include <QTabWidget>


namespace {

class LinkInterface : public QAccessibleWidget
{
public:
    explicit LinkInterface(ClickableLabel *label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        // The label's text is only the fallback: an accessible name set on the widget wins,
        // through the base class.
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
        // The name is read from the label at each query, so it is the text announce() set last.
        if (t == QAccessible::Name)
            return static_cast<QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// The text boxes read as one line whole (readWholeLine()).
QList<QPointer<QLineEdit>> &wholeLines()
{
    // One list serves both the factory and readWholeLine(). A QPointer turns null when its box is
    // destroyed, and each access first drops such entries, so callers see living boxes only.
    static QList<QPointer<QLineEdit>> boxes;
    boxes.removeAll(nullptr);
    return boxes;
}

QAccessibleInterface *programInterfaces(const QString &, QObject *object)
{
    // A null result from a factory makes Qt go on to its other ones, so objects not meant for the
    // program keep their usual interface.
    if (auto *link = qobject_cast<ClickableLabel *>(object))
        return new LinkInterface(link);
    if (auto *announcer = qobject_cast<Announcer *>(object))
        return new NotificationInterface(announcer);
    if (auto *edit = qobject_cast<QLineEdit *>(object); edit && wholeLines().contains(edit))
        return wholeLineInterface(edit);
    return QtInternals::plainPageStack(object);
}

} // namespace


void reportPagesVisibility(QTabWidget *pages)
{
    QObject::connect(pages, &QTabWidget::currentChanged, pages, [pages] {
        // Asked at each switch, not once when connecting, because a screen reader may start while
        // the program runs.
        if (!QAccessible::isActive())
            return;
        for (int i = 0; i < pages->count(); ++i) {
            QWidget *page = pages->widget(i);
            QtInternals::reportVisible(page);
            // The search is recursive, so controls nested in group boxes or other containers
            // report too.
            for (QWidget *control : page->findChildren<QWidget *>())
                QtInternals::reportVisible(control);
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

void readWholeLine(QLineEdit *box)
{
    // Listed before the old interface is dropped, so the factory already knows the box at the next
    // query.
    wholeLines().append(box);
    // An interface made for the box before now is Qt's own: Qt 6.8 makes one while a tab widget
    // takes the page the box is on. Let go of it, so that the next one asked for is the
    // program's. (Where a Qt still gives its own, the box's limit holds all the same.)
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(box))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void describeByStatusTips(QWidget *window)
{
    // Covers the window's descendants, not the window itself. A hint set after this call is not
    // picked up.
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->statusTip().isEmpty() && widget->accessibleDescription().isEmpty())
            widget->setAccessibleDescription(widget->statusTip());
    }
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
    // Showing a label that is already visible would change nothing, so it is hidden first. The
    // text is set in between, so the notification already has its new name when it appears.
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
    // Rows count from 0: row 3 of 22 reads "4 / 22", and row 21 is last because 21 equals 22 - 1.
    // In a list of one, row 0 is both first and last.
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
