/*
 * Empty here: on Windows the main window saves its settings on Qt's commitDataRequest.
 */
#include "app/SessionEndSignals.h"

void QuitOnSessionEndSignals()
{
}
