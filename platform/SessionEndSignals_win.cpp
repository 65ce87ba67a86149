#include "platform/SessionEndSignals.h"

#include <QGuiApplication>

#include <windows.h>

void QuitOnSessionEndSignals()
{
    // Qt's fallback closes every window on WM_QUERYENDSESSION, so the WM_ENDSESSION that follows,
    // on which Qt quits the event loop, finds no window of the hub to arrive at: the hub would live
    // on in the tray, and an installer that closes it through the Restart Manager waits in vain.
    // The window saves its settings on the query itself.
    QGuiApplication::setFallbackSessionManagementEnabled(false);
    // Started again by the Restart Manager once an installer that closed it is done; not after a
    // crash or a hang, nor after a reboot, which the Run value covers when the user chose it.
    RegisterApplicationRestart(L"", RESTART_NO_CRASH | RESTART_NO_HANG | RESTART_NO_REBOOT);
}
