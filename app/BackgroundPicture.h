#pragma once

#include <QPixmap>

// The window's background picture, scaled once per target height and pixel ratio. Only the file
// for the screen's pixel ratio is decoded; for the usual heights a ready-scaled copy with the same
// pixels is used instead.
class BackgroundPicture
{
public:
    // The picture `targetHeight` device pixels high, drawn at `pixelRatio`.
    const QPixmap& Scaled(int targetHeight, qreal pixelRatio);

private:
    QPixmap scaled;
    int scaledHeight = -1;
    qreal scaledRatio = 0;
};
