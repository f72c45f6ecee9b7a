/*
 * Decodes the WY pen board's 8-byte reports into a BoardFrame and supplies the math used on them:
 * a jump filter on B, the turn of (A, B) into a raw point, and a smoothing weight that shrinks
 * with |B|. DecodeWyReport runs the check before the parse, since the parse reads fixed offsets.
 */
#include "WyDecoder.h"

#include <cmath>

bool WyReportPasses(const unsigned char* bytes, int length)
{
    return bytes && length == WY_REPORT_LEN && bytes[0] == WY_HEAD && bytes[5] != WY_INVALID_MARK;
}

bool DecodeWyReport(const unsigned char* bytes, int length, BoardFrame& frame)
{
    if (!WyReportPasses(bytes, length))
        return false;
    ParseWyReport(bytes, frame);
    return true;
}

void ParseWyReport(const unsigned char* bytes, BoardFrame& frame)
{
    // Built in a fresh local and copied out whole, so fields the parse does not set are reset
    // rather than kept from the caller's frame.
    BoardFrame f;
    f.axisA = bytes[1] | (bytes[2] << 8);
    // Byte 3 = 0x00 and byte 4 = 0x40 give 16384, so B = 0.
    f.axisB = (bytes[3] | (bytes[4] << 8)) - 16384;
    f.code = bytes[6];
    f.jumpQ = bytes[7];
    Contact& c = f.contacts[0];
    c.id = 1;
    c.status = f.code == WY_TOUCH ? CONTACT_DOWN : CONTACT_UP;
    f.count = f.code == WY_TOUCH || f.code == WY_RELEASE ? 1 : 0;
    frame = f;
}

int WyReportKind(unsigned char code)
{
    switch (code)
    {
    case WY_TOUCH: return 0;
    case WY_RELEASE: return 2;
    case WY_FRONT_KEY: return 4;
    case WY_BACK_KEY: return 5;
    default: return WY_KIND_NONE;
    }
}

bool WyPassesJumpFilter(double a, double b, double prevB, int q, bool speedFirst)
{
    if (speedFirst && a < 2200)
        return true;
    const double jump = std::fabs(b - prevB);
    // With q = 40 and A = 3000, a jump of 400 passes but a jump of 700 does not.
    return a < 2048 || (q >= 32 && jump < 512) || (q >= 80 && jump < 1000);
}

bool WyRawPoint(double a, double b, double& x, double& y)
{
    if (a == 0 && b == 0)
        return false;
    const double r = std::sqrt(a * a + b * b);
    // The board's own turn, not quite pi/4; A = 0 gives atan(+-inf) = +-pi/2.
    const double angle = 0.7853975 - std::atan(b / a);
    x = r * std::sin(angle);
    y = r * std::cos(angle);
    return true;
}

float WySmoothingWeight(double b)
{
    const float k = static_cast<float>(0.4 - std::fabs(b) * 0.3 / 9500);
    // Beyond |B| = 12666 the weight would turn negative and send the pointer
    // back past its last point: it holds still there instead.
    return k > 0.0f ? k : 0.0f;
}
