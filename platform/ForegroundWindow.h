#pragma once

#include <QtGlobal>

// Lets the process with the given id bring its windows to the front. Windows grants that only
// through the process that holds the foreground: a starting secondary instance calls this for the
// primary before it notifies it. Elsewhere nothing stands in the way.
void AllowForegroundWindow(quint32 pid);
