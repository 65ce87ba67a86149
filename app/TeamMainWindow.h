#pragma once

#include <QMainWindow>

class TeamMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit TeamMainWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
};
