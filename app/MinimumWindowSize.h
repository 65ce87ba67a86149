#pragma once

#include <QMargins>
#include <QSize>

// The window's minimum size on a screen whose usable area (without panels and task bars) is
// `availableArea`, for a window whose frame adds `frame` around it: 1100 x 800, or less where
// the framed window would not fit, so it never reaches past the screen.
QSize MinimumWindowSize(const QSize& availableArea, const QMargins& frame);
