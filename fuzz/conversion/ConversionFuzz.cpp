// Settings file text (read from memory as from the file) -> calibration and
// pointer constants -> converted points.
#include "BoardServices.h"
#include "ConfigXML.h"
#include "Conversion.h"
#include "FuzzMaxLen.h"
#include "FuzzSettingsText.h"
#include "MouseCtrlBase.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// Its button and move overrides do nothing, so the base's pointer logic runs without acting
// anywhere.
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

// Four 4-byte integers at the input's end: x and y of two points.
constexpr size_t kPointBytes = 16;

bool Setup()
{
    // Static, so it lasts the whole process; every input sees a 1920 x 1080 screen.
    static CFixedScreenServices s_services(1920, 1080);
    SetBoardServices(&s_services);
    // The conversion is chatty on the console.
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    return true;
}

// Reads 4 bytes as an int32 in host order (memcpy needs no alignment) and divides by 7, so
// fractions appear: 700 gives 100.0.
double Coordinate(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v / 7.0;
}
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // One board byte, then the settings text, then the point bytes.
    fuzzsupport::DefaultMaxLen(argc, argv, 1 + fuzzsupport::kMaxSettingsText + kPointBytes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static's initialiser runs Setup once per process.
    static const bool s_ready = Setup();
    (void)s_ready;
    if (size < 1)
        return 0;
    // Byte 0 picks the board; the last 16 bytes (when there are) are raw points.
    const bool camera = data[0] & 1;
    // Points are taken only past 17 bytes, so the text keeps at least one byte: size 17 gives no
    // points and 16 text bytes; size 18 gives 16 and 1.
    const size_t points = size > 1 + kPointBytes ? kPointBytes : 0;
    const size_t length = size - 1 - points;
    if (!fuzzsupport::WorthParsing(data + 1, length))
        return 0;
    CConfigXML config;
    // The result is ignored: a text that fails to load still runs the conversion.
    config.LoadText(reinterpret_cast<const char*>(data + 1), length);

    std::unique_ptr<CConversionBase> c(CreateConversion(camera ? "KVBoardWorkKE" : "KVBoardWorkNUK", "coordinate"));
    c->SetScreenSize();
    c->UpdateFrom(config);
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
    m.LoadConfigFrom(config);
    m.MouseEvent(100, 100, 1);
    m.MouseEvent(110, 100, 1);
    m.MouseEventSmoothed(120, 100, 1);
    m.MouseEventFiltered(130, 100, 1);
    m.DualMouseEvent(100, 100, 1);
    m.DualMouseEvent(101, 100, 1);
    return 0;
}
