#pragma once

#include <QString>

// The folder for the single-instance lock and socket: private to the user, on this machine
// only, and never the root of the user's profile. Empty when no such folder can be had.
QString InstanceFolder();
