#include "app/BackgroundPicture.h"

#include <QFile>
#include <QImage>

const QPixmap& BackgroundPicture::Scaled(int targetHeight, qreal pixelRatio)
{
    if (scaled.isNull() || targetHeight != scaledHeight || !qFuzzyCompare(pixelRatio, scaledRatio)) {
        const QString ready = QString(":/res/bg-%1.png").arg(targetHeight);
        const QImage image = QFile::exists(ready)
                                 ? QImage(ready)
                                 : QImage(pixelRatio > 1 ? ":/res/bg@2x.png" : ":/res/bg.png")
                                       .scaledToHeight(targetHeight, Qt::SmoothTransformation);
        scaled = QPixmap::fromImage(image);
        // Drawn at the screen's ratio, the picture is exactly the window's minimum height.
        scaled.setDevicePixelRatio(pixelRatio);
        scaledHeight = targetHeight;
        scaledRatio = pixelRatio;
    }
    return scaled;
}
