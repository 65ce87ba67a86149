#include "ResetOnClose.h"

#include <sys/socket.h>

void ResetOnClose(qintptr socketDescriptor)
{
    // A zero linger time discards what is unsent and resets the connection.
    const linger hard{1, 0};
    ::setsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}
