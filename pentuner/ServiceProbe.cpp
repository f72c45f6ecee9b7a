#include "ServiceProbe.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
const char* const kListen = "0A";

// One 32-bit word of an address as the tables print it (hex of the word in
// memory order of the machine): its four bytes in network order.
bool Word(const std::string& hex, size_t at, unsigned char out[4])
{
    if (hex.size() < at + 8)
        return false;
    char* end = nullptr;
    const std::string part = hex.substr(at, 8);
    const auto v = static_cast<std::uint32_t>(std::strtoul(part.c_str(), &end, 16));
    if (end != part.c_str() + 8)
        return false;
    std::memcpy(out, &v, 4);
    return true;
}

bool AllZero(const unsigned char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

// A local address that a connection to 127.0.0.1 reaches: any address,
// 127.x.x.x, and in the IPv6 table any address or the IPv4-mapped 127.x.x.x.
bool ReachedFromLoopback(const std::string& hex)
{
    unsigned char b[16];
    if (hex.size() == 8)
        return Word(hex, 0, b) && (AllZero(b, 4) || b[0] == 127);
    if (hex.size() != 32)
        return false;
    for (size_t w = 0; w < 4; ++w)
        if (!Word(hex, w * 8, b + w * 4))
            return false;
    const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return AllZero(b, 16) || (std::memcmp(b, mapped, 12) == 0 && b[12] == 127);
}

bool TableListens(const char* table, int port)
{
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);   // the heading
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        if (!(fields >> slot >> local >> remote >> state) || state != kListen)
            continue;
        const size_t colon = local.find(':');
        if (colon == std::string::npos)
            continue;
        char* end = nullptr;
        const long p = std::strtol(local.c_str() + colon + 1, &end, 16);
        if (*end == '\0' && p == port && ReachedFromLoopback(local.substr(0, colon)))
            return true;
    }
    return false;
}
}

bool ServiceListens(int port)
{
    if (port <= 0 || port > 65535)
        return false;
    return TableListens("/proc/net/tcp", port) || TableListens("/proc/net/tcp6", port);
}
