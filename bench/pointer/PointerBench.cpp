// Cost of one board report on the pointer path (convert + MouseEvent + XTest)
// against a bare XTestFakeMotionEvent + XFlush loop on the same display.
#include "Conversion.h"
#include "MouseCtrlLinux.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace
{
Display* g_display = nullptr;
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

// The gesture logic with primitives that do nothing.
class CNullMouse : public CMouseCtrlBase
{
public:
    CNullMouse() : CMouseCtrlBase("KVBoardWorkNUK") {}
    void LeftDown() override {}
    void RightDown() override {}
    void LeftUp() override {}
    void RightUp() override {}
    void LeftDownAlt() override {}
    void MoveTo(int x, int y) override
    {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
};

void BM_BareXTestMotion(benchmark::State& state)
{
    const int screen = DefaultScreen(g_display);
    int i = 0;
    for (auto _ : state)
    {
        XTestFakeMotionEvent(g_display, screen, 100 + (i & 1023), 100 + (i & 511), 0);
        XFlush(g_display);
        ++i;
    }
    XSync(g_display, False);
}

void BM_ConvertMouseEventXTest(benchmark::State& state)
{
    auto conv = MakeConversion();
    CMouseCtrlLinux mouse("KVBoardWorkNUK");
    Configure(mouse);
    Stroke s;
    for (auto _ : state)
    {
        const PointI p = conv->Convert(s.rx, s.ry);
        mouse.MouseEvent(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
        s.Next();
    }
    mouse.m_bPressed = false;
    XSync(mouse.m_pDisplay, False);
}

void BM_ConvertClassify(benchmark::State& state)
{
    auto conv = MakeConversion();
    CNullMouse mouse;
    Configure(mouse);
    Stroke s;
    for (auto _ : state)
    {
        const PointI p = conv->Convert(s.rx, s.ry);
        mouse.MouseEvent(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
        s.Next();
    }
}

BENCHMARK(BM_BareXTestMotion)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ConvertMouseEventXTest)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ConvertClassify)->Unit(benchmark::kNanosecond);
}

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
    {
        std::printf("bench_pointer: DISPLAY is not set; it needs an X server with XTest "
                    "(for example: Xvfb :99 & DISPLAY=:99 bench_pointer). Nothing measured.\n");
        return 0;
    }
    InitXThreads();
    g_display = XOpenDisplay(nullptr);
    if (!g_display)
    {
        std::printf("bench_pointer: cannot open display %s. Nothing measured.\n", display);
        return 1;
    }
    g_screenW = DisplayWidth(g_display, DefaultScreen(g_display));
    g_screenH = DisplayHeight(g_display, DefaultScreen(g_display));
    std::printf("bench_pointer: display %s, %dx%d (the pointer moves during the run)\n", display, g_screenW, g_screenH);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double bare = reporter.Ns("BM_BareXTestMotion");
    const double full = reporter.Ns("BM_ConvertMouseEventXTest");
    const double logic = reporter.Ns("BM_ConvertClassify");
    if (bare > 0 && full > 0)
        std::printf("pointer path per report: %.1f ns, bare XTest motion + flush: %.1f ns, ratio %.3fx (goal <= 1.1x)\n",
                    full, bare, full / bare);
    if (logic > 0)
        std::printf("convert + classify alone: %.1f ns per report\n", logic);
    benchmark::Shutdown();
    XCloseDisplay(g_display);
    return 0;
}
