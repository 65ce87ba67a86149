/*
 * Caps the usual minimum by the area left inside the frame.
 */
#include "app/MinimumWindowSize.h"

QSize MinimumWindowSize(const QSize& availableArea, const QMargins& frame)
{
    // A frame larger than the area would give negative sizes; they become 0.
    const QSize usable = availableArea.shrunkBy(frame).expandedTo(QSize(0, 0));
    return UsualMinimumWindowSize.boundedTo(usable);
}
