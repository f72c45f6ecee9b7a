#pragma once

// Whole-row work on RGB24 bytes, 16 pixels or 64 bytes at a time, in plain
// vector types (gcc and clang both have them), with SSE2 where the generic
// form has no good code there: every frame goes through these, and a byte
// at a time costs the image thread a good part of a frame.
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Inlined always: each call is a few instructions on registers, and a call
// of its own would keep its vectors in memory.
#define PIXROWS_INLINE inline __attribute__((always_inline))

namespace pixrows
{
typedef unsigned char U8x8 __attribute__((vector_size(8)));
typedef unsigned char U8x16 __attribute__((vector_size(16)));
typedef unsigned char U8x32 __attribute__((vector_size(32)));
typedef signed char I8x8 __attribute__((vector_size(8)));
typedef std::int16_t I16x8 __attribute__((vector_size(16)));

PIXROWS_INLINE U8x16 Load(const unsigned char* p)
{
#if defined(__SSE2__)
    return reinterpret_cast<U8x16>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
#else
    U8x16 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
#endif
}

PIXROWS_INLINE U8x16 Splat(unsigned char b)
{
    U8x16 v;
    std::memset(&v, b, sizeof(v));
    return v;
}

PIXROWS_INLINE I16x8 Splat16(int x)
{
    I16x8 v;
    for (int i = 0; i < 8; ++i)
        v[i] = static_cast<std::int16_t>(x);
    return v;
}

PIXROWS_INLINE U8x16 Max(U8x16 a, U8x16 b)
{
#if defined(__SSE2__)
    // SSE2 compares bytes only as signed: the generic form costs five steps.
    return reinterpret_cast<U8x16>(_mm_max_epu8(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
#else
    const U8x16 gt = reinterpret_cast<U8x16>(a > b);
    return (a & gt) | (b & ~gt);
#endif
}

// Whether a vector of bytes 0 or 0xFF has one 0xFF.
PIXROWS_INLINE bool Any(U8x16 v)
{
    std::uint64_t w[2];
    std::memcpy(w, &v, sizeof(w));
    return (w[0] | w[1]) != 0;
}

// 16, 48, 64 or 256 bytes are copied at once, as named vectors: one access
// to check in a sanitizer build where each vector read, or each pointer
// step, would be checked on its own. (Named: an array of vectors goes
// through the stack there.)
struct Trio
{
    U8x16 a, b, c;
};
struct Quad
{
    U8x16 a, b, c, d;
};
struct Row256
{
    Quad w, x, y, z;
};

template <class T>
PIXROWS_INLINE T Copy(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

PIXROWS_INLINE U8x16 Max(const Quad& q) { return Max(Max(q.a, q.b), Max(q.c, q.d)); }

// Bit i set where byte i of w has its high bit.
PIXROWS_INLINE unsigned HighBits(std::uint64_t w)
{
    // Each high bit, moved by the product to its own place in the top byte.
    constexpr std::uint64_t high = 0x8080808080808080ull, gather = 0x0002040810204081ull;
    return static_cast<unsigned>(((w & high) * gather) >> 56);
}

// Bit i set where lane i of lo (i < 8) or of hi (i - 8) is -1, the others 0.
PIXROWS_INLINE unsigned LaneBits(I16x8 lo, I16x8 hi)
{
    const I8x8 l = __builtin_convertvector(lo, I8x8), h = __builtin_convertvector(hi, I8x8);
    std::uint64_t a, b;
    std::memcpy(&a, &l, 8);
    std::memcpy(&b, &h, 8);
    return HighBits(a) | HighBits(b) << 8;
}

// Bit i set where byte i of the 16 at p is not zero.
PIXROWS_INLINE unsigned NonZeroBytes(const unsigned char* p)
{
    const U8x16 z = reinterpret_cast<U8x16>(Load(p) == Splat(0));
    std::uint64_t w[2];
    std::memcpy(w, &z, sizeof(w));
    return ~(HighBits(w[0]) | HighBits(w[1]) << 8) & 0xFFFFu;
}

// The largest of the n bytes at p (0 when n is 0).
PIXROWS_INLINE int LargestByte(const unsigned char* p, int n)
{
    U8x16 m = Splat(0);
    int i = 0;
    // Long strides: in an instrumented build each turn of a loop costs
    // about as much as its loads.
    for (; i + 256 <= n; i += 256)
    {
        const Row256 r = Copy<Row256>(p + i);
        m = Max(Max(m, Max(Max(r.w), Max(r.x))), Max(Max(r.y), Max(r.z)));
    }
    for (; i + 64 <= n; i += 64)
        m = Max(m, Max(Copy<Quad>(p + i)));
    for (; i + 16 <= n; i += 16)
        m = Max(m, Load(p + i));
    // The largest of the 16 lanes: halves folded onto each other.
    m = Max(m, __builtin_shufflevector(m, m, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7));
    m = Max(m, __builtin_shufflevector(m, m, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3));
    m = Max(m, __builtin_shufflevector(m, m, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1));
    m = Max(m, __builtin_shufflevector(m, m, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0));
    int largest = m[0];
    for (; i < n; ++i)
        largest = p[i] > largest ? p[i] : largest;
    return largest;
}

// dst = max(dst, src) byte by byte, for n bytes, a multiple of 64.
PIXROWS_INLINE void MaxBytes(unsigned char* dst, const unsigned char* src, int n)
{
    for (int i = 0; i < n; i += 64)
    {
        const Quad d = Copy<Quad>(dst + i), s = Copy<Quad>(src + i);
        const Quad m{Max(d.a, s.a), Max(d.b, s.b), Max(d.c, s.c), Max(d.d, s.d)};
        std::memcpy(dst + i, &m, sizeof(m));
    }
}

// The three-value sums of the 16 pixels (48 bytes) at p: pixels 0 to 7 in
// lo, 8 to 15 in hi.
PIXROWS_INLINE void PixelSums(const unsigned char* p, I16x8& lo, I16x8& hi)
{
    const U8x16 a = Load(p), b = Load(p + 16), c = Load(p + 32);
    const U8x32 ab = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                             20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    const U8x32 cc = __builtin_shufflevector(c, c, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4,
                                             5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // Byte k of the 48 is ab[k] below 32, cc[k - 32] from there.
    const U8x8 r0 = __builtin_shufflevector(ab, cc, 0, 3, 6, 9, 12, 15, 18, 21);
    const U8x8 g0 = __builtin_shufflevector(ab, cc, 1, 4, 7, 10, 13, 16, 19, 22);
    const U8x8 b0 = __builtin_shufflevector(ab, cc, 2, 5, 8, 11, 14, 17, 20, 23);
    const U8x8 r1 = __builtin_shufflevector(ab, cc, 24, 27, 30, 33, 36, 39, 42, 45);
    const U8x8 g1 = __builtin_shufflevector(ab, cc, 25, 28, 31, 34, 37, 40, 43, 46);
    const U8x8 b1 = __builtin_shufflevector(ab, cc, 26, 29, 32, 35, 38, 41, 44, 47);
    lo = __builtin_convertvector(r0, I16x8) + __builtin_convertvector(g0, I16x8) + __builtin_convertvector(b0, I16x8);
    hi = __builtin_convertvector(r1, I16x8) + __builtin_convertvector(g1, I16x8) + __builtin_convertvector(b1, I16x8);
}

// Whether any of the 48 bytes of t is above lim.
PIXROWS_INLINE bool Any48Above(const Trio& t, unsigned char lim)
{
    const U8x16 m = Max(Max(t.a, t.b), t.c);
#if defined(__SSE2__)
    // Above lim where the largest of it and lim + 1 is itself (lim < 255).
    const __m128i v = reinterpret_cast<__m128i>(m);
    return lim != 255
           && _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(lim + 1))), v)) != 0;
#else
    return Any(m > Splat(lim));
#endif
}

// A limit for a comparison with a sum of three bytes (0 to 765) or with a
// difference of two (-765 to 765), as a 16-bit lane: the same answer.
PIXROWS_INLINE std::int16_t SumLimit(int t) { return static_cast<std::int16_t>(t < -766 ? -766 : t > 765 ? 765 : t); }

// A pixel whose three values sum above t has one above t / 3: the byte
// limit below which no sum can pass t (-1: any byte may).
PIXROWS_INLINE int ByteLimit(int t) { return t < 0 ? -1 : t / 3 < 255 ? t / 3 : 255; }

#if defined(__SSE2__)
namespace sse2
{
// Lane i of the result: lanes i, i + 1 and i + 2 of a followed by b.
PIXROWS_INLINE __m128i Triples(__m128i a, __m128i b)
{
    const __m128i one = _mm_or_si128(_mm_srli_si128(a, 2), _mm_slli_si128(b, 14));
    const __m128i two = _mm_or_si128(_mm_srli_si128(a, 4), _mm_slli_si128(b, 12));
    return _mm_add_epi16(_mm_add_epi16(a, one), two);
}

// Bit i set where the three values from byte i of the 16-byte chunk f
// (then next, the chunk after it) sum above n and above the background's
// (b, then bNext) by more than d.
PIXROWS_INLINE unsigned ChunkLit(__m128i f, __m128i fNext, __m128i b, __m128i bNext, __m128i n, __m128i d)
{
    const __m128i z = _mm_setzero_si128();
    const __m128i f0 = _mm_unpacklo_epi8(f, z), f1 = _mm_unpackhi_epi8(f, z), f2 = _mm_unpacklo_epi8(fNext, z);
    const __m128i d0 = _mm_sub_epi16(f0, _mm_unpacklo_epi8(b, z));
    const __m128i d1 = _mm_sub_epi16(f1, _mm_unpackhi_epi8(b, z));
    const __m128i d2 = _mm_sub_epi16(f2, _mm_unpacklo_epi8(bNext, z));
    const __m128i lo = _mm_and_si128(_mm_cmpgt_epi16(Triples(f0, f1), n), _mm_cmpgt_epi16(Triples(d0, d1), d));
    const __m128i hi = _mm_and_si128(_mm_cmpgt_epi16(Triples(f1, f2), n), _mm_cmpgt_epi16(Triples(d1, d2), d));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi)));
}

// Byte i 0xFF where bit i of m is set, else 0.
PIXROWS_INLINE __m128i ByteMask(unsigned m)
{
    constexpr std::uint64_t each = 0x0101010101010101ull;
    const __m128i v = _mm_set_epi64x(static_cast<long long>(each * ((m >> 8) & 0xFF)),
                                     static_cast<long long>(each * (m & 0xFF)));
    const __m128i bit = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
    return _mm_cmpeq_epi8(_mm_and_si128(v, bit), bit);
}
}
#endif

// Bits 0, 3, 6 ... 45 of m, as bits 0 to 15.
PIXROWS_INLINE unsigned EveryThirdBit(std::uint64_t m)
{
    m &= 0x0000249249249249ull;
    m = (m ^ (m >> 2)) & 0x30C30C30C30C30C3ull;
    m = (m ^ (m >> 4)) & 0xF00F00F00F00F00Full;
    m = (m ^ (m >> 8)) & 0x00FF0000FF0000FFull;
    m = (m ^ (m >> 16)) & 0xFFFF00000000FFFFull;
    m = (m ^ (m >> 32)) & 0xFFFFull;
    return static_cast<unsigned>(m);
}

// Bits 0 to 15 of m, each as three bits: bit i as bits 3i, 3i + 1, 3i + 2.
PIXROWS_INLINE std::uint64_t Tripled(unsigned m)
{
    std::uint64_t x = m & 0xFFFFu;
    x = (x | x << 16) & 0x000000FF0000FFull;
    x = (x | x << 8) & 0x00F00F00F00F00Full;
    x = (x | x << 4) & 0x0C30C30C30C30C3ull;
    x = (x | x << 2) & 0x249249249249ull;
    return x | x << 1 | x << 2;
}

// Bit i set where pixel i of the 16 at frame is lit: its sum above newV and
// above the background's by more than bkUpV.
PIXROWS_INLINE unsigned LitPixels(const unsigned char* frame, const unsigned char* background, int newV, int bkUpV)
{
    const int lim = ByteLimit(newV);
    const Trio f = Copy<Trio>(frame);
    if (lim >= 255 || (lim >= 0 && !Any48Above(f, static_cast<unsigned char>(lim))))
        return 0;
#if defined(__SSE2__)
    // The sums at every byte, in 16-bit lanes, then those that start a pixel:
    // the values of a pixel are never gathered, which SSE2 has no shuffle for.
    using sse2::ChunkLit;
    const __m128i n = _mm_set1_epi16(SumLimit(newV)), d = _mm_set1_epi16(SumLimit(bkUpV)), z = _mm_setzero_si128();
    const Trio b = Copy<Trio>(background);
    const __m128i f0 = reinterpret_cast<__m128i>(f.a), f1 = reinterpret_cast<__m128i>(f.b);
    const __m128i f2 = reinterpret_cast<__m128i>(f.c), b0 = reinterpret_cast<__m128i>(b.a);
    const __m128i b1 = reinterpret_cast<__m128i>(b.b), b2 = reinterpret_cast<__m128i>(b.c);
    const std::uint64_t at = ChunkLit(f0, f1, b0, b1, n, d) | std::uint64_t{ChunkLit(f1, f2, b1, b2, n, d)} << 16
                             | std::uint64_t{ChunkLit(f2, z, b2, z, n, d)} << 32;
    return EveryThirdBit(at);
#else
    I16x8 f0, f1, b0, b1;
    PixelSums(frame, f0, f1);
    PixelSums(background, b0, b1);
    const I16x8 n = Splat16(SumLimit(newV)), d = Splat16(SumLimit(bkUpV));
    return LaneBits((f0 > n) & ((f0 - b0) > d), (f1 > n) & ((f1 - b1) > d));
#endif
}

// The 16 pixels (48 bytes) of a learning step: each value takes the larger
// of background and frame, and a pixel whose frame sum is above bright is
// raised to floor in every value.
PIXROWS_INLINE void MergePixels(unsigned char* background, const unsigned char* frame, int bright, unsigned char floor)
{
    U8x16 f0 = {}, f1 = {}, f2 = {};
    const int lim = ByteLimit(bright);
    const Trio f = Copy<Trio>(frame), b = Copy<Trio>(background);
    if (lim < 255 && (lim < 0 || Any48Above(f, static_cast<unsigned char>(lim))))
    {
#if defined(__SSE2__)
        // The bright pixels as bits (a difference from a black background
        // always passes -766), each bit then spread to its three bytes.
        using sse2::ChunkLit;
        const __m128i t = _mm_set1_epi16(SumLimit(bright)), any = _mm_set1_epi16(SumLimit(-766));
        const __m128i z = _mm_setzero_si128(), f0v = reinterpret_cast<__m128i>(f.a);
        const __m128i f1v = reinterpret_cast<__m128i>(f.b), f2v = reinterpret_cast<__m128i>(f.c);
        const std::uint64_t at = ChunkLit(f0v, f1v, z, z, t, any)
                                 | std::uint64_t{ChunkLit(f1v, f2v, z, z, t, any)} << 16
                                 | std::uint64_t{ChunkLit(f2v, z, z, z, t, any)} << 32;
        const std::uint64_t bytes = Tripled(EveryThirdBit(at));
        const U8x16 fl = Splat(floor);
        f0 = reinterpret_cast<U8x16>(sse2::ByteMask(static_cast<unsigned>(bytes & 0xFFFF))) & fl;
        f1 = reinterpret_cast<U8x16>(sse2::ByteMask(static_cast<unsigned>(bytes >> 16 & 0xFFFF))) & fl;
        f2 = reinterpret_cast<U8x16>(sse2::ByteMask(static_cast<unsigned>(bytes >> 32 & 0xFFFF))) & fl;
#else
        I16x8 s0, s1;
        PixelSums(frame, s0, s1);
        const I16x8 t = Splat16(SumLimit(bright));
        const I8x8 l0 = __builtin_convertvector(s0 > t, I8x8), l1 = __builtin_convertvector(s1 > t, I8x8);
        const U8x16 m = reinterpret_cast<U8x16>(
                            __builtin_shufflevector(l0, l1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15))
                        & Splat(floor);
        // Each pixel's floor (or 0) in its three values.
        f0 = __builtin_shufflevector(m, m, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
        f1 = __builtin_shufflevector(m, m, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
        f2 = __builtin_shufflevector(m, m, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
#endif
    }
    const Trio out{Max(Max(b.a, f.a), f0), Max(Max(b.b, f.b), f1), Max(Max(b.c, f.c), f2)};
    std::memcpy(background, &out, sizeof(out));
}
}
