#pragma once

#include <QMargins>
#include <QSize>

// The window's minimum size where the screen has room for it.
constexpr QSize UsualMinimumWindowSize(1100, 800);

// The window's minimum size on a screen whose usable area (without panels and task bars) is
// `availableArea`, for a window whose frame adds `frame` around it: the usual minimum, or less
// where the framed window would not fit, so it never reaches past the screen.
QSize MinimumWindowSize(const QSize& availableArea, const QMargins& frame);
