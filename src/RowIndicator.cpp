#include "RowIndicator.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace {

// DejaVu Sans' "▶" in its units: an em of 2048, the advance, and the triangle's corners from
// the origin on the baseline, y growing downwards.
constexpr qreal Em = 2048;
constexpr qreal Advance = 1575;
constexpr qreal Left = 6;
constexpr qreal Right = 1569;
constexpr qreal Top = -1316;
constexpr qreal Bottom = 252;

qreal unit(const QFont &font)
{
    return QFontInfo(font).pixelSize() / Em;
}

} // namespace

namespace RowIndicator {

int width(const QFont &font)
{
    return int(std::ceil(Advance * unit(font)));
}

void paint(QPainter *painter, const QRect &rect, const QFont &font, const QColor &colour)
{
    const qreal u = unit(font);
    const QFontMetricsF metrics(font);
    // The baseline on whole pixels of the device, as Qt puts a line of text.
    const qreal ratio = painter->device()->devicePixelRatioF();
    const auto onPixel = [ratio](qreal at) { return std::round(at * ratio) / ratio; };
    const qreal x = rect.x() + (rect.width() - Advance * u) / 2;
    const qreal baseline =
            onPixel(rect.y() + (rect.height() - metrics.height()) / 2 + metrics.ascent());
    const QPolygonF triangle{QPointF(x + Left * u, baseline + Bottom * u),
                             QPointF(x + Left * u, baseline + Top * u),
                             QPointF(x + Right * u, baseline + (Top + Bottom) / 2 * u)};
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawPolygon(triangle);
    painter->restore();
}

} // namespace RowIndicator
