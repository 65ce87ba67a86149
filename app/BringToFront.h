#pragma once

class QWidget;

// Shows the window, puts it above the others and gives it the keyboard focus, as when the
// user starts the hub again while it runs.
void BringToFront(QWidget& window);
