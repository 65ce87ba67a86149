#include "app/TeamMainWindow.h"

TeamMainWindow::TeamMainWindow(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
{
    show();
}
