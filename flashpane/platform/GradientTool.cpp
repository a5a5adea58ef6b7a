// Colour of a text pixel from two colour gradients and the glyph coverage.
#include "GradientTool.h"

#include <algorithm>
#include <climits>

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

// ratio = num x 255 / den, truncated toward zero. A zero-sized gradient
// (den 0) has no inside to blend across and gives ratio 0, the start colour.
int ratioOf(long long num, long long den)
{
    if (den == 0)
        return 0;
    // 32-bit division when it cannot overflow: the common, per-pixel case.
    if (num > -(1 << 23) && num < (1 << 23) && den > -(1LL << 31) && den < (1LL << 31))
        return static_cast<int>(num) * 255 / static_cast<int>(den);
    // Only the low 8 bits are used; keep the product within 64 bits.
    if (num > LLONG_MAX / 255 || num < LLONG_MIN / 255)
        return static_cast<int>(num / den * 255);
    return static_cast<int>(num * 255 / den);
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
    switch (m_kind) {
    case HORIZONTAL:
        if (x <= r.x)
            return {AT_START, 0};
        if (x >= r.x + r.w)
            return {AT_END, 0};
        return {BETWEEN, ratioOf(x - r.x, r.w)};
    case VERTICAL:
        if (y <= r.y)
            return {AT_START, 0};
        if (y >= r.y + r.h)
            return {AT_END, 0};
        return {BETWEEN, ratioOf(y - r.y, r.h)};
    case DIAGONAL_DOWN:
        if (x <= std::min(r.x, b.x1) || y <= std::min(r.y, b.y1))
            return {AT_START, 0};
        if (x < std::max(r.x + r.w, b.x2) && y < std::max(r.y + r.h, b.y2))
            return {BETWEEN, ratioOf(static_cast<long long>(x - b.x1) * (y - b.y1),
                                     static_cast<long long>(b.x2 - b.x1) * (b.y2 - b.y1))};
        return {AT_END, 0};
    case DIAGONAL_UP:
        if (x <= std::min(r.x, b.x1) || y >= std::max(b.y1, r.y + r.h))
            return {AT_START, 0};
        if (x >= std::max(b.x2, r.x + r.w) || y <= std::min(r.y, b.y2))
            return {AT_END, 0};
        return {BETWEEN, ratioOf(static_cast<long long>(x - b.x1) * (y - b.y2),
                                 static_cast<long long>(b.x2 - b.x1) * (b.y1 - b.y2))};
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
    bool atStart = false, atEnd = false;
    switch (m_kind) {
    case HORIZONTAL:
        atStart = x <= r.x;
        atEnd = x >= r.x + r.w;
        break;
    case VERTICAL:
        atStart = y <= r.y;
        atEnd = y >= r.y + r.h;
        break;
    case DIAGONAL_DOWN:
        atStart = x <= std::min(r.x, b.x1) || y <= std::min(r.y, b.y1);
        atEnd = x >= std::max(b.x2, r.x + r.w) || y >= std::max(b.y2, r.y + r.h);
        break;
    case DIAGONAL_UP:
        atStart = x <= std::min(r.x, b.x1) || y <= std::min(r.y, b.y2);
        atEnd = x >= std::max(b.x2, r.x + r.w) || y >= std::max(b.y1, r.y + r.h);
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
