#include "app/BackgroundPicture.h"

#include <QImage>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <array>

namespace {

// Heights of the copies scaled ahead of time: the window's minimum height at the usual pixel
// ratios (1, a 100 dpi screen, 1.25, 1.5, 1.75 and 2).
constexpr std::array<int, 6> ReadyHeights{800, 833, 1000, 1200, 1400, 1600};

QString ReadyPath(int height)
{
    return QString(":/res/bg-%1.png").arg(height);
}

// The ready copy of exactly this height holds the pixels the scaling would give; another height is
// scaled from the smallest copy taller than it, which looks the same.
QImage ScaledImage(int targetHeight, qreal pixelRatio)
{
    const auto ready = std::lower_bound(ReadyHeights.begin(), ReadyHeights.end(), targetHeight);
    if (ready != ReadyHeights.end() && *ready == targetHeight)
        return QImage(ReadyPath(targetHeight));
    const QString source = ready != ReadyHeights.end() ? ReadyPath(*ready)
                           : pixelRatio > 1            ? QString(":/res/bg@2x.png")
                                                       : QString(":/res/bg.png");
    return QImage(source).scaledToHeight(targetHeight, Qt::SmoothTransformation);
}

} // namespace

void BackgroundPicture::Prepare(int targetHeight, qreal pixelRatio)
{
    prepared = std::async(std::launch::async, ScaledImage, targetHeight, pixelRatio);
    preparedHeight = targetHeight;
    preparedRatio = pixelRatio;
}

const QPixmap& BackgroundPicture::Scaled(int targetHeight, qreal pixelRatio)
{
    if (targetHeight != scaledHeight || !qFuzzyCompare(pixelRatio, scaledRatio)) {
        // The decoding started for this height is waited for; another height is decoded here.
        const bool ready =
            prepared.valid() && targetHeight == preparedHeight && qFuzzyCompare(pixelRatio, preparedRatio);
        const QImage image = ready ? prepared.get() : ScaledImage(targetHeight, pixelRatio);
        bandTop = 0;
        while (bandTop < image.height() && qAlpha(image.pixel(image.width() - 1, bandTop)) == 0)
            ++bandTop;
        // Kept as decoded, with the copies' colour table: a quarter of the memory of converted
        // pixels, which in a fresh process cost more to touch than drawing through the table does.
        scaled = QPixmap::fromImage(image, Qt::NoFormatConversion);
        scaledHeight = targetHeight;
        scaledRatio = pixelRatio;
    }
    return scaled;
}

void BackgroundPicture::Draw(QPainter& painter, QSize size, int targetHeight, qreal pixelRatio)
{
    const QPixmap& picture = Scaled(targetHeight, pixelRatio);
    // In device pixels, each of the picture's onto one of the screen's: through the screen's scale,
    // Qt would draw it with its scaling routine at any ratio but 1 and 2, though its pixels land
    // one to one.
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / pixelRatio, 1 / pixelRatio));
    // Device sizes are rounded from device-independent ones; the band may as well reach too far.
    const int right = qCeil(size.width() * pixelRatio);
    const int top = qRound(size.height() * pixelRatio) - targetHeight;
    painter.drawPixmap(0, top, picture);
    // The bottom band goes on to the right edge however wide the area is: the picture's last
    // column is stretched up to it.
    const int end = picture.width();
    const int bandHeight = picture.height() - bandTop;
    if (end < right && bandHeight > 0)
        painter.drawPixmap(QRect(end, top + bandTop, right - end, bandHeight), picture,
                           QRect(end - 1, bandTop, 1, bandHeight));
    painter.restore();
}
