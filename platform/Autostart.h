#pragma once

// Start of the hub at the user's log-on.
bool IsAutostartEnabled();
void SetAutostart(bool enable);
