#include "platform/SessionEndSignals.h"

void QuitOnSessionEndSignals()
{
}
