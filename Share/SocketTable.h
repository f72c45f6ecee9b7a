#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// The kernel's socket tables of this network namespace (/proc/net/tcp,
// tcp6, udp, udp6), read whole. The service asks them who holds a socket,
// a tool whether the service listens, without a connection either side sees.

// One end of a socket as a row gives it, in IPv4 terms.
struct SocketEnd
{
    bool any = false;         // bound to every address (0.0.0.0, or :: which takes IPv4 too)
    bool v4 = false;          // an IPv4 address, also one mapped into IPv6
    std::uint32_t addr = 0;   // as sin_addr.s_addr holds it
    int port = 0;

    // A packet to addr (network order) reaches this end's address.
    bool Covers(std::uint32_t to) const { return any || (v4 && addr == to); }
};

struct SocketRow
{
    static constexpr int ESTABLISHED = 0x01;
    static constexpr int LISTEN = 0x0A;

    SocketEnd local;
    SocketEnd remote;
    int state = 0;
    uid_t uid = 0;   // the user that made the socket
};

// The rows of the IPv4 table and of the IPv6 one, which is missing only
// where IPv6 is off. A row that cannot be read could hide anything: then the
// table counts as unreadable, and error says why.
bool LoadSocketTable(const char* v4, const char* v6, std::vector<SocketRow>& rows, std::string& error);
