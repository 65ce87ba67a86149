#include "app/BackgroundPicture.h"

#include <QImage>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Heights of the ready-scaled copies: the window's minimum height at the usual pixel ratios
// (1, a 100 dpi screen, 1.25, 1.5, 1.75 and 2), each made from the picture file of its ratio.
constexpr std::array<int, 6> ReadyHeights{800, 833, 1000, 1200, 1400, 1600};

QString ReadyPath(int height)
{
    return QString(":/res/bg-%1.png").arg(height);
}

// The ready copy of exactly this height holds the pixels the scaling would give. Another height is
// scaled from the smallest copy taller than it, which looks the same and spares decoding and
// scaling a picture of 22 million pixels; only beyond the tallest copy is the full picture needed.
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

std::vector<std::pair<int, int>> VisibleColumns(QImage image)
{
    if (image.format() != QImage::Format_Indexed8)
        image = image.convertToFormat(QImage::Format_ARGB32);
    std::array<bool, 256> visibleIndex{};
    const QVector<QRgb> table = image.colorTable();
    for (int i = 0; i < table.size() && i < 256; ++i)
        visibleIndex[static_cast<size_t>(i)] = qAlpha(table[i]) != 0;

    // Most of the picture is transparent and every pixel of it is looked at: the loops stay plain.
    const int width = image.width();
    const auto scan = [width](auto visible) {
        int first = 0;
        while (first < width && !visible(first))
            ++first;
        int last = width - 1;
        while (last >= first && !visible(last))
            --last;
        return std::make_pair(first, last);
    };
    std::vector<std::pair<int, int>> rows;
    rows.reserve(static_cast<size_t>(image.height()));
    const bool indexed = image.format() == QImage::Format_Indexed8;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* indexes = image.constScanLine(y);
        const auto* colours = reinterpret_cast<const QRgb*>(indexes);
        if (indexed)
            rows.push_back(scan([&](int x) { return visibleIndex[indexes[x]]; }));
        else
            rows.push_back(scan([&](int x) { return qAlpha(colours[x]) != 0; }));
    }
    return rows;
}

// The visible pieces of the scaled picture, in bands of rows, each as wide as its rows' visible
// pixels and in the format that pixmaps are drawn from.
std::vector<BackgroundPicture::Band> ScaledBands(int targetHeight, qreal pixelRatio)
{
    const QImage image = ScaledImage(targetHeight, pixelRatio);
    const std::vector<std::pair<int, int>> rows = VisibleColumns(image);
    constexpr int BandHeight = 32;
    std::vector<BackgroundPicture::Band> bands;
    for (int top = 0; top < image.height(); top += BandHeight) {
        const int bottom = std::min(top + BandHeight, image.height());
        int first = image.width();
        int last = -1;
        for (int y = top; y < bottom; ++y) {
            first = std::min(first, rows[static_cast<size_t>(y)].first);
            last = std::max(last, rows[static_cast<size_t>(y)].second);
        }
        if (first > last)
            continue;
        bands.push_back({QPoint(first, top), image.copy(first, top, last - first + 1, bottom - top)
                                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied)});
    }
    return bands;
}

} // namespace

void BackgroundPicture::Prepare(int targetHeight, qreal pixelRatio)
{
    prepared = std::async(std::launch::async, ScaledBands, targetHeight, pixelRatio);
    preparedHeight = targetHeight;
    preparedRatio = pixelRatio;
}

const std::vector<BackgroundPicture::Piece>& BackgroundPicture::Pieces(int targetHeight, qreal pixelRatio)
{
    if (targetHeight != scaledHeight || !qFuzzyCompare(pixelRatio, scaledRatio)) {
        const bool wasPrepared =
            prepared.valid() && targetHeight == preparedHeight && qFuzzyCompare(pixelRatio, preparedRatio);
        std::vector<Band> bands = wasPrepared ? prepared.get() : ScaledBands(targetHeight, pixelRatio);
        pieces.clear();
        for (Band& band : bands) {
            // The pixmap takes the band's pixels as they are, without a copy.
            pieces.push_back({band.offset, QPixmap::fromImage(std::move(band.image))});
        }
        scaledHeight = targetHeight;
        scaledRatio = pixelRatio;
    }
    return pieces;
}

void BackgroundPicture::Draw(QPainter& painter, QSize size, int targetHeight, qreal pixelRatio)
{
    const std::vector<Piece>& all = Pieces(targetHeight, pixelRatio);
    int pictureRight = 0;
    for (const Piece& piece : all)
        pictureRight = std::max(pictureRight, piece.offset.x() + piece.pixmap.width());
    // In device pixels, each of the picture's onto one of the screen's: through the screen's scale,
    // Qt would draw the pieces with its scaling routine at any ratio but 1 and 2, several times
    // slower, though their pixels land one to one.
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / pixelRatio, 1 / pixelRatio));
    // Device sizes are rounded from device-independent ones; the band may as well reach too far.
    const int right = qCeil(size.width() * pixelRatio);
    const QPoint topLeft(0, qRound(size.height() * pixelRatio) - targetHeight);
    for (const Piece& piece : all) {
        const QPoint place = topLeft + piece.offset;
        painter.drawPixmap(place, piece.pixmap);
        // The bottom band goes on to the right edge however wide the area is: the last column of
        // the pieces that reach the picture's right edge is stretched up to it.
        const int end = place.x() + piece.pixmap.width();
        if (piece.offset.x() + piece.pixmap.width() == pictureRight && end < right)
            painter.drawPixmap(QRect(end, place.y(), right - end, piece.pixmap.height()), piece.pixmap,
                               QRect(piece.pixmap.width() - 1, 0, 1, piece.pixmap.height()));
    }
    painter.restore();
}
