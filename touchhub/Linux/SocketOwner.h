#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <string>

// Which user holds a socket on this host, read from the kernel's socket
// tables of this network namespace (/proc/net/tcp, tcp6, udp, udp6; the
// uid column is the user that made the socket). The service serves and
// obeys only sockets of its own user, its effective user id.
enum class SocketOwner
{
    OURS,       // every socket found is this process's user's
    STRANGER,   // one at least is another user's (uid)
    NONE,       // no such socket in the table (gone, or never there)
    NO_TABLE,   // the table cannot be read, so no socket can be trusted
};

struct SocketOwnerFinding
{
    SocketOwner owner = SocketOwner::NONE;
    uid_t uid = 0;       // the other user, for STRANGER
    std::string error;   // why the table cannot be read, for NO_TABLE
};

// The far end of a TCP connection accepted at local: the connected socket
// at peer whose far end is local. A socket that has already begun to close
// carries no owner in the table and is not found.
SocketOwnerFinding TcpPeerOwner(const sockaddr_in& local, const sockaddr_in& peer);

// The UDP sockets a datagram from `from` can have come from: every one bound
// to its port, at its address or at any address.
SocketOwnerFinding UdpSenderOwner(const sockaddr_in& from);

// The TCP sockets that a connect to 127.0.0.1:port can reach: every one
// listening on that port, at the loopback address or at any address.
SocketOwnerFinding TcpListenerOwner(int port);
