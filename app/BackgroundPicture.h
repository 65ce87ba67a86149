#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>

#include <future>

class QPainter;

// The window's background picture, scaled once per target height and pixel ratio. For the usual
// heights a copy scaled ahead of time is drawn as it is; other heights are scaled down from the
// nearest taller copy, so the full picture of 22 million pixels is decoded only beyond the tallest.
class BackgroundPicture
{
public:
    // Starts decoding the picture for this height and ratio on a thread of its own, while the
    // window is built: on this thread the decoding would delay the first paint by a fifth at
    // pixel ratios of 1.25 and more.
    void Prepare(int targetHeight, qreal pixelRatio);
    // The picture `targetHeight` device pixels high, for a screen of `pixelRatio`.
    const QPixmap& Scaled(int targetHeight, qreal pixelRatio);
    // Draws the picture `targetHeight` device pixels high on the bottom edge of an area of `size`
    // (in device-independent pixels, painted at `pixelRatio`), from its left edge; the bottom band
    // goes on to the right edge.
    void Draw(QPainter& painter, QSize size, int targetHeight, qreal pixelRatio);

private:
    // The decoding started by Prepare, for `preparedHeight` and `preparedRatio`.
    std::future<QImage> prepared;
    int preparedHeight = -1;
    qreal preparedRatio = 0;
    QPixmap scaled;
    // The first row of the bottom band in the picture's last column.
    int bandTop = 0;
    int scaledHeight = -1;
    qreal scaledRatio = 0;
};
