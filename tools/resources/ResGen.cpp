// Draws the tools' pictures into a folder: calibration targets, mode
// previews, the tool icon and the about box logo. Run by the build.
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

class Image
{
public:
    Image(int w, int h, Rgba fill) : m_w(w), m_h(h), m_px(static_cast<size_t>(w * h), fill) {}
    int w() const { return m_w; }
    int h() const { return m_h; }
    void Set(int x, int y, Rgba c)
    {
        if (x >= 0 && y >= 0 && x < m_w && y < m_h)
            m_px[static_cast<size_t>(y * m_w + x)] = c;
    }
    Rgba At(int x, int y) const { return m_px[static_cast<size_t>(y * m_w + x)]; }
    void Rect(int x0, int y0, int x1, int y1, Rgba c)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Set(x, y, c);
    }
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
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d >= r0 && d <= r1)
                    Set(x, y, c);
            }
    }

private:
    int m_w, m_h;
    std::vector<Rgba> m_px;
};

void PutLE(std::string& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutBE(std::string& out, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

// 24-bit uncompressed BMP, rows bottom-up.
std::string Bmp(const Image& img)
{
    const int stride = (img.w() * 3 + 3) & ~3;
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
    PutLE(out, 2835, 4);
    PutLE(out, 2835, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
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

std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes)
    {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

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
    for (size_t pos = 0; pos < raw.size() || pos == 0;)
    {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        const bool last = pos + n >= raw.size();
        z.push_back(last ? 1 : 0);
        PutLE(z, static_cast<std::uint32_t>(n), 2);
        PutLE(z, static_cast<std::uint32_t>(~n & 0xFFFF), 2);
        z.append(raw, pos, n);
        pos += n;
        if (last)
            break;
    }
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
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", "");
    return out;
}

// A calibration target: ring, cross hair over the whole 30 x 30 and a dot.
Image Target(Rgba c)
{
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
    for (char ch : text)
    {
        auto g = kGlyphs.find(ch);
        if (g != kGlyphs.end())
            for (int r = 0; r < 7; ++r)
                for (int col = 0; col < 5; ++col)
                    if (g->second[r * 5 + col] == '1')
                        img.Rect(x + col * scale, y + r * scale, x + col * scale + scale - 1, y + r * scale + scale - 1, c);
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
    Text(img, 80, 12, 6, "MORVANE", kWhite);
    return img;
}

Image Icon()
{
    Image img(48, 48, kClear);
    img.Ring(24, 24, 0, 22, kWhite);
    img.Ring(24, 24, 14, 18, kRed);
    img.Rect(23, 2, 24, 45, kRed);
    img.Rect(2, 23, 45, 24, kRed);
    img.Ring(24, 24, 0, 4, kRed);
    return img;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    bool ok = true;
    ok &= WriteFile(out + "/orient_res/Red.bmp", Bmp(Target(kRed)));
    ok &= WriteFile(out + "/orient_res/Grey.bmp", Bmp(Target(kGrey)));
    ok &= WriteFile(out + "/orient_res/Green.bmp", Bmp(Target(kGreen)));
    for (int n : {4, 9, 12, 20})
        ok &= WriteFile(out + "/orient_res/S" + std::to_string(n) + ".bmp", Bmp(Preview(n)));
    ok &= WriteFile(out + "/Orient.png", Png(Icon()));
    ok &= WriteFile(out + "/Logo.bmp", Bmp(Logo()));
    if (!ok)
    {
        std::fprintf(stderr, "could not write the pictures into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
