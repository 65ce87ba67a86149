#include "lists/ListModels.h"

#include <QTextDocument>

QString AppDisplayText(const QString& name, const AppVersion& version)
{
    if (!version.IsValid())
        return name;
    // Both at once: a name holding "%1" or "%2" stays as it is.
    return QString("%1 [%2]").arg(name, version.ToString());
}

QString AppToolTip(const QString& tooltip)
{
    // Qt decides the same way whether a tooltip is markup; plain ones stay as they are. Spaces kept
    // as they are do not wrap, as in a plain tooltip.
    return Qt::mightBeRichText(tooltip) ? Qt::convertFromPlainText(tooltip, Qt::WhiteSpacePre) : tooltip;
}

InstalledAppsModel::InstalledAppsModel(std::vector<LocalAppModel>&& apps, QObject* parent)
    : BaseListModel<LocalAppModel>(std::move(apps), parent)
{
}

InstalledAppsModel::~InstalledAppsModel() = default;

QVariant InstalledAppsModel::data(const QModelIndex& index, int role) const
{
    if (role == FavoriteRole)
        return HoldsRow(index) ? QVariant(Apps()[static_cast<size_t>(index.row())].isFavorite) : QVariant();
    return BaseListModel<LocalAppModel>::data(index, role);
}

bool InstalledAppsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != FavoriteRole || !HoldsRow(index))
        return QAbstractItemModel::setData(index, value, role);
    MutableApp(index).isFavorite = value.toBool();
    return true;
}
