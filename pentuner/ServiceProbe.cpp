/*
 * Answers whether a service listens on a TCP port by scanning the IPv4 and IPv6 socket tables
 * under /proc for a listening row on that port.
 */
#include "ServiceProbe.h"

#include "SocketTable.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>
#include <vector>

bool ServiceListens(int port)
{
    if (port <= 0 || port > 65535)
        return false;
    std::vector<SocketRow> rows;
    std::string error;
    // Tables that cannot be read tell of no service.
    if (!LoadSocketTable("/proc/net/tcp", "/proc/net/tcp6", rows, error))
        return false;
    const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
    for (const SocketRow& r : rows)
        if (r.state == SocketRow::LISTEN && r.local.port == port && r.local.Covers(loopback))
            return true;
    return false;
}
