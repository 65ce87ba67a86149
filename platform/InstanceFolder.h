#pragma once

#include <QString>

// The folder for the single-instance lock and socket: private to the user, on this machine
// only, and never the root of the user's profile. Empty when no such folder can be had.
QString InstanceFolder();

// The name to listen on and connect to for the socket meant to lie at `path` in that folder: the
// path itself where the system takes a name that long, else a short one made from it, the same in
// every process.
QString LocalSocketName(const QString& path);

// A short name made from the path: its file name and a hash of the whole path.
QString HashedSocketName(const QString& path);
