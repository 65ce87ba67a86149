#include "app/TeamMainWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TeamMainWindow window(nullptr, {});
    return app.exec();
}
