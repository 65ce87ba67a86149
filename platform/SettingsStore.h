#pragma once

#include <QtGlobal>

// When the user's settings file is no regular file of at most MaxSettingsFileSize bytes (a FIFO or
// a device in its place would hang the hub before its window, or never end), the settings of this
// run are kept in a private folder of their own instead, and what is there is left alone. Called
// once the organization and application names are set, before any setting is read.
void AvoidUnreadableSettingsFile();

// Far above real settings (a few KB, or a few MB with every module of a huge catalog a favorite).
inline constexpr qint64 MaxSettingsFileSize = qint64(64) << 20;
