#pragma once

#include <QPixmap>

class QWindow;

// The window's background picture, scaled once per target height and pixel ratio. Only the file
// for the screen's pixel ratio is decoded, and the full-size decode is released after scaling.
class BackgroundPicture
{
public:
    const QPixmap& Scaled(QWindow* window, int targetHeight, qreal pixelRatio);

private:
    QPixmap scaled;
    int scaledHeight = -1;
    qreal scaledRatio = 0;
};
