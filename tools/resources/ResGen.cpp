// Draws the tools' pictures into a folder: calibration targets, mode
// previews, the tool icons, the about box logo, the size test cursors and
// the slider thumbs. Run by the build.
#include "CalibGrid.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
// An 8-bit-per-channel colour. a = 0 marks a pixel transparent for the PNG and XPM writers; the
// BMP writer drops alpha.
struct Rgba
{
    std::uint8_t r, g, b, a;
};

const Rgba kWhite{255, 255, 255, 255};
const Rgba kRed{220, 0, 0, 255};
const Rgba kGrey{128, 128, 128, 255};
const Rgba kGreen{0, 160, 0, 255};
const Rgba kDark{40, 40, 48, 255};
const Rgba kClear{0, 0, 0, 0};
const Rgba kBlack{0, 0, 0, 255};
const Rgba kBlue{30, 80, 200, 255};

// A w by h canvas stored row by row at index y * w + x. Every drawing call goes through Set, so
// shapes running past the edges are clipped.
class Image
{
public:
    Image(int w, int h, Rgba fill) : m_w(w), m_h(h), m_px(static_cast<size_t>(w * h), fill) {}
    int w() const { return m_w; }
    int h() const { return m_h; }
    // Points outside the canvas are ignored, which lets Rect, Ring and Line draw shapes partly off
    // the edge.
    void Set(int x, int y, Rgba c)
    {
        if (x >= 0 && y >= 0 && x < m_w && y < m_h)
            m_px[static_cast<size_t>(y * m_w + x)] = c;
    }
    // Unlike Set, At has no bounds check, so callers must pass only coordinates inside the image.
    Rgba At(int x, int y) const { return m_px[static_cast<size_t>(y * m_w + x)]; }
    // Both corners are inclusive, so Rect(14, 0, 15, 29) fills a column 2 wide and 30 high. x1 <
    // x0 or y1 < y0 draws nothing.
    void Rect(int x0, int y0, int x1, int y1, Rgba c)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Set(x, y, c);
    }
    // Four bands of thickness t laid inward from the box edges. With t = 3 on a 120 x 90 box, the
    // top band covers rows 0 to 2 and the right band columns 117 to 119.
    void Frame(int x0, int y0, int x1, int y1, int t, Rgba c)
    {
        Rect(x0, y0, x1, y0 + t - 1, c);
        Rect(x0, y1 - t + 1, x1, y1, c);
        Rect(x0, y0, x0 + t - 1, y1, c);
        Rect(x1 - t + 1, y0, x1, y1, c);
    }
    // A ring between radii r0 and r1 around (cx, cy), and a filled disc when r0 is 0.
    void Ring(double cx, double cy, double r0, double r1, Rgba c)
    {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x)
            {
                // Distance is measured from the pixel centre. With cx = 15, pixels 14 and 15 lie
                // 0.5 either side of it.
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d >= r0 && d <= r1)
                    Set(x, y, c);
            }
    }

    // A stroke of half-width r from (x0, y0) to (x1, y1).
    void Line(double x0, double y0, double x1, double y1, double r, Rgba c)
    {
        const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x)
            {
                const double px = x + 0.5 - x0, py = y + 0.5 - y0;
                // t is the fraction along the segment of the point nearest the pixel centre. A
                // zero-length segment keeps t at 0, so the stroke becomes a disc of radius r.
                double t = len2 > 0 ? (px * dx + py * dy) / len2 : 0;
                // Clamping t to 0..1 gives round caps at both ends instead of an endless strip.
                t = t < 0 ? 0 : (t > 1 ? 1 : t);
                if (std::hypot(px - t * dx, py - t * dy) <= r)
                    Set(x, y, c);
            }
    }

private:
    int m_w, m_h;
    std::vector<Rgba> m_px;
};

// Writes the low `bytes` bytes of v, least significant first: 0x1234 with bytes = 2 appends 0x34,
// then 0x12.
void PutLE(std::string& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Always four bytes, most significant first, as PNG lengths and checksums need.
void PutBE(std::string& out, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The folder must already exist, since the stream does not create it. The function returns false
// when either the open or the write failed.
bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

// 24-bit uncompressed BMP, rows bottom-up.
std::string Bmp(const Image& img)
{
    // Rows are padded to a multiple of four bytes. A 30-pixel row is 90 bytes, and (90 + 3) & ~3
    // gives 92.
    const int stride = (img.w() * 3 + 3) & ~3;
    // 54 is the 14-byte file header plus the 40-byte info header. A 30 x 30 target totals 54 + 92
    // * 30 = 2814 bytes.
    const std::uint32_t size = 54 + static_cast<std::uint32_t>(stride * img.h());
    std::string out = "BM";
    PutLE(out, size, 4);
    PutLE(out, 0, 4);
    PutLE(out, 54, 4);
    PutLE(out, 40, 4);
    PutLE(out, static_cast<std::uint32_t>(img.w()), 4);
    PutLE(out, static_cast<std::uint32_t>(img.h()), 4);
    PutLE(out, 1, 2);
    PutLE(out, 24, 2);
    PutLE(out, 0, 4);
    PutLE(out, static_cast<std::uint32_t>(stride * img.h()), 4);
    // 2835 pixels per metre is about 72 per inch.
    PutLE(out, 2835, 4);
    PutLE(out, 2835, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    // A positive height means the stored rows start at the bottom, so rows go out from y = h - 1
    // down to 0, each pixel in blue, green, red order.
    for (int y = img.h() - 1; y >= 0; --y)
    {
        for (int x = 0; x < img.w(); ++x)
        {
            const Rgba c = img.At(x, y);
            out.push_back(static_cast<char>(c.b));
            out.push_back(static_cast<char>(c.g));
            out.push_back(static_cast<char>(c.r));
        }
        for (int p = img.w() * 3; p < stride; ++p)
            out.push_back(0);
    }
    return out;
}

// The bitwise CRC-32 with reflected polynomial 0xEDB88320 that PNG chunks use, one bit per inner
// step, with no table.
std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes)
    {
        crc ^= b;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only on a set bit.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// The length counts only data, while the CRC covers type and data but not the length.
void Chunk(std::string& out, const char* type, const std::string& data)
{
    PutBE(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    PutBE(out, Crc32(body));
}

// RGBA PNG; the image data is zlib with stored (uncompressed) blocks.
std::string Png(const Image& img)
{
    std::string raw;
    for (int y = 0; y < img.h(); ++y)
    {
        // Each scanline starts with filter type 0, so raw holds h * (1 + 4w) bytes: 9264 for a 48
        // x 48 icon.
        raw.push_back(0);
        for (int x = 0; x < img.w(); ++x)
        {
            const Rgba c = img.At(x, y);
            raw.push_back(static_cast<char>(c.r));
            raw.push_back(static_cast<char>(c.g));
            raw.push_back(static_cast<char>(c.b));
            raw.push_back(static_cast<char>(c.a));
        }
    }
    std::string z = "\x78\x01";
    // The pos == 0 test makes empty data still produce one final, empty stored block.
    for (size_t pos = 0; pos < raw.size() || pos == 0;)
    {
        // A stored block holds at most 65535 bytes. The icon's 9264 bytes fit in one block marked
        // last; larger data is split.
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        const bool last = pos + n >= raw.size();
        z.push_back(last ? 1 : 0);
        PutLE(z, static_cast<std::uint32_t>(n), 2);
        // LEN and its ones' complement NLEN: for n = 9264 these are 0x2430 and 0xDBCF.
        PutLE(z, static_cast<std::uint32_t>(~n & 0xFFFF), 2);
        z.append(raw, pos, n);
        pos += n;
        if (last)
            break;
    }
    // Adler-32 over the uncompressed bytes closes the zlib stream, big-endian. 65521 is the
    // largest prime below 65536.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw)
    {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBE(z, (b << 16) | a);

    std::string out = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    PutBE(ihdr, static_cast<std::uint32_t>(img.w()));
    PutBE(ihdr, static_cast<std::uint32_t>(img.h()));
    // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace methods 0.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", "");
    return out;
}

// XPM with one character per colour; transparent pixels are "None".
std::string Xpm(const Image& img, const std::string& name)
{
    const std::string keys = ".#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::map<std::uint32_t, char> colours;
    // All fully transparent pixels share one key above any RGB value, giving a single "None"
    // entry. Other pixels are keyed by RGB alone.
    auto keyOf = [](Rgba c) { return c.a == 0 ? 0xFF000000u : (std::uint32_t(c.r) << 16 | c.g << 8 | c.b); };
    for (int y = 0; y < img.h(); ++y)
        for (int x = 0; x < img.w(); ++x)
            colours.emplace(keyOf(img.At(x, y)), 0);
    // The map is ordered by key, so characters follow ascending RGB and transparency comes last.
    // In the eraser, black gets '.', blue '#', pink 'a' and transparent 'b'.
    size_t n = 0;
    for (auto& [k, ch] : colours)
        ch = keys[n++ % keys.size()];
    std::string out = "/* XPM */\nstatic const char* " + name + "[] = {\n";
    out += "\"" + std::to_string(img.w()) + " " + std::to_string(img.h()) + " " + std::to_string(colours.size()) + " 1\",\n";
    for (const auto& [k, ch] : colours)
    {
        char line[32];
        if (k == 0xFF000000u)
            std::snprintf(line, sizeof line, "\"%c c None\",\n", ch);
        else
            std::snprintf(line, sizeof line, "\"%c c #%06X\",\n", ch, static_cast<unsigned>(k));
        out += line;
    }
    for (int y = 0; y < img.h(); ++y)
    {
        out += "\"";
        for (int x = 0; x < img.w(); ++x)
            out.push_back(colours[keyOf(img.At(x, y))]);
        // Only the last row has no trailing comma.
        out += y + 1 < img.h() ? "\",\n" : "\"\n";
    }
    return out + "};\n";
}

// A calibration target: ring, cross hair over the whole 30 x 30 and a dot.
Image Target(Rgba c)
{
    // The centre (15, 15) falls between pixels 14 and 15, hence the two-pixel-wide cross hair
    // bars.
    Image img(30, 30, kWhite);
    img.Ring(15, 15, 9.5, 12, c);
    img.Rect(14, 0, 15, 29, c);
    img.Rect(0, 14, 29, 15, c);
    img.Ring(15, 15, 0, 3.5, c);
    return img;
}

// A screen with a dot where each target of an n-point calibration lies.
Image Preview(int n)
{
    const int w = 120, h = 90;
    Image img(w, h, kWhite);
    img.Frame(0, 0, w - 1, h - 1, 3, kDark);
    int cols, rows;
    CalibGrid::Size(n, cols, rows);
    for (int k = 0; k < n; ++k)
    {
        // Targets are placed in a 108 x 78 area shifted by 6, which keeps every dot clear of the
        // 3-pixel border.
        const PointD p = CalibGrid::TargetOf(n, k, w - 12, h - 12);
        img.Ring(p.x + 6, p.y + 6, 0, 3.2, k == 0 ? kRed : kGrey);
    }
    return img;
}

// Block letters, 5 x 7.
const std::map<char, const char*> kGlyphs = {
    {'M', "10001110111010110001100011000110001"}, {'O', "01110100011000110001100011000101110"},
    {'R', "11110100011000111110101001001010001"}, {'V', "10001100011000110001100010101000100"},
    {'A', "01110100011000111111100011000110001"}, {'N', "10001110011010110011100011000110001"},
    {'E', "11111100001000011110100001000011111"},
};

void Text(Image& img, int x, int y, int scale, const std::string& text, Rgba c)
{
    // Each glyph is 7 rows of 5 characters. Each '1' becomes a scale by scale square.
    for (char ch : text)
    {
        auto g = kGlyphs.find(ch);
        if (g != kGlyphs.end())
            for (int r = 0; r < 7; ++r)
                for (int col = 0; col < 5; ++col)
                    if (g->second[r * 5 + col] == '1')
                        img.Rect(x + col * scale, y + r * scale, x + col * scale + scale - 1, y + r * scale + scale - 1, c);
        // The pen advances six cells per character even without a glyph, so an unknown character
        // leaves a blank gap.
        x += 6 * scale;
    }
}

Image Logo()
{
    Image img(468, 66, Rgba{20, 60, 120, 255});
    img.Ring(33, 33, 17, 21, kWhite);
    img.Rect(31, 8, 34, 57, kWhite);
    img.Rect(8, 31, 57, 34, kWhite);
    img.Ring(33, 33, 0, 5, kRed);
    // At scale 6 the seventh letter starts at 80 + 6 * 36 = 296 and ends at column 325. Rows 12 to
    // 53 fit the 66-pixel height.
    Text(img, 80, 12, 6, "MORVANE", kWhite);
    return img;
}

Image Icon()
{
    // Transparent outside the white disc, so the PNG's alpha carries the round shape.
    Image img(48, 48, kClear);
    img.Ring(24, 24, 0, 22, kWhite);
    img.Ring(24, 24, 14, 18, kRed);
    img.Rect(23, 2, 24, 45, kRed);
    img.Rect(2, 23, 45, 24, kRed);
    img.Ring(24, 24, 0, 4, kRed);
    return img;
}
}

// Cursors of the size test area, 32 x 32 with their hot spots where the
// settings tool puts them: the pen's tip at (1, 30), the arrow's point at
// (1, 1), the eraser's middle at (15, 15).
Image PenCursor()
{
    Image img(32, 32, kClear);
    // A black stroke under a narrower red one on the same path leaves a black outline about 1.2
    // pixels wide.
    img.Line(3, 28, 26, 5, 4.2, kBlack);
    img.Line(3, 28, 26, 5, 3, kRed);
    img.Line(24, 7, 28, 3, 3, kDark);
    img.Line(1, 30, 4, 27, 1.6, kBlack);
    return img;
}

Image MouseCursor()
{
    // Row y of the triangle below spans x = 1 to 1 + (y - 1) * 11 / 16 (integer division): one
    // pixel on row 1, twelve on row 17.
    Image img(32, 32, kClear);
    // The classic arrow: a filled triangle with a tail.
    for (int y = 1; y <= 17; ++y)
        for (int x = 1; x <= 1 + (y - 1) * 11 / 16; ++x)
            img.Set(x, y, kWhite);
    img.Line(5, 14, 9, 22, 1.6, kWhite);
    img.Line(1, 1, 1, 18, 0.7, kBlack);
    img.Line(1, 1, 12, 12, 0.7, kBlack);
    img.Line(12, 12, 7, 12, 0.7, kBlack);
    img.Line(1, 18, 5, 14, 0.7, kBlack);
    img.Line(5, 14, 8, 22, 0.7, kBlack);
    img.Line(7, 12, 11, 20, 0.7, kBlack);
    img.Line(8, 22, 11, 20, 0.7, kBlack);
    return img;
}

Image EraserCursor()
{
    Image img(32, 32, kClear);
    // A one-pixel black border round a pink body whose rows 17 to 21 are blue.
    img.Rect(5, 9, 26, 22, kBlack);
    img.Rect(6, 10, 25, 21, Rgba{250, 200, 210, 255});
    img.Rect(6, 17, 25, 21, Rgba{90, 110, 200, 255});
    return img;
}

// The slider's thumbs, 10 x 20, on white (their transparent colour).
Image Thumb(Rgba c)
{
    Image img(10, 20, kWhite);
    // The loop below narrows the tip one pixel per side per row: row 16 spans columns 2 to 7, and
    // row 19 spans 5 to 4, which draws nothing.
    img.Rect(1, 0, 8, 15, c);
    for (int y = 16; y < 20; ++y)
        img.Rect(1 + (y - 15), y, 8 - (y - 15), y, c);
    img.Rect(4, 3, 5, 12, kWhite);
    return img;
}

// The settings tool's icon: a pen over a two-thumb track.
Image SettingsIcon()
{
    Image img(48, 48, kClear);
    img.Ring(24, 24, 0, 22, kWhite);
    img.Rect(6, 33, 41, 34, kDark);
    img.Rect(12, 28, 16, 39, kBlue);
    img.Rect(30, 28, 34, 39, kBlue);
    img.Line(12, 22, 34, 6, 3, kRed);
    img.Line(10, 24, 13, 21, 1.5, kDark);
    return img;
}

int main(int argc, char** argv)
{
    // Exit status is 2 for wrong usage, 1 when any file failed, and 0 otherwise.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    // ok &= keeps going after a failure, so every picture is still attempted.
    bool ok = true;
    ok &= WriteFile(out + "/orient_res/Red.bmp", Bmp(Target(kRed)));
    ok &= WriteFile(out + "/orient_res/Grey.bmp", Bmp(Target(kGrey)));
    ok &= WriteFile(out + "/orient_res/Green.bmp", Bmp(Target(kGreen)));
    for (int n : {4, 9, 12, 20})
        ok &= WriteFile(out + "/orient_res/S" + std::to_string(n) + ".bmp", Bmp(Preview(n)));
    ok &= WriteFile(out + "/Orient.png", Png(Icon()));
    ok &= WriteFile(out + "/Logo.bmp", Bmp(Logo()));
    ok &= WriteFile(out + "/driverset_res/Pen.xpm", Xpm(PenCursor(), "Pen"));
    ok &= WriteFile(out + "/driverset_res/Mouse.xpm", Xpm(MouseCursor(), "Mouse"));
    ok &= WriteFile(out + "/driverset_res/Eraser.xpm", Xpm(EraserCursor(), "Eraser"));
    ok &= WriteFile(out + "/driverset_res/Sb1.bmp", Bmp(Thumb(kBlue)));
    ok &= WriteFile(out + "/driverset_res/Sb2.bmp", Bmp(Thumb(kRed)));
    ok &= WriteFile(out + "/OMPanSet.png", Png(SettingsIcon()));
    if (!ok)
    {
        std::fprintf(stderr, "could not write the pictures into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
