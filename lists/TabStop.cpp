#include "lists/TabStop.h"

#include <QAbstractItemView>

void MakeTabStopOnlyWithRows(QAbstractItemView& view)
{
    QAbstractItemModel* model = view.model();
    const Qt::FocusPolicy withRows = view.focusPolicy();
    const auto follow = [&view, model, withRows] {
        view.setFocusPolicy(model->rowCount() > 0 ? withRows : Qt::NoFocus);
    };
    follow();
    // Filtering a proxy inserts and removes rows; a reset or a new layout may change them all.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &view, follow);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &view, follow);
    QObject::connect(model, &QAbstractItemModel::modelReset, &view, follow);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, &view, follow);
}
