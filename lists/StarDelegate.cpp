#include "lists/StarDelegate.h"

#include "lists/ListModels.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// The square of side row height at the row's bottom-right corner, borders included.
QRect StarHitRect(const QRect& row)
{
    const int side = row.height();
    const QPoint bottomRight = row.bottomRight();
    return QRect(bottomRight - QPoint(side, side), bottomRight);
}

// The row's accessible name says whether it is a favourite (InstalledAppsModel); the model changes
// silently, so the view's row tells an assistive technology itself that its name has changed.
void AnnounceNameChange(const QWidget* view, const QModelIndex& index)
{
    if (!view || !QAccessible::isActive())
        return;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(view));
    QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
    if (QAccessibleInterface* row = table ? table->cellAt(index.row(), index.column()) : nullptr) {
        QAccessibleEvent event(row, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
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

    const QPixmap& star = Star(index.data(FavoriteRole).toBool(), option.rect.height());
    painter->drawPixmap(option.rect.topRight() - QPoint(star.width(), 0), star);
}

// Rows share one height, so each star is scaled once rather than on every paint of every row.
const QPixmap& StarDelegate::Star(bool favorite, int height) const
{
    QPixmap& star = stars[favorite ? 1 : 0];
    if (star.isNull() || star.height() != height)
        star = QPixmap(favorite ? ":/res/star_on.png" : ":/res/star_off.png")
                   .scaledToHeight(height, Qt::SmoothTransformation);
    return star;
}

bool StarDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    const bool togglingEvent =
        event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick;
    if ((togglingEvent && StarHitRect(option.rect).contains(static_cast<QMouseEvent*>(event)->pos()))
        || IsSpaceOnSelectedRow(event, option, index)) {
        model->setData(index, !index.data(FavoriteRole).toBool(), FavoriteRole);
        AnnounceNameChange(option.widget, index);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// The view hands Space to the delegate of its current row first. A current row that is not
// selected gets the view's own handling (it becomes selected), so the star that changes is
// always the one of the highlighted row.
bool StarDelegate::IsSpaceOnSelectedRow(QEvent* event, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space)
        return false;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    return view && view->selectionModel() && view->selectionModel()->isSelected(index);
}
