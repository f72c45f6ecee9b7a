/*
 * Parses the kernel's text socket tables into SocketRow values. LoadSocketTable reads each file
 * whole, then skips the header and blank lines. It hands every other line, split into words, to
 * ParseRow, which decodes both ends with ParseEnd, the state in hex and the uid in decimal. One
 * line that fails makes the whole load fail; only a missing IPv6 file is passed over.
 */
#include "SocketTable.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace
{
bool Hex(std::string_view text, std::uint32_t& out)
{
    // More than eight digits would overflow 32 bits; an empty field is no number.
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
bool ParseEnd(std::string_view text, SocketEnd& end)
{
    const std::size_t colon = text.find(':');
    std::uint32_t port = 0;
    // The port is hex after the colon, so "1F90" gives 8080; anything above 0xFFFF is refused.
    if (colon == std::string_view::npos || !Hex(text.substr(colon + 1), port) || port > 0xFFFF)
        return false;
    end.port = static_cast<int>(port);
    const std::string_view addr = text.substr(0, colon);
    // Eight digits are IPv4: "0100007F" read as a number is 0x0100007F, which on a little-endian
    // host is the in-memory s_addr of 127.0.0.1.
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
    // An IPv4-mapped ::ffff:a.b.c.d has words 0, 0, then bytes 00 00 FF FF; htonl gives that third
    // word as memory holds it, which is how the kernel printed it.
    end.v4 = w[0] == 0 && w[1] == 0 && w[2] == htonl(0xFFFF);
    // w[3] then holds the IPv4 address in s_addr form; any other IPv6 address keeps addr 0 and v4
    // false, so Covers matches it only when it is any.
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
bool ParseRow(std::string_view line, SocketRow& row)
{
    const std::vector<std::string_view> w = Words(line);
    std::uint32_t state = 0;
    if (w.size() < 8 || !ParseEnd(w[1], row.local) || !ParseEnd(w[2], row.remote) || !Hex(w[3], state))
        return false;
    row.state = static_cast<int>(state);
    unsigned long long uid = 0;
    for (char c : w[7])
    {
        // Checking before each step keeps uid at most 0xFFFFFFFF * 10 + 9, well within unsigned
        // long long.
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
}

bool LoadSocketTable(const char* v4, const char* v6, std::vector<SocketRow>& rows, std::string& error)
{
    for (const char* path : {v4, v6})
    {
        std::string text;
        int err = 0;
        if (!ReadAll(path, text, err))
        {
            // Only a missing v6 file is excused; any other error, or a missing v4 file, fails the
            // load.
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
            // The first line of each file is its column header; a blank first line is taken as the
            // header.
            if (header || line.find_first_not_of(" \t") == std::string_view::npos)
            {
                header = false;
                continue;
            }
            SocketRow row;
            if (!ParseRow(line, row))
            {
                error = std::string(path) + ": a line that cannot be read";
                return false;
            }
            rows.push_back(row);
        }
        // Still true means the file had no line at all, which counts as unreadable rather than as
        // no sockets.
        if (header)
        {
            error = std::string(path) + ": empty";
            return false;
        }
    }
    return true;
}
