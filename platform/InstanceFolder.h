#pragma once

#include <QString>

// The folder for the single-instance lock and socket: private to the user, on this machine
// only, and never the root of the user's profile. Empty when no such folder can be had.
QString InstanceFolder();

// The name to listen on and connect to for the socket meant to lie at `path` in that folder: the
// path itself where the system takes a name that long, else a short one made from it, the same in
// every process (on Linux in a folder of the user's own, MakePrivateFolder). Empty when there is
// no such name that only this user can reach.
QString LocalSocketName(const QString& path);

// Linux: whether `path`, made if missing, is a folder of this user's alone: a folder itself, not a
// link, owned by this user, that no other account may enter or write to.
bool MakePrivateFolder(const QString& path);

// A short name made from the path: its file name and a hash of the whole path.
QString HashedSocketName(const QString& path);
