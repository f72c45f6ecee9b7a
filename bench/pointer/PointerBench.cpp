// Cost of one board report on the pointer path (the service's conversion,
// its pointer control, one XTest motion and a flush) against a bare XTest
// motion and flush to the very points the path moves to, on the same
// display, in wall time: the X server's share of the work is another
// process's. Each run of a side ends with a round trip, so that what the
// server still had queued is counted on the side that queued it. Also the
// path's own logic without X against the bare motion.
#include "Conversion.h"
#include "Interleaved.h"
#include "MouseCtrlLinux.h"
#include "PrivateDisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
int g_screenW = 0;
int g_screenH = 0;

// Raw points of a slow diagonal stroke in the default calibration's units.
struct Stroke
{
    double rx = 1000, ry = 500;
    void Next()
    {
        rx = rx < 32000 ? rx + 37 : 1000;
        ry = ry < 32000 ? ry + 29 : 500;
    }
};

std::unique_ptr<CConversion> MakeConversion()
{
    auto c = std::make_unique<CConversion>("KVBoardWorkNUK", "coordinate");
    c->m_iScreenW = g_screenW;
    c->m_iScreenH = g_screenH;
    c->Update();
    return c;
}

template <class Mouse>
void Configure(Mouse& m)
{
    m.m_iLimitCount = 120;
    m.m_iLimitMove = 3;
    m.m_fRC1 = 0.4f;
    m.m_fRC2 = 0.6f;
    // In the middle of a touch, without pressing a real button.
    m.m_bPressed = true;
}

// The gesture logic with primitives that only keep what they were asked.
class CNullMouse : public CMouseCtrlBase
{
public:
    CNullMouse() : CMouseCtrlBase("KVBoardWorkNUK") {}
    void LeftDown() override { ++m_iButtons; }
    void RightDown() override { ++m_iButtons; }
    void LeftUp() override { ++m_iButtons; }
    void RightUp() override { ++m_iButtons; }
    void LeftDownAlt() override { ++m_iButtons; }
    void MoveTo(int x, int y) override
    {
        if (m_pMoves)
            m_pMoves->push_back({x, y});
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
    std::vector<PointI>* m_pMoves = nullptr;
    int m_iButtons = 0;
};

// The path's motions for a stretch of the stroke: the bare side replays
// them, so that both ask the same of the X server. Empty when the path did
// anything but one motion per report.
std::vector<PointI> PathMoves(int reports)
{
    auto conv = MakeConversion();
    CNullMouse mouse;
    Configure(mouse);
    std::vector<PointI> moves;
    mouse.m_pMoves = &moves;
    Stroke s;
    for (int i = 0; i < reports; ++i)
    {
        const PointI p = conv->Convert(s.rx, s.ry);
        mouse.MouseEvent(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
        s.Next();
    }
    if (mouse.m_iButtons != 0 || moves.size() != static_cast<size_t>(reports))
    {
        std::printf("the pointer path made %zu motions and %d button events for %d reports, not one motion each\n",
                    moves.size(), mouse.m_iButtons, reports);
        moves.clear();
    }
    return moves;
}

int Run(const bench::Options& options, Display* display)
{
    // A stretch of the stroke longer than a period of both its coordinates.
    const std::vector<PointI> moves = PathMoves(1 << 14);
    if (moves.empty())
        return 1;
    size_t distinct = 1;
    for (size_t i = 1; i < moves.size(); ++i)
        distinct += moves[i] != moves[i - 1];
    std::printf("the path's motions: %zu reports, %zu of them to a new point\n", moves.size(), distinct);

    auto conv = MakeConversion();
    CMouseCtrlLinux mouse("KVBoardWorkNUK");
    if (!mouse.m_pDisplay)
        return 1;
    Configure(mouse);
    auto logicConv = MakeConversion();
    CNullMouse logic;
    Configure(logic);
    Stroke pathStroke, logicStroke;
    size_t bareAt = 0;
    const int screen = DefaultScreen(display);

    bench::CInterleavedRuns runs(options, bench::Clock::WALL);
    const int path = runs.Add("path", [&](long n) {
        for (long i = 0; i < n; ++i)
        {
            const PointI p = conv->Convert(pathStroke.rx, pathStroke.ry);
            mouse.MouseEvent(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
            pathStroke.Next();
        }
        XSync(mouse.m_pDisplay, False);
        return true;
    });
    const int bare = runs.Add("bare XTest", [&](long n) {
        for (long i = 0; i < n; ++i)
        {
            const PointI p = moves[bareAt++ % moves.size()];
            XTestFakeMotionEvent(display, screen, p.x, p.y, 0);
            XFlush(display);
        }
        XSync(display, False);
        return true;
    });
    const int alone = runs.Add("logic alone", [&](long n) {
        for (long i = 0; i < n; ++i)
        {
            const PointI p = logicConv->Convert(logicStroke.rx, logicStroke.ry);
            logic.MouseEvent(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
            logicStroke.Next();
        }
        return true;
    });
    bool ok = runs.Run();
    ok = bench::PrintComparison("pointer path per report (convert, pointer control, XTest motion + flush) against a "
                                "bare XTest motion + flush to the same points, wall time (goal: at most 1.1)",
                                runs.Of(path), runs.Of(bare), "ns")
         && ok;
    ok = bench::PrintComparison("the path's logic alone (convert, pointer control, no X call) against the bare "
                                "XTest motion + flush",
                                runs.Of(alone), runs.Of(bare), "ns")
         && ok;
    mouse.m_bPressed = false;
    return ok ? 0 : 1;
}
}

int main(int argc, char** argv)
{
    bench::Options options;
    if (!bench::ParseOptions(argc, argv, options))
        return 2;
    bench::CPrivateDisplay x(1920, 1080);
    if (!x.ok())
        return 1;
    InitXThreads();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        std::printf("bench_pointer: cannot open display %s. Nothing measured.\n", x.name().c_str());
        return 1;
    }
    g_screenW = DisplayWidth(display, DefaultScreen(display));
    g_screenH = DisplayHeight(display, DefaultScreen(display));
    std::printf("bench_pointer: display %s, %dx%d (the pointer moves during the run)\n", x.name().c_str(), g_screenW,
                g_screenH);
    const int rc = Run(options, display);
    XCloseDisplay(display);
    return rc;
}
