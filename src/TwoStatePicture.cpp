// The program's pictures, read from the built-in images in every size drawn.

#include "TwoStatePicture.h"

#include "QtInternals.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <utility>

namespace {

// A picture drawn in several sizes; each size read from its file only when it is first asked
// for, since reading every size of every picture as the windows are built would hold up the
// first window by milliseconds.
class DrawnSizes final : public QIconEngine
{
public:
    struct Drawn
    {
        int size;
        QString normal;
        QString disabled; // empty: the normal one
    };

    explicit DrawnSizes(QList<Drawn> drawn) : m_drawn(std::move(drawn)) {}

    // `size` is in the screen's pixels.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        return drawnFor(size, mode);
    }

    // `size` is in the screen's pixels or, where Qt hands it so, in device-independent ones
    // beside the screen's `scale`.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return drawnFor(QtInternals::iconSizeIsDeviceIndependent() ? size * scale : size, mode);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatio()
                                              : qApp->devicePixelRatio();
        QPixmap pixmap = drawnFor(rect.size() * scale, mode);
        pixmap.setDevicePixelRatio(scale);
        painter->drawPixmap(rect, pixmap);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = fitting(size).size;
        return QSize(side, side).scaled(size.boundedTo(QSize(side, side)), Qt::KeepAspectRatio);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const Drawn &drawn : std::as_const(m_drawn))
            sizes.append(QSize(drawn.size, drawn.size));
        return sizes;
    }

    QIconEngine *clone() const override { return new DrawnSizes(m_drawn); }
    QString key() const override { return QStringLiteral("DrawnSizes"); }

private:
    // The smallest picture that fills `size`, in the screen's pixels, as drawn; shrunk only
    // where it is smaller than every size drawn.
    QPixmap drawnFor(const QSize &size, QIcon::Mode mode) const
    {
        const Drawn &drawn = fitting(size);
        const QString &file =
            mode == QIcon::Disabled && !drawn.disabled.isEmpty() ? drawn.disabled : drawn.normal;
        QPixmap pixmap;
        if (!QPixmapCache::find(file, &pixmap) && pixmap.load(file))
            QPixmapCache::insert(file, pixmap);
        if (pixmap.width() > size.width() || pixmap.height() > size.height())
            pixmap = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return pixmap;
    }

    // The sizes are in ascending order.
    const Drawn &fitting(const QSize &size) const
    {
        const int wanted = qMax(size.width(), size.height());
        for (const Drawn &drawn : m_drawn) {
            if (drawn.size >= wanted)
                return drawn;
        }
        return m_drawn.constLast();
    }

    QList<Drawn> m_drawn;
};

} // namespace

QIcon twoStatePicture(const QString &name)
{
    QList<DrawnSizes::Drawn> drawn;
    for (const int size : pictureSizes) {
        const QString folder = QStringLiteral(":/images/%1/").arg(size);
        drawn.append({size, folder + name + QStringLiteral(".png"),
                      folder + name + QStringLiteral("-disabled.png")});
    }
    return QIcon(new DrawnSizes(std::move(drawn)));
}

QIcon readerIcon()
{
    QList<DrawnSizes::Drawn> drawn;
    for (const int size : iconSizes)
        drawn.append({size, QStringLiteral(":/images/%1/pelmaro.png").arg(size), {}});
    return QIcon(new DrawnSizes(std::move(drawn)));
}
