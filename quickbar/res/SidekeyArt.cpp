/*
 * Draws the side-key tool's pictures into in-memory RGB images and writes them as 24-bit BMP files
 * and a single-image ICO file. A Canvas starts filled with one colour and offers clipped drawing:
 * rectangles, frames, round-ended strokes, rings, triangles and 3 x 5 glyphs. DrawAction paints
 * one action's picture, and DrawIcon adds the state's background, frame and tick around it.
 * WriteBmp or WriteIco then turn an Image into little-endian headers followed by bottom-up padded
 * pixel rows.
 */
#include "SidekeyArt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace SidekeyArt
{
namespace
{
// A near-black; InkOf also returns it for key 5 and for any key outside 6 to 8.
constexpr Rgb kBlack{20, 20, 20};
constexpr Rgb kWhite{255, 255, 255};

class Canvas
{
public:
    Canvas(int w, int h, Rgb fill) { m_img.w = w, m_img.h = h, m_img.px.assign(static_cast<size_t>(w * h), fill); }
    // Returns a copy of the image; the canvas keeps its own.
    Image Take() { return m_img; }

    void Put(int x, int y, Rgb c)
    {
        // Clipping here lets every shape reach past the edges without checks of its own.
        if (x >= 0 && y >= 0 && x < m_img.w && y < m_img.h)
            m_img.px[static_cast<size_t>(y * m_img.w + x)] = c;
    }
    void Rect(int x0, int y0, int x1, int y1, Rgb c)   // inclusive corners
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Put(x, y, c);
    }
    void Frame(int x0, int y0, int x1, int y1, int t, Rgb c)
    {
        // Four bands of thickness t just inside the corners: with t = 2 on 0..34, rows 0-1 and
        // 33-34 and columns 0-1 and 33-34 are filled.
        Rect(x0, y0, x1, y0 + t - 1, c);
        Rect(x0, y1 - t + 1, x1, y1, c);
        Rect(x0, y0, x0 + t - 1, y1, c);
        Rect(x1 - t + 1, y0, x1, y1, c);
    }
    // A stroke of width w between two points.
    void Line(double ax, double ay, double bx, double by, double w, Rgb c)
    {
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        for (int y = 0; y < m_img.h; ++y)
            for (int x = 0; x < m_img.w; ++x)
            {
                // t is where the pixel's foot falls on the segment, 0 at a and 1 at b. Clamping it
                // measures the distance to the segment's nearest point, so strokes get round ends.
                // A zero-length segment draws a disc of diameter w around a.
                double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0.0;
                t = std::clamp(t, 0.0, 1.0);
                const double px = ax + t * dx - x, py = ay + t * dy - y;
                // The test is done on squared values: a pixel is inked when its distance is at
                // most w / 2.
                if (px * px + py * py <= w * w / 4)
                    Put(x, y, c);
            }
    }
    // Inks pixels whose distance from the centre is within w / 2 of r; Ring(17, 17, 8, 2) covers
    // distances 7 to 9.
    void Ring(double cx, double cy, double r, double w, Rgb c)
    {
        for (int y = 0; y < m_img.h; ++y)
            for (int x = 0; x < m_img.w; ++x)
                if (std::fabs(std::hypot(x - cx, y - cy) - r) <= w / 2)
                    Put(x, y, c);
    }
    void Triangle(double ax, double ay, double bx, double by, double cx, double cy, Rgb c)
    {
        auto side = [](double px, double py, double x0, double y0, double x1, double y1) {
            // The sign of this cross product tells which side of the edge x0,y0 to x1,y1 the point
            // lies on.
            return (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0);
        };
        for (int y = 0; y < m_img.h; ++y)
            for (int x = 0; x < m_img.w; ++x)
            {
                const double s1 = side(x, y, ax, ay, bx, by), s2 = side(x, y, bx, by, cx, cy),
                             s3 = side(x, y, cx, cy, ax, ay);
                // Inside means the same side of all three edges. Accepting both all-non-negative
                // and all-non-positive works for either winding, and pixels on an edge count as
                // inside.
                if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0))
                    Put(x, y, c);
            }
    }
    // A 3 x 5 glyph at scale s.
    void Glyph(char ch, int x0, int y0, int s, Rgb c)
    {
        static const char* const U[5] = {"X.X", "X.X", "X.X", "X.X", "XXX"};
        static const char* const D1[5] = {".X.", "XX.", ".X.", ".X.", "XXX"};
        static const char* const D2[5] = {"XX.", "..X", ".X.", "X..", "XXX"};
        // Any character other than 'U' and '1' gets the '2' pattern. Each X becomes an s x s
        // block, so at s = 3 a glyph covers 9 by 15 pixels.
        const char* const* g = ch == 'U' ? U : ch == '1' ? D1 : D2;
        for (int r = 0; r < 5; ++r)
            for (int k = 0; k < 3; ++k)
                if (g[r][k] == 'X')
                    Rect(x0 + k * s, y0 + r * s, x0 + k * s + s - 1, y0 + r * s + s - 1, c);
    }

private:
    Image m_img;
};

void Pen(Canvas& cv, Rgb ink)
{
    // Body from the lower left to the upper right, the tip at the lower left.
    cv.Line(14, 21, 26, 9, 7, ink);
    cv.Triangle(8, 27, 11, 18, 17, 24, ink);
    // A black cap on the upper right end of the body, whatever the ink.
    cv.Line(24, 7, 28, 11, 3, kBlack);
}

void DrawAction(Canvas& cv, int key)
{
    // Keys 0 to 12 have their own pictures; 13 and any other value fall to the default.
    switch (key)
    {
    case 0:   // NewPage: a page with a plus
        cv.Rect(9, 6, 24, 28, kWhite);
        cv.Frame(9, 6, 24, 28, 1, kBlack);
        cv.Rect(15, 12, 18, 23, kBlack);
        cv.Rect(11, 16, 22, 19, kBlack);
        break;
    case 1:   // Save: a floppy disk
        cv.Rect(8, 7, 26, 27, kBlack);
        cv.Rect(11, 7, 22, 13, kWhite);
        cv.Rect(19, 8, 21, 12, kBlack);
        cv.Rect(11, 18, 23, 27, kWhite);
        break;
    case 2:   // PrePage: arrow to the left
        cv.Triangle(6, 17, 16, 8, 16, 26, kBlack);
        cv.Rect(15, 14, 28, 20, kBlack);
        break;
    case 3:   // NextPage: arrow to the right
        cv.Triangle(28, 17, 18, 8, 18, 26, kBlack);
        cv.Rect(6, 14, 19, 20, kBlack);
        break;
    case 4:   // Mouse
        cv.Rect(11, 8, 23, 27, kWhite);
        cv.Frame(11, 8, 23, 27, 2, kBlack);
        cv.Rect(17, 8, 17, 16, kBlack);
        cv.Rect(11, 16, 23, 16, kBlack);
        break;
    case 5:
    case 6:
    case 7:
    case 8:   // the four pens, each in its colour
        Pen(cv, InkOf(key));
        break;
    case 9:   // Eraser: a block, felt below
        cv.Rect(8, 11, 26, 19, Rgb{240, 120, 160});
        cv.Rect(8, 20, 26, 25, kWhite);
        cv.Frame(8, 11, 26, 25, 1, kBlack);
        break;
    case 10:   // UserDefine2
    case 11:   // UserDefine1
        // At scale 3, the U spans x 6 to 14 and the digit spans x 19 to 27, both over y 10 to 24.
        cv.Glyph('U', 6, 10, 3, kBlack);
        cv.Glyph(key == 10 ? '2' : '1', 19, 10, 3, kBlack);
        break;
    case 12:   // Orient: a calibration target
        cv.Ring(17, 17, 8, 2, kBlack);
        cv.Line(17, 5, 17, 29, 2, kBlack);
        cv.Line(5, 17, 29, 17, 2, kBlack);
        break;
    default:   // Start: the board with a play mark
        cv.Rect(6, 8, 28, 25, kWhite);
        cv.Frame(6, 8, 28, 25, 2, kBlack);
        cv.Triangle(14, 12, 14, 22, 23, 17, kBlack);
        cv.Rect(16, 26, 18, 29, kBlack);
        break;
    }
}

void Le16(std::vector<unsigned char>& out, unsigned v)
{
    // Little-endian, low byte first; each cast keeps only the low 8 bits.
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void Le32(std::vector<unsigned char>& out, unsigned v)
{
    Le16(out, v & 0xFFFF);
    Le16(out, v >> 16);
}

// BITMAPINFOHEADER; ico doubles the height for the mask that follows.
void InfoHeader(std::vector<unsigned char>& out, const Image& img, int heightFactor, unsigned imageBytes)
{
    // Header size 40, width, height, one plane, 24 bits per pixel, compression 0 (none), then the
    // pixel byte count.
    Le32(out, 40);
    Le32(out, static_cast<unsigned>(img.w));
    Le32(out, static_cast<unsigned>(img.h * heightFactor));
    Le16(out, 1);
    Le16(out, 24);
    Le32(out, 0);
    Le32(out, imageBytes);
    // Resolution in pixels per metre on both axes, 2835 being about 72 dots per inch; then zero
    // colours used and zero important.
    Le32(out, 2835);
    Le32(out, 2835);
    Le32(out, 0);
    Le32(out, 0);
}

// Bottom-up BGR rows, each padded to 4 bytes.
void Pixels(std::vector<unsigned char>& out, const Image& img)
{
    // Rows are padded to a multiple of 4 bytes: 35 wide gives 105 bytes, 105 % 4 = 1, so 3 zero
    // bytes are added for 108; 32 wide gives 96 and needs none.
    const int pad = (4 - (img.w * 3) % 4) % 4;
    // BMP rows run bottom-up, so the image's last row is written first, and each pixel goes out as
    // blue, green, red.
    for (int y = img.h - 1; y >= 0; --y)
    {
        for (int x = 0; x < img.w; ++x)
        {
            const Rgb c = img.At(x, y);
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (int k = 0; k < pad; ++k)
            out.push_back(0);
    }
}

bool WriteAll(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked too, since buffered bytes can fail only when they are flushed.
    return std::fclose(f) == 0 && ok;
}
}

Rgb StateFrame(int state)
{
    // Any state other than 2 or 3 is drawn as pending.
    switch (state)
    {
    case 2: return {230, 40, 30};    // current: red
    case 3: return {30, 140, 50};    // done: green
    default: return {120, 120, 120}; // pending: grey
    }
}

Rgb StateBackground(int state)
{
    switch (state)
    {
    case 2: return {255, 215, 60};
    case 3: return {150, 220, 150};
    default: return {215, 215, 215};
    }
}

Rgb InkOf(int key)
{
    switch (key)
    {
    case 5: return kBlack;
    case 6: return {220, 30, 30};
    case 7: return {30, 60, 220};
    case 8: return {30, 170, 50};
    default: return kBlack;
    }
}

Image DrawIcon(int key, int state)
{
    Canvas cv(kIconSize, kIconSize, StateBackground(state));
    DrawAction(cv, key);
    // Drawn after the action, so the 2-pixel frame overwrites any action pixel in the outer two
    // rows and columns. A done key's tick is drawn after the frame and lies over it near the lower
    // right corner.
    cv.Frame(0, 0, kIconSize - 1, kIconSize - 1, 2, StateFrame(state));
    // Done keys carry a tick in the lower right corner.
    if (state == 3)
        cv.Line(25, 29, 28, 32, 2, kBlack), cv.Line(28, 32, 32, 25, 2, kBlack);
    return cv.Take();
}

Image DrawAppIcon()
{
    // Two columns of keys along the edges of a board.
    Canvas cv(32, 32, Rgb{250, 250, 250});
    cv.Frame(0, 0, 31, 31, 2, Rgb{60, 60, 60});
    // Five 4 x 4 squares per column, 5 pixels apart, covering rows 4-7 through 24-27; the top pair
    // takes the current colour and the rest the done colour.
    for (int i = 0; i < 5; ++i)
    {
        const Rgb c = i == 0 ? StateFrame(2) : StateFrame(3);
        cv.Rect(4, 4 + i * 5, 7, 7 + i * 5, c);
        cv.Rect(24, 4 + i * 5, 27, 7 + i * 5, c);
    }
    Pen(cv, InkOf(7));
    return cv.Take();
}

bool WriteBmp(const std::string& path, const Image& img)
{
    // Row size is rounded up to 4 bytes: 35 wide gives 108, so a 35 x 35 icon has 3780 pixel bytes
    // and the file is 3834 bytes.
    const unsigned rowBytes = static_cast<unsigned>((img.w * 3 + 3) / 4 * 4);
    const unsigned imageBytes = rowBytes * static_cast<unsigned>(img.h);
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    // File header: total size, 4 reserved zero bytes, then the pixel offset 54, which is right
    // after the 14-byte file header and the 40-byte info header.
    Le32(out, 14 + 40 + imageBytes);
    Le32(out, 0);
    Le32(out, 14 + 40);
    InfoHeader(out, img, 1, imageBytes);
    Pixels(out, img);
    return WriteAll(path, out);
}

bool WriteIco(const std::string& path, const Image& img)
{
    const unsigned rowBytes = static_cast<unsigned>((img.w * 3 + 3) / 4 * 4);
    // The 1-bit mask rows are also padded to 4 bytes: 32 wide gives 4 bytes, so a 32 x 32 icon has
    // 3072 colour bytes plus 128 mask bytes, 3200 in all.
    const unsigned maskRow = static_cast<unsigned>((img.w + 31) / 32 * 4);
    const unsigned imageBytes = rowBytes * static_cast<unsigned>(img.h) + maskRow * static_cast<unsigned>(img.h);
    std::vector<unsigned char> out;
    // Icon directory: reserved 0, then type and count, then one 16-byte entry.
    Le16(out, 0);
    Le16(out, 1);   // icon
    Le16(out, 1);   // one image
    // Width and height are single bytes here; only the low byte of each is stored.
    out.push_back(static_cast<unsigned char>(img.w));
    out.push_back(static_cast<unsigned char>(img.h));
    out.push_back(0);
    out.push_back(0);
    Le16(out, 1);
    Le16(out, 24);
    // The entry's data size (info header, pixels and mask), then its offset 22, which is right
    // after the 6-byte directory and the 16-byte entry.
    Le32(out, 40 + imageBytes);
    Le32(out, 6 + 16);
    // The height is doubled, to 64 for a 32-high image, because the colour rows and the mask rows
    // are counted together.
    InfoHeader(out, img, 2, imageBytes);
    Pixels(out, img);
    out.insert(out.end(), static_cast<size_t>(maskRow) * static_cast<size_t>(img.h), 0);   // all opaque
    return WriteAll(path, out);
}
}
