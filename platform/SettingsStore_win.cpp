#include "platform/SettingsStore.h"

// The settings live in the registry, which has no file to stand in for.
void AvoidUnreadableSettingsFile()
{
}
