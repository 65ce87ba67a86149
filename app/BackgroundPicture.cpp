#include "app/BackgroundPicture.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <array>

namespace {

QImage ScaledImage(int targetHeight, qreal pixelRatio)
{
    const QString ready = QString(":/res/bg-%1.png").arg(targetHeight);
    if (QFile::exists(ready))
        return QImage(ready);
    return QImage(pixelRatio > 1 ? ":/res/bg@2x.png" : ":/res/bg.png")
        .scaledToHeight(targetHeight, Qt::SmoothTransformation);
}

// For every row, the first and last column holding a pixel that is not fully transparent
// (first > last for an empty row).
std::vector<std::pair<int, int>> VisibleColumns(QImage image)
{
    if (image.format() != QImage::Format_Indexed8)
        image = image.convertToFormat(QImage::Format_ARGB32);
    std::array<bool, 256> visibleIndex{};
    const QVector<QRgb> table = image.colorTable();
    for (int i = 0; i < table.size() && i < 256; ++i)
        visibleIndex[static_cast<size_t>(i)] = qAlpha(table[i]) != 0;

    std::vector<std::pair<int, int>> rows;
    rows.reserve(static_cast<size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const uchar* indexes = image.constScanLine(y);
        const auto* colours = reinterpret_cast<const QRgb*>(indexes);
        const auto visible = [&](int x) {
            return image.format() == QImage::Format_Indexed8 ? visibleIndex[indexes[x]] : qAlpha(colours[x]) != 0;
        };
        int first = 0;
        while (first < image.width() && !visible(first))
            ++first;
        int last = image.width() - 1;
        while (last >= first && !visible(last))
            --last;
        rows.emplace_back(first, last);
    }
    return rows;
}

} // namespace

const std::vector<BackgroundPicture::Piece>& BackgroundPicture::Pieces(int targetHeight, qreal pixelRatio)
{
    if (targetHeight != scaledHeight || !qFuzzyCompare(pixelRatio, scaledRatio)) {
        const QImage image = ScaledImage(targetHeight, pixelRatio);
        const std::vector<std::pair<int, int>> rows = VisibleColumns(image);
        constexpr int BandHeight = 32;
        pieces.clear();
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
            QPixmap pixmap = QPixmap::fromImage(image.copy(first, top, last - first + 1, bottom - top));
            // Drawn at the screen's ratio, the picture is exactly the window's minimum height.
            pixmap.setDevicePixelRatio(pixelRatio);
            pieces.push_back({QPoint(first, top), std::move(pixmap)});
        }
        scaledHeight = targetHeight;
        scaledRatio = pixelRatio;
    }
    return pieces;
}
