// Settings file text -> calibration and pointer constants -> converted points.
#include "BoardServices.h"
#include "ConfigXML.h"
#include "Conversion.h"
#include "MouseCtrlBase.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class CNullMouse : public CMouseCtrlBase
{
public:
    CNullMouse() : CMouseCtrlBase("KVBoardWorkNUK") {}
    void LeftDown() override {}
    void RightDown() override {}
    void LeftUp() override {}
    void RightUp() override {}
    void LeftDownAlt() override {}
    void MoveTo(int, int) override {}
};

char s_dir[] = "/tmp/fuzz_conversion.XXXXXX";

void Cleanup()
{
    std::remove((std::string(s_dir) + "/Config/config.xml").c_str());
    rmdir((std::string(s_dir) + "/Config").c_str());
    rmdir(s_dir);
}

bool Setup()
{
    static CFixedScreenServices s_services(1920, 1080);
    SetBoardServices(&s_services);
    CConfigXML::SetLoadPause(0);
    if (!mkdtemp(s_dir) || chdir(s_dir) != 0 || mkdir("Config", 0700) != 0)
        std::abort();
    std::atexit(Cleanup);
    // The conversion is chatty on the console.
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    return true;
}

double Coordinate(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v / 7.0;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_ready = Setup();
    (void)s_ready;
    if (size < 1)
        return 0;
    // Byte 0 picks the board; the last 16 bytes (when there are) are raw points.
    const bool camera = data[0] & 1;
    const size_t points = size > 17 ? 16 : 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1 - points);

    FILE* f = std::fopen("Config/config.xml", "wb");
    if (!f)
        return 0;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);

    std::unique_ptr<CConversionBase> c(CreateConversion(camera ? "KVBoardWorkKE" : "KVBoardWorkNUK", "coordinate"));
    c->Refresh();
    PointI out;
    if (points)
    {
        const uint8_t* p = data + size - points;
        c->TryConvert(Coordinate(p), Coordinate(p + 4), out);
        c->Convert(Coordinate(p + 8), Coordinate(p + 12));
    }
    c->Convert(1000, 500);
    c->Convert(-1e300, 1e300);

    CNullMouse m;
    m.LoadConfig();
    m.MouseEvent(100, 100, 1);
    m.MouseEvent(110, 100, 1);
    m.MouseEventSmoothed(120, 100, 1);
    m.MouseEventFiltered(130, 100, 1);
    m.DualMouseEvent(100, 100, 1);
    m.DualMouseEvent(101, 100, 1);
    return 0;
}
