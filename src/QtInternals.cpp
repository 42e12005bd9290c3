#include "QtInternals.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QIconEngine>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableView>

#include <cstdio>
#include <utility>

namespace QtInternals {

bool saysThreadNotStarted(const QString &message)
{
    // qthread_unix.cpp and qthread_win.cpp, Qt 6.4.
    return message.startsWith(QLatin1String("QThread::start: Thread creation error"))
            || message.startsWith(QLatin1String("QThread::start: Failed to create thread"));
}

bool saysDisplayLost(const QString &message)
{
    // qxcbconnection.cpp, QXcbConnection::processXcbEvents(), and qxcbconnection_basic.cpp,
    // qt_xlib_io_error_handler(), Qt 6.4: each warns, then ends the process with exit(1).
    return message.startsWith(QLatin1String("The X11 connection broke"));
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
