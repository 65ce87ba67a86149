#pragma once

// Ends the event loop, as the tray's exit entry does, when the system ends the session by a
// signal (on Linux: SIGTERM at log-out and shutdown, SIGHUP when the terminal goes, SIGINT on
// Ctrl+C), so that the window is destroyed and writes its settings. Windows sends no signal: it
// asks the session manager to save, which the window answers itself. Called once, after the
// application object exists.
void QuitOnSessionEndSignals();
