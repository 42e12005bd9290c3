#pragma once

#include <QIcon>
#include <QString>

// A button picture in its two states, normal and disabled, from the built-in images.
inline QIcon twoStatePicture(const QString &name)
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/%1.png").arg(name), {}, QIcon::Normal);
    icon.addFile(QStringLiteral(":/images/%1-disabled.png").arg(name), {}, QIcon::Disabled);
    return icon;
}
