#pragma once

#include <QtGlobal>

// Makes closing this TCP socket send a reset (RST) instead of an orderly close (FIN).
void ResetOnClose(qintptr socketDescriptor);
