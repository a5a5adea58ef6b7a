// Colour of a text pixel from two colour gradients and the glyph coverage.
#include "GradientTool.h"

#include <algorithm>
#include <cstdint>

namespace
{

struct Channel {
    int shift;
    int bits;
};

// Channel bit ranges of each pixel format; a count of 0 means none.
struct Layout {
    int count;
    Channel ch[4];
};

Layout layoutOf(int format)
{
    switch (format) {
    case 0:
        return {3, {{5, 3}, {2, 3}, {0, 2}}};
    case 1:
        return {3, {{11, 5}, {5, 6}, {0, 5}}};
    case 2:
    case 3:
    case 10:
        return {4, {{24, 8}, {16, 8}, {8, 8}, {0, 8}}};
    case 7:
        return {4, {{15, 1}, {10, 5}, {5, 5}, {0, 5}}};
    case 8:
    case 9:
    case 12:
        return {4, {{12, 4}, {8, 4}, {4, 4}, {0, 4}}};
    case 11:
        return {4, {{11, 5}, {6, 5}, {1, 5}, {0, 1}}};
    default:
        return {0, {}};
    }
}

// The magnitude of a value that may be INT64_MIN, without overflow.
uint64_t magnitude(long long v)
{
    return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

// ratio = a x b x 255 / (c x d), truncated toward zero. Each factor is a
// difference or size of ints (below 2^32 in magnitude), so each product's
// magnitude fits 64 unsigned bits. A zero-sized gradient (a denominator of
// 0) has no inside to blend across and gives ratio 0, the start colour.
int ratioOf(long long a, long long b, long long c, long long d)
{
    const uint64_t n = magnitude(a) * magnitude(b), m = magnitude(c) * magnitude(d);
    if (m == 0)
        return 0;
    const bool negative = ((a < 0) != (b < 0)) != ((c < 0) != (d < 0));
    uint32_t ratio;
    if (n < (1u << 23) && m < (1u << 31)) {
        // 32-bit division when it cannot overflow: the common, per-pixel case.
        ratio = static_cast<uint32_t>(n) * 255u / static_cast<uint32_t>(m);
    } else {
        // n x 255 / m = 255 q + r x 255 / m, with q and r n's quotient and
        // remainder. r x 256 / m comes bit by bit (as f, leaving r2), and
        // r x 255 / m is f, or f - 1 where r2 is below r. Only the low 8
        // bits of a ratio are used: the sum may wrap.
        const uint64_t q = n / m, r = n % m;
        uint64_t r2 = r;
        uint32_t f = 0;
        for (int i = 0; i < 8; ++i) {
            const bool carry = (r2 >> 63) != 0;
            r2 <<= 1;
            f <<= 1;
            if (carry || r2 >= m) {
                r2 -= m;
                f |= 1;
            }
        }
        ratio = static_cast<uint32_t>(q) * 255u + f - (r2 < r ? 1u : 0u);
    }
    return static_cast<int>(negative ? 0u - ratio : ratio);
}

} // namespace

int GradientTool::BlendChannel(int a, int b, int ratio)
{
    const int r = ratio & 0xFF;
    if (a < b)
        return a + (((a - b) * (r - 255)) >> 8);
    if (b < a)
        return b + ((r * (a - b)) >> 8);
    return a;
}

uint32_t GradientTool::BlendColor(uint32_t a, uint32_t b, int ratio, int format)
{
    if (format == 2 || format == 3 || format == 10) { // fast path: four 8-bit channels
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |=
                (static_cast<uint32_t>(BlendChannel(static_cast<int>(a >> shift & 0xFF),
                                                    static_cast<int>(b >> shift & 0xFF), ratio)) &
                 0xFF)
                << shift;
        return out;
    }
    const Layout l = layoutOf(format);
    uint32_t out = 0;
    for (int i = 0; i < l.count; ++i) {
        const uint32_t mask = (1u << l.ch[i].bits) - 1;
        const int ca = static_cast<int>((a >> l.ch[i].shift) & mask);
        const int cb = static_cast<int>((b >> l.ch[i].shift) & mask);
        out |= (static_cast<uint32_t>(BlendChannel(ca, cb, ratio)) & mask) << l.ch[i].shift;
    }
    return out;
}

// Where a point lies on the gradients: at the start colour, at the end
// colour, or between them at a ratio (one division, shared by both pairs).
GradientTool::Position GradientTool::Locate(int x, int y) const
{
    const Rect& r = m_rect;
    const Box& b = m_inner;
    // Ends and differences in 64 bits: any int rectangle and point.
    const long long right = (long long)r.x + r.w, bottom = (long long)r.y + r.h;
    switch (m_kind) {
    case HORIZONTAL:
        if (x <= r.x)
            return {AT_START, 0};
        if (x >= right)
            return {AT_END, 0};
        return {BETWEEN, ratioOf(x - r.x, 1, r.w, 1)}; // r.x < x < r.x + r.w: an int apart
    case VERTICAL:
        if (y <= r.y)
            return {AT_START, 0};
        if (y >= bottom)
            return {AT_END, 0};
        return {BETWEEN, ratioOf(y - r.y, 1, r.h, 1)};
    case DIAGONAL_DOWN:
        if (x <= std::min(r.x, b.x1) || y <= std::min(r.y, b.y1))
            return {AT_START, 0};
        if (x < std::max(right, (long long)b.x2) && y < std::max(bottom, (long long)b.y2))
            return {BETWEEN, ratioOf((long long)x - b.x1, (long long)y - b.y1,
                                     (long long)b.x2 - b.x1, (long long)b.y2 - b.y1)};
        return {AT_END, 0};
    case DIAGONAL_UP:
        if (x <= std::min(r.x, b.x1) || y >= std::max((long long)b.y1, bottom))
            return {AT_START, 0};
        if (x >= std::max((long long)b.x2, right) || y <= std::min(r.y, b.y2))
            return {AT_END, 0};
        return {BETWEEN, ratioOf((long long)x - b.x1, (long long)y - b.y2, (long long)b.x2 - b.x1,
                                 (long long)b.y1 - b.y2)};
    default:
        return {NONE, 0};
    }
}

uint32_t GradientTool::ColorAt(const uint32_t pair[2], Position p) const
{
    switch (p.where) {
    case AT_START:
        return pair[0];
    case AT_END:
        return pair[1];
    case BETWEEN:
        return BlendColor(pair[1], pair[0], p.ratio, m_format);
    default:
        return 0;
    }
}

uint32_t GradientTool::GetGradientColorA(int x, int y)
{
    return ColorAt(m_colourA, Locate(x, y));
}

uint32_t GradientTool::GetGradientColorB(int x, int y)
{
    return ColorAt(m_colourB, Locate(x, y));
}

uint32_t GradientTool::GetBlendColor(int x, int y, unsigned char alpha)
{
    const Rect& r = m_rect;
    const Box& b = m_inner;
    const long long right = (long long)r.x + r.w, bottom = (long long)r.y + r.h;
    bool atStart = false, atEnd = false;
    switch (m_kind) {
    case HORIZONTAL:
        atStart = x <= r.x;
        atEnd = x >= right;
        break;
    case VERTICAL:
        atStart = y <= r.y;
        atEnd = y >= bottom;
        break;
    case DIAGONAL_DOWN:
        atStart = x <= std::min(r.x, b.x1) || y <= std::min(r.y, b.y1);
        atEnd = x >= std::max((long long)b.x2, right) || y >= std::max((long long)b.y2, bottom);
        break;
    case DIAGONAL_UP:
        atStart = x <= std::min(r.x, b.x1) || y <= std::min(r.y, b.y2);
        atEnd = x >= std::max((long long)b.x2, right) || y >= std::max((long long)b.y1, bottom);
        break;
    default:
        return 0;
    }
    if (atStart)
        return m_colourB[0];
    if (atEnd)
        return m_colourB[1];
    const Position p = Locate(x, y);
    return BlendColor(ColorAt(m_colourA, p), ColorAt(m_colourB, p), alpha, m_format);
}
