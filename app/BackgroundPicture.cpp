#include "app/BackgroundPicture.h"

#include <QIcon>

const QPixmap& BackgroundPicture::Scaled(QWindow* window, int targetHeight, qreal pixelRatio)
{
    if (scaled.isNull() || targetHeight != scaledHeight || !qFuzzyCompare(pixelRatio, scaledRatio)) {
        // The icon picks bg@2x.png by itself on high-density screens.
        const QIcon icon(":/res/bg.png");
        const QSize size = icon.availableSizes(QIcon::Normal, QIcon::Off).value(0);
        scaled = icon.pixmap(window, size, QIcon::Normal, QIcon::Off)
                     .scaledToHeight(targetHeight, Qt::SmoothTransformation);
        scaledHeight = targetHeight;
        scaledRatio = pixelRatio;
    }
    return scaled;
}
