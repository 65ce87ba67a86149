/*
 * An empty body behind the shared declaration, so callers need no platform check.
 */
#include "app/ForegroundWindow.h"

void AllowForegroundWindow(quint32)
{
}
