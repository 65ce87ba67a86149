/*
 * Meets the shared declaration with an empty body, so callers need no platform check.
 */
#include "platform/ForegroundWindow.h"

void AllowForegroundWindow(quint32)
{
}
