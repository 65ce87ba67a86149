#pragma once

#include "installed/LocalAppLookup.h"
#include "records/AppModels.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QModelIndex>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <utility>
#include <vector>

// Item data roles shared by the module lists, their proxies and delegates.
enum AppItemRole
{
    FavoriteRole = Qt::UserRole + 1,
    UrlRole = Qt::UserRole + 2,
    NameRole = Qt::UserRole + 3,
};

// "name [version]" when the version is valid, the bare name otherwise; a name that could reorder
// the version after it is isolated, without the controls and separators that could end the isolate.
QString AppDisplayText(const QString& name, const AppVersion& version);
// The catalog's tooltip as Qt shows it as plain text: a tooltip that Qt would take for markup (and
// so load pictures or lay out tables it names) is handed on escaped, its line breaks kept.
QString AppToolTip(const QString& tooltip);

// What each record type shows; available modules carry no icon.
inline const AppVersion& ShownVersion(const LocalAppModel& app)
{
    return app.version;
}

inline const AppVersion& ShownVersion(const AvailableAppModel& app)
{
    return app.availableVersion;
}

inline const QUrl& AppUrl(const LocalAppModel& app)
{
    return app.exeUrl;
}

inline const QUrl& AppUrl(const AvailableAppModel& app)
{
    return app.url;
}

inline QVariant AppDecoration(const LocalAppModel& app)
{
    if (app.icon.isNull() && app.exeUrl.isLocalFile())
        app.icon = FileIcon(app.exeUrl.toLocalFile());
    return app.icon.isNull() ? QVariant() : QVariant(app.icon);
}

inline QVariant AppDecoration(const AvailableAppModel&)
{
    return {};
}

// A flat list of module records; row i is record i.
template <typename T>
class BaseListModel : public QAbstractListModel
{
public:
    BaseListModel(std::vector<T>&& apps, QObject* parent)
        : QAbstractListModel(parent)
        , apps(std::move(apps))
    {
    }
    ~BaseListModel() override = default;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat list: rows have no children of their own.
        return parent.isValid() ? 0 : static_cast<int>(apps.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!HoldsRow(index))
            return {};
        const T& app = apps[static_cast<size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return AppDisplayText(app.appName, ShownVersion(app));
        case Qt::DecorationRole:
            return AppDecoration(app);
        case Qt::ToolTipRole:
            return AppToolTip(app.tooltip);
        // A screen reader reads the catalog's text itself, never markup.
        case Qt::AccessibleDescriptionRole:
            return app.tooltip;
        case UrlRole:
            return AppUrl(app);
        case NameRole:
            return app.appName;
        default:
            return {};
        }
    }

    void SetApps(std::vector<T>&& newApps)
    {
        beginResetModel();
        apps = std::move(newApps);
        endResetModel();
    }

    const std::vector<T>& Apps() const { return apps; }

protected:
    bool HoldsRow(const QModelIndex& index) const
    {
        return index.isValid() && index.model() == this && index.row() < static_cast<int>(apps.size());
    }

    T& MutableApp(const QModelIndex& index) { return apps[static_cast<size_t>(index.row())]; }

private:
    std::vector<T> apps;
};

// Installed modules; the favourite flag is editable and changes silently, so that a category
// proxy keeps showing a row whose star was just cleared until its filter is applied again. The
// accessible text of a favourite says so, as the star shows it.
class InstalledAppsModel : public BaseListModel<LocalAppModel>
{
    Q_OBJECT

public:
    InstalledAppsModel(std::vector<LocalAppModel>&& apps, QObject* parent);
    ~InstalledAppsModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
};
