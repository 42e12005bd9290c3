// The button pictures and the reader's icon on scaled screens: each size is drawn for itself
// (resources/images/SIZE/), and a screen scaled to 125 %, 150 % or 200 % shows the picture drawn
// for its size, pixel for pixel, never the 16 px one blown up. CTest runs this suite at the
// scales 1, 1.5 and 2 (QT_SCALE_FACTOR), where the windows' buttons are drawn and looked at.

#include "TestSupport.h"
#include "TwoStatePicture.h"

#include <QAbstractButton>
#include <QTest>

#include <algorithm>

namespace {

// Checks pictures at two levels: what the icon objects hand out, and what the running windows
// really paint. The first level asks an icon for a pixmap at a given scale and compares it with
// the resource file of the matching pixel size. The second grabs each button twice, with its own
// icon and with a transparent one, and searches for the place where the file's pixels, blended
// over the second grab, give the first. Both levels take their expected file from the same path
// helper and bring images to one format before comparing.
const char *const Pictures[] = {"search", "reset", "photo", "speak",
                                "first", "prior", "next", "last"};

// Size 24, "search" and QIcon::Disabled give ":/images/24/search-disabled.png"; any other mode
// gives the name without a suffix.
QString pictureFile(int size, const QString &name, QIcon::Mode mode)
{
    return QStringLiteral(":/images/%1/%2%3.png")
        .arg(size)
        .arg(name, mode == QIcon::Disabled ? QStringLiteral("-disabled") : QString());
}

// The pixels alone, as a pixmap holds them (premultiplied), whatever the file's format.
QImage argb(const QImage &image)
{
    // QCOMPARE on images also fails on a differing format or device pixel ratio, so both are made
    // equal here and only size and pixels can differ.
    QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    pixels.setDevicePixelRatio(1);
    return pixels;
}

// Whether `shot` shows `picture` pixel for pixel over `background`, the same button drawn with
// a blank picture. A picture blown up from a smaller one has soft, blended edges and does not.
bool showsAsDrawn(const QImage &picture, const QImage &shot, const QImage &background)
{
    // The picture covers every pixel where the two shots differ.
    QRect changed;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // Both shots must have the same size, since the coordinates of one are used to read
            // the other.
            if (shot.pixel(x, y) != background.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    }
    if (changed.isEmpty())
        return false;
    const auto drawnAt = [&](QPoint origin) {
        if (!shot.rect().contains(QRect(origin, picture.size())))
            return false;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb source = picture.pixel(x, y); // premultiplied
                const QRgb under = background.pixel(origin + QPoint(x, y));
                const QRgb seen = shot.pixel(origin + QPoint(x, y));
                // Source-over blending with a premultiplied source: a red of 100 at alpha 128 over
                // 200 gives 100 + 200 * 127 / 255 = 199. The tolerance of 3 then accepts 196 to
                // 202, which leaves room for the painter's own rounding.
                const auto over = [&](int s, int d) { return s + d * (255 - qAlpha(source)) / 255; };
                if (qAbs(over(qRed(source), qRed(under)) - qRed(seen)) > 3
                    || qAbs(over(qGreen(source), qGreen(under)) - qGreen(seen)) > 3
                    || qAbs(over(qBlue(source), qBlue(under)) - qBlue(seen)) > 3)
                    return false;
            }
        }
        return true;
    };
    // The picture's transparent edges change nothing, so its origin can't be read from the changed
    // area; every origin that still covers that area is tried. With a height of 24 and changed
    // rows 10 to 30, the top runs from 7 to 10. A changed area larger than the picture leaves the
    // loop empty and the answer false.
    for (int top = changed.bottom() - picture.height() + 1; top <= changed.top(); ++top) {
        for (int left = changed.right() - picture.width() + 1; left <= changed.left(); ++left) {
            if (drawnAt(QPoint(left, top)))
                return true;
        }
    }
    return false;
}

} // namespace

class PicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void eachScaleTakesThePictureDrawnForIt_data();
    void eachScaleTakesThePictureDrawnForIt();
    void readerIconInEverySize();
    void buttonsShowThePictureDrawnForTheScreen();
};

// Eight names, two modes and six scales make 96 rows, and Qt Test runs the test of the same name
// once for each.
void PicturesTest::eachScaleTakesThePictureDrawnForIt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QIcon::Mode>("mode");
    QTest::addColumn<qreal>("scale");
    for (const char *name : Pictures) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            for (const qreal scale : {1.0, 1.25, 1.5, 2.0, 2.5, 3.0}) {
                QTest::addRow("%s %s %g", name, mode == QIcon::Normal ? "normal" : "disabled",
                              scale)
                    << QString::fromLatin1(name) << mode << scale;
            }
        }
    }
}

void PicturesTest::eachScaleTakesThePictureDrawnForIt()
{
    QFETCH(QString, name);
    QFETCH(QIcon::Mode, mode);
    QFETCH(qreal, scale);
    // The scales give 16, 20, 24, 32, 40 and 48 pixels.
    const int size = qRound(16 * scale);
    const QImage drawn(pictureFile(size, name, mode));
    // A missing file loads as a null image of size 0 x 0 and fails here, before any pixels are
    // compared.
    QCOMPARE(drawn.size(), QSize(size, size));

    const QPixmap shown = twoStatePicture(name).pixmap(QSize(16, 16), scale, mode);
    QCOMPARE(shown.size(), QSize(size, size));
    QCOMPARE(shown.devicePixelRatio(), scale);
    QCOMPARE(argb(shown.toImage()), argb(drawn));
}

void PicturesTest::readerIconInEverySize()
{
    const QIcon icon = readerIcon();
    for (const int size : iconSizes) {
        const QImage drawn(QStringLiteral(":/images/%1/pelmaro.png").arg(size));
        QCOMPARE(drawn.size(), QSize(size, size));
        // The explicit ratio of 1.0 keeps QT_SCALE_FACTOR out of the request; otherwise 16 would
        // ask for 24 pixels at scale 1.5.
        QCOMPARE(argb(icon.pixmap(QSize(size, size), 1.0).toImage()), argb(drawn));
    }
}

void PicturesTest::buttonsShowThePictureDrawnForTheScreen()
{
    Reader reader;
    reader.start();
    reader.detail->show();
    QVERIFY(QTest::qWaitForWindowExposed(reader.detail));
    const qreal scale = reader.form->devicePixelRatio();
    // One picture size serves the buttons of both windows, so their ratios must agree.
    QCOMPARE(reader.detail->devicePixelRatio(), scale);
    const int size = qRound(16 * scale);
    QVERIFY2(std::find(std::begin(pictureSizes), std::end(pictureSizes), size)
                 != std::end(pictureSizes),
             qPrintable(QStringLiteral("no pictures drawn for the scale %1").arg(scale)));

    const QList<QPair<QAbstractButton *, QString>> buttons = {
        {reader.find<QAbstractButton>(QStringLiteral("BitBtn1")), QStringLiteral("search")},
        {reader.find<QAbstractButton>(QStringLiteral("BitBtn2")), QStringLiteral("reset")},
        {reader.inDetail<QAbstractButton>(QStringLiteral("BitBtn1")), QStringLiteral("photo")},
        {reader.inDetail<QAbstractButton>(QStringLiteral("BitBtn2")), QStringLiteral("speak")},
        {reader.inDetail<QAbstractButton>(QStringLiteral("DBNavigator1First")),
         QStringLiteral("first")},
        {reader.inDetail<QAbstractButton>(QStringLiteral("DBNavigator1Prior")),
         QStringLiteral("prior")},
        {reader.inDetail<QAbstractButton>(QStringLiteral("DBNavigator1Next")),
         QStringLiteral("next")},
        {reader.inDetail<QAbstractButton>(QStringLiteral("DBNavigator1Last")),
         QStringLiteral("last")},
    };
    for (const auto &[button, name] : buttons) {
        QVERIFY2(button, qPrintable(name));
        // The expected file follows the button's state at this moment, so both shots must be taken
        // before that state changes.
        const QIcon::Mode mode = button->isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QImage shot = argb(button->grab().toImage());
        const QIcon picture = button->icon();
        // A transparent pixmap rather than a null icon keeps the button laid out as if it had a
        // picture, so text beside it doesn't move and count as changed.
        QPixmap blank(QSize(size, size));
        blank.fill(Qt::transparent);
        button->setIcon(QIcon(blank));
        const QImage background = argb(button->grab().toImage());
        button->setIcon(picture);
        QVERIFY2(showsAsDrawn(argb(QImage(pictureFile(size, name, mode))), shot, background),
                 qPrintable(QStringLiteral("%1: the button does not show its %2 px picture")
                                .arg(name)
                                .arg(size)));
    }
    reader.detail->close();
}

QTEST_MAIN(PicturesTest)
#include "tst_pictures.moc"
