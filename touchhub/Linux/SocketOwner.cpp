#include "SocketOwner.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace
{
constexpr int kEstablished = 0x01;
constexpr int kListen = 0x0A;

// One end of a socket as a table row gives it, in IPv4 terms.
struct End
{
    bool any = false;         // bound to every address (0.0.0.0, or :: which takes IPv4 too)
    bool v4 = false;          // an IPv4 address, also one mapped into IPv6
    std::uint32_t addr = 0;   // as sin_addr.s_addr holds it
    int port = 0;
};

struct Row
{
    End local;
    End remote;
    int state = 0;
    uid_t uid = 0;
};

bool Hex(std::string_view text, std::uint32_t& out)
{
    if (text.empty() || text.size() > 8)
        return false;
    out = 0;
    for (char c : text)
    {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        out = out << 4 | static_cast<std::uint32_t>(d);
    }
    return true;
}

// "0100007F:1F90", or 32 hex digits and a port for IPv6. The kernel prints
// each 32-bit word of the address as the host holds it in memory.
bool ParseEnd(std::string_view text, End& end)
{
    const std::size_t colon = text.find(':');
    std::uint32_t port = 0;
    if (colon == std::string_view::npos || !Hex(text.substr(colon + 1), port) || port > 0xFFFF)
        return false;
    end.port = static_cast<int>(port);
    const std::string_view addr = text.substr(0, colon);
    if (addr.size() == 8)
    {
        if (!Hex(addr, end.addr))
            return false;
        end.v4 = true;
        end.any = end.addr == 0;
        return true;
    }
    if (addr.size() != 32)
        return false;
    std::uint32_t w[4];
    for (int i = 0; i < 4; ++i)
        if (!Hex(addr.substr(static_cast<std::size_t>(i) * 8, 8), w[i]))
            return false;
    end.any = (w[0] | w[1] | w[2] | w[3]) == 0;
    end.v4 = w[0] == 0 && w[1] == 0 && w[2] == htonl(0xFFFF);
    end.addr = end.v4 ? w[3] : 0;
    return true;
}

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// sl, local, remote, state, queues, timer, retransmits, uid, ...
bool ParseRow(std::string_view line, Row& row)
{
    const std::vector<std::string_view> w = Words(line);
    std::uint32_t state = 0;
    if (w.size() < 8 || !ParseEnd(w[1], row.local) || !ParseEnd(w[2], row.remote) || !Hex(w[3], state))
        return false;
    row.state = static_cast<int>(state);
    unsigned long long uid = 0;
    for (char c : w[7])
    {
        if (c < '0' || c > '9' || uid > 0xFFFFFFFFull)
            return false;
        uid = uid * 10 + static_cast<unsigned>(c - '0');
    }
    if (uid > 0xFFFFFFFFull)
        return false;
    row.uid = static_cast<uid_t>(uid);
    return true;
}

bool ReadAll(const char* path, std::string& out, int& err)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        err = errno;
        return false;
    }
    char buffer[16384];
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            err = errno;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

// The rows of the IPv4 table and of the IPv6 one, which is missing only
// where IPv6 is off. A row that cannot be read could hide a stranger: then
// the table counts as unreadable.
bool LoadRows(const char* v4, const char* v6, std::vector<Row>& rows, std::string& error)
{
    for (const char* path : {v4, v6})
    {
        std::string text;
        int err = 0;
        if (!ReadAll(path, text, err))
        {
            if (path == v6 && err == ENOENT)
                continue;
            error = std::string(path) + ": " + std::strerror(err);
            return false;
        }
        std::string_view rest(text);
        bool header = true;
        while (!rest.empty())
        {
            const std::size_t nl = rest.find('\n');
            const std::string_view line = rest.substr(0, nl);
            rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
            if (header || line.find_first_not_of(" \t") == std::string_view::npos)
            {
                header = false;
                continue;
            }
            Row row;
            if (!ParseRow(line, row))
            {
                error = std::string(path) + ": a line that cannot be read";
                return false;
            }
            rows.push_back(row);
        }
        if (header)
        {
            error = std::string(path) + ": empty";
            return false;
        }
    }
    return true;
}

bool Covers(const End& end, std::uint32_t addr) { return end.any || (end.v4 && end.addr == addr); }

bool Is(const End& end, const sockaddr_in& a)
{
    return end.v4 && !end.any && end.addr == a.sin_addr.s_addr && end.port == ntohs(a.sin_port);
}

template <class Match>
SocketOwnerFinding Judge(const char* v4, const char* v6, Match matches)
{
    SocketOwnerFinding found;
    std::vector<Row> rows;
    if (!LoadRows(v4, v6, rows, found.error))
    {
        found.owner = SocketOwner::NO_TABLE;
        return found;
    }
    const uid_t me = ::geteuid();
    for (const Row& row : rows)
    {
        if (!matches(row))
            continue;
        if (row.uid != me)
        {
            found.owner = SocketOwner::STRANGER;
            found.uid = row.uid;
            return found;
        }
        found.owner = SocketOwner::OURS;
    }
    return found;
}
}

SocketOwnerFinding TcpPeerOwner(const sockaddr_in& local, const sockaddr_in& peer)
{
    // A closing socket (time-wait) shows user 0 whoever made it: only a live
    // connection counts.
    return Judge("/proc/net/tcp", "/proc/net/tcp6", [&](const Row& r) {
        return r.state == kEstablished && Is(r.local, peer) && Is(r.remote, local);
    });
}

SocketOwnerFinding UdpSenderOwner(const sockaddr_in& from)
{
    const int port = ntohs(from.sin_port);
    return Judge("/proc/net/udp", "/proc/net/udp6",
                 [&](const Row& r) { return r.local.port == port && Covers(r.local, from.sin_addr.s_addr); });
}

SocketOwnerFinding TcpListenerOwner(int port)
{
    const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
    return Judge("/proc/net/tcp", "/proc/net/tcp6", [&](const Row& r) {
        return r.state == kListen && r.local.port == port && Covers(r.local, loopback);
    });
}
