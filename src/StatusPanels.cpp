#include "StatusPanels.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QStatusBar>

namespace {

QLabel *addPanel(QStatusBar *bar, int left, int width, Qt::Alignment alignment,
                 const QString &name)
{
    auto *panel = new QLabel(bar);
    panel->setObjectName(name);
    panel->setGeometry(left, 0, width, bar->height());
    panel->setAlignment(alignment | Qt::AlignVCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    return panel;
}

} // namespace

StatusPanels::StatusPanels(QStatusBar *bar, QMenuBar *menuBar, QMenu *menu)
    : QObject(bar),
      m_hint(addPanel(bar, 0, 500, Qt::AlignLeft, QStringLiteral("StatusPanel0"))),
      m_clock(addPanel(bar, 500, 200, Qt::AlignHCenter, QStringLiteral("StatusPanel1")))
{
    // A menu of the menu bar has its hint on the menu bar's item.
    menu->menuAction()->setStatusTip(menu->statusTip());
    m_hints.follow(menuBar);
    m_hints.follow(menu);
    connect(&m_hints, &HintTracker::changed, m_hint, &QLabel::setText);
}

void StatusPanels::showPrompt(const QString &text)
{
    m_hint->setText(text);
}

void StatusPanels::clearPrompt()
{
    m_hint->clear();
}

void StatusPanels::clearAfterCommand()
{
    // The pointer left the menu over some control; resting there, it brings no hint back.
    m_hints.settle();
    m_hint->clear();
}

void StatusPanels::showTime(const QDateTime &now)
{
    m_clock->setText(clockText(now, QLocale()));
}

QString StatusPanels::clockText(const QDateTime &now, const QLocale &locale)
{
    const QLocale shown = locale.language() == QLocale::C
            ? QLocale(QLocale::Hungarian, QLocale::Hungary)
            : locale;
    // A desktop's long time is hours, minutes and seconds: Qt's adds a time zone.
    QString timeFormat = shown.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    return shown.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
            + shown.toString(now.time(), timeFormat.trimmed());
}
