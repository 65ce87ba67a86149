#pragma once

#include <QtGlobal>

// Lets the process with the given id bring its windows to the front. Windows refuses that
// to a process that has no recent user input; elsewhere nothing stands in the way.
void AllowForegroundWindow(quint32 pid);
