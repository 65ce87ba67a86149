#pragma once

// Ends the event loop, as the tray's exit entry does, when the system ends the session by a
// signal (on Linux: SIGTERM at log-out and shutdown, SIGHUP when the terminal goes, SIGINT on
// Ctrl+C), so that the window is destroyed and writes its settings. Windows sends no signal: at
// log-off, and when an installer's Restart Manager closes the hub, it asks the session manager to
// save, which the window answers itself, and then ends the session, on which Qt ends the event
// loop; there the hub also asks to be started again after an installer closed it. Called once,
// after the application object exists.
void QuitOnSessionEndSignals();
