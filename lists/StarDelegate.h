#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

// Draws a favourite star at the right end of each row and toggles the row's favourite flag
// when the star is clicked, or when Space is pressed on the selected row.
class StarDelegate : public QStyledItemDelegate
{
public:
    explicit StarDelegate(QObject* parent);
    ~StarDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    static bool IsSpaceOnSelectedRow(QEvent* event, const QStyleOptionViewItem& option, const QModelIndex& index);
    const QPixmap& Star(bool favorite, int height) const;

    mutable QPixmap stars[2];
};
