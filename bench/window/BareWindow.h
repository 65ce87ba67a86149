#pragma once

#include <QMainWindow>

#include <array>

class QListView;
class QStandardItemModel;

// The visible rows of the three lists: installed modules, components, available modules.
using Rows = std::array<int, 3>;

// The same kinds of widgets as the hub's window (two tab bars, three list views, labels, link
// buttons, a check box, a tray icon with a menu, the same style sheet) in a similar arrangement,
// without the background picture: what the hub is measured against. Shown when made.
struct BareWindow
{
    BareWindow(const QSize& size, const Rows& rows);

    // Fills each list up to its number of rows.
    void AddRows(const Rows& rows);
    Rows Shown() const;

    QMainWindow window;
    std::array<QListView*, 3> lists{};
    std::array<QStandardItemModel*, 3> models{};
};
