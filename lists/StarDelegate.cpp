#include "lists/StarDelegate.h"

#include "lists/ListModels.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// QPixmap keeps loaded files in QPixmapCache, so reading the star on every paint costs a lookup.
QPixmap StarPixmap(bool favourite)
{
    return QPixmap(favourite ? ":/res/star_on.png" : ":/res/star_off.png");
}

// The square of side row height at the row's bottom-right corner, borders included.
QRect StarHitRect(const QRect& row)
{
    const int side = row.height();
    const QPoint bottomRight = row.bottomRight();
    return QRect(bottomRight - QPoint(side, side), bottomRight);
}

} // namespace

StarDelegate::StarDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

StarDelegate::~StarDelegate() = default;

void StarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);

    const QPixmap star =
        StarPixmap(index.data(FavoriteRole).toBool()).scaledToHeight(option.rect.height(), Qt::SmoothTransformation);
    painter->drawPixmap(option.rect.topRight() - QPoint(star.width(), 0), star);
}

bool StarDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    const bool togglingEvent =
        event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick;
    if (togglingEvent && StarHitRect(option.rect).contains(static_cast<QMouseEvent*>(event)->pos())) {
        model->setData(index, !index.data(FavoriteRole).toBool(), FavoriteRole);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
