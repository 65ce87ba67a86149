#include "ResetOnClose.h"

#include <winsock2.h>

void ResetOnClose(qintptr socketDescriptor)
{
    // A zero linger time discards what is unsent and resets the connection.
    const linger hard{1, 0};
    ::setsockopt(static_cast<SOCKET>(socketDescriptor), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard),
                 sizeof hard);
}
