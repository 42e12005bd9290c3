/*
 * Builds by hand the AT-SPI StateChanged signal for one widget and sends it over Qt's own
 * accessibility connection, doing nothing when the widget has no interface.
 */
#include "QtInternals.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QWidget>

#include <cstdio>

namespace QtInternals {

void reportVisible(QWidget *widget)
{
    // Constructing it by name opens nothing: it only looks up a connection already made, and an
    // unknown name gives one that is not connected.
    const QDBusConnection bus(QStringLiteral("a11y")); // the bridge's connection, by its name
    if (!bus.isConnected()) {
        static bool told = false;
        if (!told && QAccessible::isActive()) {
            told = true;
            std::fputs("Figyelmeztetés: a Qt akadálymentesítési kapcsolata (\"a11y\") nem "
                       "található, a képernyőolvasó nem tudja meg, mely lap látható.\n",
                       stderr);
        }
        return;
    }
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    if (!face)
        return;
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/%1")
                                 .arg(QAccessible::uniqueId(face));
    QDBusMessage event = QDBusMessage::createSignal(
            path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    // isVisible() goes out as 1 or 0, and is 0 too while a parent is hidden.
    event << QStringLiteral("visible") << int(widget->isVisible()) << 0
          << QVariant::fromValue(QDBusVariant(0)) << QVariantMap();
    bus.send(event);
}

} // namespace QtInternals
