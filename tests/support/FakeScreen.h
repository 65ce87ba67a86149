#pragma once

#include <QRect>

// Makes the primary screen report this size and usable area (without panels and task bars), as a
// laptop's or a scaled desktop's screen would. The offscreen platform's own screen is 800 x 600.
void SetScreenArea(const QRect& geometry, const QRect& available);
