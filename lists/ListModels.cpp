#include "lists/ListModels.h"

#include <QTextDocument>

namespace {

// The explicit embeddings, overrides and isolates, and the controls that end them.
bool IsDirectionControl(QChar::Direction direction)
{
    switch (direction) {
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

// Whether the text holds a right-to-left letter or an explicit direction mark, embedding, override
// or isolate: what follows it may then be drawn reordered, or reversed by an override left open.
bool MayReorderWhatFollows(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        uint code = text.at(i).unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const QChar::Direction direction = QChar::direction(code);
        if (direction == QChar::DirR || direction == QChar::DirAL || IsDirectionControl(direction))
            return true;
    }
    return false;
}

// The name between U+2068 and U+2069 with nothing left inside that could end the isolate early: an
// unmatched U+2069 would close it and let an override after it reverse the version. The controls
// that open or close embeddings, overrides and isolates are dropped; the line and paragraph
// separators, which close every isolate, become spaces.
QString IsolatedName(const QString& name)
{
    QString inner;
    inner.reserve(name.size());
    for (const QChar c : name) {
        if (IsDirectionControl(c.direction()))
            continue;
        inner += c.direction() == QChar::DirB || c == QChar::LineSeparator ? QChar(QLatin1Char(' ')) : c;
    }
    return QChar(0x2068) + inner + QChar(0x2069);
}

} // namespace

QString AppDisplayText(const QString& name, const AppVersion& version)
{
    if (!version.IsValid())
        return name;
    // Such a name is isolated (U+2068 ... U+2069), so that the version stays after it, as it is. Other
    // names stay bare: type-ahead search in the lists matches the text from its first character.
    const QString shownName = MayReorderWhatFollows(name) ? IsolatedName(name) : name;
    // Both at once: a name holding "%1" or "%2" stays as it is.
    return QString("%1 [%2]").arg(shownName, version.ToString());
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
    if (!HoldsRow(index) || (role != FavoriteRole && role != Qt::AccessibleTextRole))
        return BaseListModel<LocalAppModel>::data(index, role);
    const LocalAppModel& app = Apps()[static_cast<size_t>(index.row())];
    if (role == FavoriteRole)
        return app.isFavorite;
    // Any other row is read by its display text.
    if (!app.isFavorite)
        return {};
    return tr("%1, в избранном").arg(BaseListModel<LocalAppModel>::data(index, Qt::DisplayRole).toString());
}

bool InstalledAppsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != FavoriteRole || !HoldsRow(index))
        return QAbstractItemModel::setData(index, value, role);
    MutableApp(index).isFavorite = value.toBool();
    return true;
}
