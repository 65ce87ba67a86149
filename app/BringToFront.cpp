/*
 * Shows the window first, because a hidden one cannot be activated.
 */
#include "app/BringToFront.h"

#include <QWidget>

void BringToFront(QWidget& window)
{
    window.show();
    window.raise();
    window.activateWindow();
}
