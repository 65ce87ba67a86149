#pragma once

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QSize>

#include <future>
#include <vector>

class QPainter;

// The window's background picture, scaled once per target height and pixel ratio. For the usual
// heights a ready-scaled copy with the pixels of the full picture scaled is used as it is; other
// heights are scaled down from the nearest taller copy. The picture is a band along two edges and transparent elsewhere, so only
// its visible pieces are kept: drawing a transparent pixel changes nothing.
class BackgroundPicture
{
public:
    struct Piece
    {
        QPoint offset; // in device pixels from the picture's top-left corner
        QPixmap pixmap;
    };

    // A piece's pixels, before they become a pixmap.
    struct Band
    {
        QPoint offset;
        QImage image;
    };

    // Starts decoding the picture for this height and ratio and cutting it into pieces on a thread
    // of its own, so that all but making the pixmaps overlaps the window's construction; Pieces()
    // takes it from there.
    void Prepare(int targetHeight, qreal pixelRatio);
    // The visible pieces of the picture `targetHeight` device pixels high, for a screen of
    // `pixelRatio`, in device pixels.
    const std::vector<Piece>& Pieces(int targetHeight, qreal pixelRatio);
    // Draws the picture `targetHeight` device pixels high on the bottom edge of an area of `size`
    // (in device-independent pixels, painted at `pixelRatio`), from its left edge; the bottom band
    // goes on to the right edge.
    void Draw(QPainter& painter, QSize size, int targetHeight, qreal pixelRatio);

private:
    std::future<std::vector<Band>> prepared;
    int preparedHeight = -1;
    qreal preparedRatio = 0;
    std::vector<Piece> pieces;
    int scaledHeight = -1;
    qreal scaledRatio = 0;
};
