/*
 * Passes the foreground right on through Win32; a refusal goes unreported.
 */
#include "platform/ForegroundWindow.h"

#include <windows.h>

void AllowForegroundWindow(quint32 pid)
{
    AllowSetForegroundWindow(DWORD(pid));
}
