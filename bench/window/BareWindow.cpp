/*
 * Builds a plain Qt window with lists, tab bars, buttons and a tray icon under the hub's style
 * sheet, and shows it from the constructor. Nothing is connected to its controls, so clicking them
 * starts no work of the program. The lists, their models and the row counts share one index: 0 for
 * installed modules, 1 for additional components, 2 for available modules. The models stay
 * reachable after construction so that AddRows can extend them and Shown can count them.
 */
#include "BareWindow.h"

#include "app/WindowStyleSheet.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabBar>

namespace {

// Fills the model up to `rows` rows of an icon and a module name with its version.
void AddModelRows(QStandardItemModel* model, int rows)
{
    // The argument is a total, not an increment: a model with 25 rows asked for 30 gets five more,
    // the first being module 26 with version 3.0.3425. A total at or below the present count
    // changes nothing.
    for (int row = model->rowCount(); row < rows; ++row)
        model->appendRow(new QStandardItem(QApplication::style()->standardIcon(QStyle::SP_FileIcon),
                                           QStringLiteral("ПАРВЕЛ Модуль %1 [3.0.34%2]").arg(row + 1).arg(row)));
}

QTabBar* TabBar(const QStringList& captions)
{
    auto* tabBar = new QTabBar;
    tabBar->setDrawBase(false);
    for (const QString& caption : captions)
        tabBar->addTab(caption);
    return tabBar;
}

QLabel* ListLabel(const QString& text)
{
    auto* label = new QLabel(text);
    // Matches the selector QLabel[listLabel=true] of the font rules, which gives these captions
    // 18px instead of 16px.
    label->setProperty("listLabel", true);
    return label;
}

} // namespace

BareWindow::BareWindow(const QSize& size, const Rows& rows)
{
    window.setStyleSheet(WindowStyleSheet());
    window.setWindowTitle("ТИМ PARVEL");

    for (int i = 0; i < 3; ++i) {
        lists[i] = new QListView;
        // The list is made the model's parent because setModel does not take ownership.
        models[i] = new QStandardItemModel(lists[i]);
        AddModelRows(models[i], rows[i]);
        lists[i]->setModel(models[i]);
    }
    lists[2]->setObjectName("availableApps");

    auto* left = new QVBoxLayout;
    left->addWidget(TabBar({"Все", "Основания", "Конструкции", "Здания", "Избранное"}));
    left->addWidget(ListLabel("Установленные модули:"), 0, Qt::AlignRight);
    left->addWidget(lists[0]);
    left->addWidget(ListLabel("Дополнительные компоненты:"), 0, Qt::AlignRight);
    left->addWidget(lists[1]);

    auto* right = new QVBoxLayout;
    for (const char* text : {"Сайт", "Поддержка", "Обучение"}) {
        auto* button = new QPushButton(text);
        button->setProperty("controlButton", false);
        right->addWidget(button, 0, Qt::AlignRight);
    }
    auto* checkBox = new QCheckBox("Проверять обновления");
    checkBox->setChecked(true);
    right->addWidget(checkBox, 0, Qt::AlignRight);
    auto* availableLabel = ListLabel("Доступные модули:");
    availableLabel->setObjectName("availableModules");
    right->addWidget(availableLabel);
    right->addWidget(lists[2], 1);
    right->addWidget(TabBar({"ПАРВЕЛ-III", "Утилиты", "Новинки"}));

    auto* body = new QHBoxLayout;
    // The stretch factors share the width 7 : 1 : 4, so 1200 pixels split into about 700, 100 and
    // 400, before spacing and minimum sizes.
    body->addLayout(left, 7);
    body->addStretch(1);
    body->addLayout(right, 4);

    auto* page = new QVBoxLayout;
    auto* header = new QLabel("ТИМ PARVEL");
    header->setObjectName("headerLabel");
    page->addWidget(header, 0, Qt::AlignCenter);
    auto* subHeader = new QLabel("Расчётные модули для проектирования зданий и сооружений в одном окне.");
    subHeader->setObjectName("subHeaderLabel");
    page->addWidget(subHeader, 0, Qt::AlignCenter);
    page->addLayout(body);
    auto* copyright = new QLabel("© 2024 ООО «Парвел-Далвекс». Все права защищены.");
    copyright->setObjectName("copyright");
    page->addWidget(copyright, 0, Qt::AlignLeft | Qt::AlignBottom);
    auto* central = new QWidget;
    central->setObjectName("centralWidget");
    // Setting the layout makes the widgets placed in it children of the central widget, which the
    // window then owns; until here they have no parent.
    central->setLayout(page);
    window.setCentralWidget(central);

    auto* trayIcon = new QSystemTrayIcon(window.windowIcon(), &window);
    auto* menu = new QMenu(&window);
    menu->addAction(new QAction("Скрыть", &window));
    menu->addSeparator();
    menu->addAction(new QAction("Запускать при старте системы", &window));
    menu->addSeparator();
    menu->addAction(new QAction("Выход", &window));
    trayIcon->setContextMenu(menu);
    trayIcon->setVisible(true);

    // Sized before it is shown, so that the first paint already has the requested size.
    window.resize(size);
    window.show();
}

void BareWindow::AddRows(const Rows& rows)
{
    for (int i = 0; i < 3; ++i)
        AddModelRows(models[i], rows[i]);
}

// Counts the rows the models hold, including those scrolled out of view.
Rows BareWindow::Shown() const
{
    return {models[0]->rowCount(), models[1]->rowCount(), models[2]->rowCount()};
}
