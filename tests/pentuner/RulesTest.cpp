// The slider's arithmetic, the size classes and the size payload, without a window.
#include "ServiceProbe.h"
#include "SizeRules.h"
#include "SliderRules.h"

#include <gtest/gtest.h>

#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace SliderRules;

namespace
{
const Geometry k400 = MakeGeometry(400, 80);

TEST(SliderGeometry, Width400)
{
    EXPECT_EQ(k400.trackEnd, 345);
    EXPECT_EQ(k400.trackLen, 290);
    EXPECT_EQ(k400.thumbY, 30);
    const int ticks[kTicks] = {55,  66,  78,  89,  101, 113, 124, 136, 147, 159, 171, 182, 194,
                               205, 217, 229, 240, 252, 263, 275, 287, 298, 310, 321, 333, 345};
    for (int k = 0; k < kTicks; ++k)
        EXPECT_EQ(TickX(k, k400.trackLen), ticks[k]) << k;
}

TEST(SliderGeometry, ThumbPlaces)
{
    struct Case
    {
        int value, left, right;
    };
    for (const Case& c : {Case{0, 45, 55}, Case{50, 135, 145}, Case{80, 190, 200}, Case{120, 262, 272},
                          Case{160, 335, 345}, Case{-20, 9, 19}, Case{200, 407, 417}})
    {
        EXPECT_EQ(LeftXOf(c.value, k400.trackLen), c.left) << c.value;
        EXPECT_EQ(RightXOf(c.value, k400.trackLen), c.right) << c.value;
    }
}

// A press on the thumb and a move back to the same spot recomputes the value
// from the position.
TEST(SliderDrag, PressAndReturnLeft)
{
    struct Case
    {
        int low, after;
    };
    for (const Case& c : {Case{50, 49}, Case{0, 0}, Case{80, 80}, Case{160, 160}})
    {
        const int x = LeftXOf(c.low, k400.trackLen);
        const Moved m = DragLeft(x, RightXOf(160, k400.trackLen) + 100, k400.trackLen);
        EXPECT_EQ(m.x, x) << c.low;
        EXPECT_EQ(m.value, c.after) << c.low;
    }
}

TEST(SliderDrag, PressAndReturnRight)
{
    for (int high : {0, 80, 160})
    {
        const int x = RightXOf(high, k400.trackLen);
        const Moved m = DragRight(x, -100, -100, k400);
        EXPECT_EQ(m.value, high);
        EXPECT_EQ(m.x, x);
    }
    EXPECT_EQ(DragRight(272, 0, 0, k400).value, 119);
}

TEST(SliderDrag, Ends)
{
    EXPECT_EQ(DragLeft(45, 300, 290).value, 0);
    EXPECT_EQ(DragLeft(-50, 300, 290).x, 45);
    EXPECT_EQ(DragLeft(-50, 300, 290).value, 0);
    EXPECT_EQ(DragRight(345, 100, 30, k400).value, 160);
    const Moved beyond = DragRight(900, 100, 30, k400);
    EXPECT_EQ(beyond.x, 345);
    EXPECT_EQ(beyond.value, 160);
}

TEST(SliderDrag, ThumbsTouchNeverOverlap)
{
    // Left thumb onto the right one at 272: its right edge meets the left edge.
    Moved m = DragLeft(300, 272, 290);
    EXPECT_EQ(m.x, 262);
    EXPECT_EQ(m.value, 119);
    m = DragLeft(262, 272, 290);
    EXPECT_EQ(m.x, 262);
    // Right thumb onto the left one at 135.
    m = DragRight(100, 135, 50, k400);
    EXPECT_EQ(m.x, 145);
}

TEST(SliderDrag, CrossedThresholdsNeverHappen)
{
    // Left at 50, right dragged onto it: the position gives 49, saved as 50.
    Moved m = DragRight(100, 135, 50, k400);
    EXPECT_EQ(m.value, 50);
    // Left dragged (value from its position), then right onto it, at every place.
    for (int c = 40; c <= 345; ++c)
    {
        const Moved left = DragLeft(c, 345, 290);
        const Moved right = DragRight(0, left.x, left.value, k400);
        EXPECT_LE(left.value, right.value) << c;
        EXPECT_EQ(right.x, left.x + 10) << c;
    }
    // Placed from the file, then the right thumb onto the left.
    for (int low = 0; low <= 160; ++low)
        EXPECT_LE(low, DragRight(0, LeftXOf(low, 290), low, k400).value) << low;
    EXPECT_EQ(SavedHigh(50, 49), 50);
    EXPECT_EQ(SavedHigh(50, 120), 120);
}

TEST(SliderLabel, MiddleWordKeepsClearOfTheEnds)
{
    const int middleW = 24, penW = 24, eraserW = 24;
    EXPECT_EQ(MiddleLabelCentre(135, 272, middleW), 191);
    EXPECT_EQ(MiddleLabelX(135, 272, middleW, penW, eraserW, k400), 191);
    // Middle near the start: b - 12 must exceed 55.
    EXPECT_EQ(MiddleLabelX(45, 55, middleW, penW, eraserW, k400), -1);
    EXPECT_EQ(MiddleLabelX(60, 90, middleW, penW, eraserW, k400), -1);   // b = 63, 63 - 12 <= 55
    EXPECT_EQ(MiddleLabelX(70, 110, middleW, penW, eraserW, k400), 78);
    EXPECT_EQ(MiddleLabelX(60, 114, middleW, penW, eraserW, k400), 75);
    // Near the end: b + 24 must stay below 345 - 12.
    EXPECT_EQ(MiddleLabelX(335, 345, middleW, penW, eraserW, k400), -1);
    EXPECT_EQ(MiddleLabelX(280, 300, middleW, penW, eraserW, k400), 278);
    EXPECT_EQ(MiddleLabelX(300, 320, middleW, penW, eraserW, k400), 298);
    EXPECT_EQ(MiddleLabelX(320, 345, middleW, penW, eraserW, k400), -1);   // b = 320, 344 >= 333
}

TEST(StrictlyInside, FirstColumnAndRowAreOutside)
{
    EXPECT_FALSE(StrictlyInside(10, 50, 10, 10, 200, 250));
    EXPECT_TRUE(StrictlyInside(11, 11, 10, 10, 200, 250));
    EXPECT_TRUE(StrictlyInside(209, 259, 10, 10, 200, 250));
    EXPECT_FALSE(StrictlyInside(210, 50, 10, 10, 200, 250));
    EXPECT_FALSE(StrictlyInside(50, 260, 10, 10, 200, 250));
    EXPECT_FALSE(StrictlyInside(50, 10, 10, 10, 200, 250));
}

TEST(SizeClass, TestThresholds40And100)
{
    struct Case
    {
        int value, tool;
    };
    for (const Case& c : {Case{7, kToolPen}, Case{8, kToolMouse}, Case{19, kToolMouse}, Case{20, kToolEraser},
                          Case{-1, kToolNone}, Case{0, kToolPen}, Case{9999, kToolEraser}})
        EXPECT_EQ(ToolOfSize(c.value, 40, 100), c.tool) << c.value;
    // Five-fold equal to low is the mouse, equal to high the eraser.
    EXPECT_EQ(ToolOfSize(12, 60, 130), kToolMouse);
    EXPECT_EQ(ToolOfSize(26, 60, 130), kToolEraser);
}

TEST(SizePayload, Rules)
{
    struct Case
    {
        std::string bytes;
        int value;
    };
    for (const Case& c : {Case{std::string("12\0\0", 4), 12}, Case{"1234", 1234}, Case{std::string("-5\0\0", 4), -5},
                          Case{"-5", -5}, Case{std::string("\0\0\0\0", 4), 0}, Case{"abc", 0}, Case{"", 0},
                          Case{" 42x", 42}, Case{"+7", 7}, Case{"12345678", 1234}, Case{std::string("9\0" "99", 4), 9}})
        EXPECT_EQ(ParseSizePayload(c.bytes.data(), c.bytes.size()), c.value) << c.bytes;
    EXPECT_EQ(ParseSizePayload(nullptr, 4), 0);
}

// Bytes after the 4th, or past the given size, are never read: they lie
// outside what the parser may touch (ASan sees a read of the guard page).
TEST(SizePayload, ReadsNoFurtherThanSize)
{
    const char three[3] = {'1', '2', '3'};
    EXPECT_EQ(ParseSizePayload(three, 3), 123);
    const char two[2] = {'4', '5'};
    EXPECT_EQ(ParseSizePayload(two, 2), 45);
}

// A socket of the test, bound to address (IPv4 or IPv6 text) on a free
// port, listening or not; -1 where the system has no such address.
struct Socket
{
    Socket(const char* address, bool listen, bool v6only = false)
    {
        sockaddr_storage a{};
        socklen_t len = 0;
        auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
        if (::inet_pton(AF_INET, address, &v4->sin_addr) == 1)
            v4->sin_family = AF_INET, len = sizeof *v4;
        else if (::inet_pton(AF_INET6, address, &v6->sin6_addr) == 1)
            v6->sin6_family = AF_INET6, len = sizeof *v6;
        fd = ::socket(a.ss_family, SOCK_STREAM, 0);
        const int only = v6only ? 1 : 0;
        if (fd >= 0 && a.ss_family == AF_INET6)
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || (listen && ::listen(fd, 1) != 0) ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        {
            Close();
            return;
        }
        port = ntohs(a.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
    }
    ~Socket() { Close(); }
    void Close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int fd = -1;
    int port = 0;
};

TEST(ServiceProbe, SeesAListenerThatALoopbackConnectionReaches)
{
    {
        Socket s("127.0.0.1", true);
        ASSERT_GE(s.fd, 0);
        EXPECT_TRUE(ServiceListens(s.port));
        s.Close();
        EXPECT_FALSE(ServiceListens(s.port));
    }
    {
        Socket any("0.0.0.0", true);
        ASSERT_GE(any.fd, 0);
        EXPECT_TRUE(ServiceListens(any.port));
    }
    {
        // Bound, as a client's port is, but not listening.
        Socket s("127.0.0.1", false);
        ASSERT_GE(s.fd, 0);
        EXPECT_FALSE(ServiceListens(s.port));
    }
    for (int port : {0, -1, 65536})
        EXPECT_FALSE(ServiceListens(port)) << port;
}

TEST(ServiceProbe, AnIPv6ListenerCountsWhenItTakesIPv4Too)
{
    Socket dual("::", true);
    Socket only("::1", true, true);
    if (dual.fd < 0 || only.fd < 0)
        GTEST_SKIP() << "no IPv6 here";
    EXPECT_TRUE(ServiceListens(dual.port));
    // ::1 alone is not what a connection to 127.0.0.1 reaches.
    EXPECT_FALSE(ServiceListens(only.port));
}
}
