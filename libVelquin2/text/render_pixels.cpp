// Pixel work of the glyph drawers: coverage blends per surface format, the
// unrotated fast paths (row pointer, no per-pixel clip test) and the rotated path.
#include "render_pixels.h"

#include <limits.h>
#include <math.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "GradientTool.h"
#include "fixedpoint.h"

namespace glyphdraw
{
namespace
{

// Style bits the pixels depend on.
const int kStyleAlphaCoverage = 0x200000;
const int kStyleMergeTint = 0x800000;
const int kStyleInkAdvance = 0x10000000;

// Channel {shift, bits} lists, most significant first.
struct Channels {
    int n;
    int shift[4];
    int bits[4];
};
const Channels kRgb332 = {3, {5, 2, 0, 0}, {3, 3, 2, 0}};
const Channels kFour2 = {4, {6, 4, 2, 0}, {2, 2, 2, 2}};
const Channels kRgb565 = {3, {11, 5, 0, 0}, {5, 6, 5, 0}};
const Channels kArgb4444 = {4, {12, 8, 4, 0}, {4, 4, 4, 4}};
const Channels kBytes4 = {4, {24, 16, 8, 0}, {8, 8, 8, 8}};

const Channels* ChannelsOf(int format)
{
    switch (format) {
    case 0:
        return &kRgb332;
    case 6:
        return &kFour2;
    case 1:
        return &kRgb565;
    case 8:
        return &kArgb4444;
    case 2:
    case 3:
        return &kBytes4;
    default:
        return nullptr;
    }
}

template <int (*Blend)(int, int, int)>
uint32_t BlendChannels(const Channels& ch, uint32_t f, uint32_t b, int a)
{
    uint32_t out = 0;
    for (int i = 0; i < ch.n; ++i) {
        uint32_t mask = (1u << ch.bits[i]) - 1;
        int fc = (int)((f >> ch.shift[i]) & mask);
        int bc = (int)((b >> ch.shift[i]) & mask);
        out |= ((uint32_t)Blend(fc, bc, a) & mask) << ch.shift[i];
    }
    return out;
}

struct Rect {
    int x, y, w, h;
};

// a cut to the rectangle whose far edges (exclusive) are r and b, in 64
// bits: edges anywhere in the int range.
Rect CutToEnds(const Rect& a, long long l, long long t, long long r, long long b)
{
    const long long x0 = std::max((long long)a.x, l);
    const long long y0 = std::max((long long)a.y, t);
    const long long x1 = std::min((long long)a.x + a.w, r);
    const long long y1 = std::min((long long)a.y + a.h, b);
    if (x1 <= x0 || y1 <= y0)
        return Rect{0, 0, 0, 0};
    return Rect{(int)x0, (int)y0, (int)(x1 - x0), (int)(y1 - y0)};
}

Rect Cut(Rect a, Rect b)
{
    return CutToEnds(a, b.x, b.y, (long long)b.x + b.w, (long long)b.y + b.h);
}

// The clip box cut to the surface: where any write may go.
Rect Writable(const Target& t, const Box& clip)
{
    const long long w = (long long)clip.right - clip.left + 1,
                    h = (long long)clip.bottom - clip.top + 1;
    if (w <= 0 || h <= 0)
        return Rect{0, 0, 0, 0};
    Rect box{clip.left, clip.top, (int)(w > 0x7FFFFFFF ? 0x7FFFFFFF : w),
             (int)(h > 0x7FFFFFFF ? 0x7FFFFFFF : h)};
    // A row holds no more pixels than its pitch has room for, whatever width
    // the descriptor claims (a surface described in a wider format than its own).
    const int bpp = BytesPerPixel(t.format);
    int width = t.width;
    if (bpp > 0 && t.pitch / bpp < width)
        width = t.pitch / bpp;
    return Cut(box, Rect{0, 0, width, t.height});
}

uint32_t ReadPixel(const Target& t, int x, int y)
{
    const uint8_t* p = t.address + (ptrdiff_t)y * t.pitch;
    switch (BytesPerPixel(t.format)) {
    case 1:
        return p[x];
    case 2:
        return ((const uint16_t*)p)[x];
    default:
        return ((const uint32_t*)p)[x];
    }
}

void WritePixel(const Target& t, int x, int y, uint32_t v)
{
    uint8_t* p = t.address + (ptrdiff_t)y * t.pitch;
    switch (BytesPerPixel(t.format)) {
    case 1:
        p[x] = (uint8_t)v;
        break;
    case 2:
        ((uint16_t*)p)[x] = (uint16_t)v;
        break;
    default:
        ((uint32_t*)p)[x] = v;
        break;
    }
}

// Coverage of bitmap pixel (row, col); 0 outside the bitmap.
inline int CoverageAt(const Glyph& g, int r, int c)
{
    if (r < 0 || c < 0 || r >= g.rows || c >= g.width)
        return 0;
    if (g.mono)
        return (g.buffer[r * g.pitch + (c >> 3)] >> (7 - (c & 7))) & 1 ? 255 : 0;
    return g.buffer[r * g.pitch + c];
}

// Outline strength: own coverage, half of each side neighbour, a quarter of
// each diagonal one.
inline int OutlineSum(const Glyph& g, int r, int c)
{
    int sum = CoverageAt(g, r, c);
    sum += CoverageAt(g, r - 1, c) / 2 + CoverageAt(g, r + 1, c) / 2 + CoverageAt(g, r, c - 1) / 2 +
           CoverageAt(g, r, c + 1) / 2;
    sum += CoverageAt(g, r - 1, c - 1) / 4 + CoverageAt(g, r - 1, c + 1) / 4 +
           CoverageAt(g, r + 1, c - 1) / 4 + CoverageAt(g, r + 1, c + 1) / 4;
    return sum;
}

bool DrawerTakes(Drawer d, int format)
{
    switch (d) {
    case DRAW_NORMAL:
    case DRAW_MONO:
    case DRAW_OUTLINE:
        return ChannelsOf(format) != nullptr;
    case DRAW_BGBLEND:
    case DRAW_GRADIENT:
        return format >= 0 && format <= 3;
    }
    return false;
}

// One drawer's pixel rule: whether bitmap pixel (r, c) is written, and with what.
struct Shader {
    const Glyph& g;
    const Paint& p;
    int format;
    uint32_t plain; // the normal drawer's value at full coverage, ready for reuse

    // Strength of (r, c) for the pixel test; -1 when it fails.
    int Strength(int r, int c) const
    {
        if (p.drawer == DRAW_OUTLINE)
            return OutlineSum(g, r, c) > 63 ? 255 : -1;
        int cov = CoverageAt(g, r, c);
        switch (p.drawer) {
        case DRAW_NORMAL:
        case DRAW_MONO:
            return cov != 0 ? cov : -1;
        default:
            return cov >= 32 ? cov : -1;
        }
    }

    uint32_t Value(uint32_t old, int cov, int r, int c) const
    {
        switch (p.drawer) {
        case DRAW_MONO:
        case DRAW_OUTLINE:
            return p.colour;
        case DRAW_BGBLEND:
            return BlendBackground(format, p.colour, old, cov);
        case DRAW_GRADIENT:
            return p.tool ? p.tool->GetBlendColor(r, c, (unsigned char)cov) : old;
        case DRAW_NORMAL:
            break;
        }
        if ((p.style & kStyleAlphaCoverage) && (format == 2 || format == 3))
            return AlphaCoverage(format, p.colour, cov);
        if (format == 8 && (p.style & kStyleInkAdvance))
            return MergeArgb4444(old, p.colour, p.colour2, cov >> 4,
                                 (p.style & kStyleMergeTint) != 0);
        if (cov == 255)
            return plain;
        return BlendTowards(format, p.colour, p.colour2, cov);
    }
};

template <typename T>
void Unrotated(const Target& t, const Rect& vis, int gx, int gy, const Shader& s)
{
    for (int y = vis.y; y < vis.y + vis.h; ++y) {
        T* row = (T*)(t.address + (ptrdiff_t)y * t.pitch);
        int r = y - gy;
        for (int x = vis.x; x < vis.x + vis.w; ++x) {
            int c = x - gx;
            int cov = s.Strength(r, c);
            if (cov >= 0)
                row[x] = (T)s.Value(row[x], cov, r, c);
        }
    }
}

// The normal drawer's pixel for every coverage of one colour pair. Text is
// drawn in few colours, so the table of the last pair is kept per thread.
const uint32_t* TowardsTable(int format, uint32_t colour, uint32_t colour2)
{
    struct Table {
        bool valid;
        int format;
        uint32_t colour, colour2;
        uint32_t value[256];
    };
    static thread_local Table t = {false, 0, 0, 0, {0}};
    if (!t.valid || t.format != format || t.colour != colour || t.colour2 != colour2) {
        t.value[0] = 0;
        for (int a = 1; a < 256; ++a)
            t.value[a] = BlendTowards(format, colour, colour2, a);
        t.valid = true;
        t.format = format;
        t.colour = colour;
        t.colour2 = colour2;
    }
    return t.value;
}

// Fast path of the common case: normal drawer, antialiased, no merge rule.
template <typename T>
void UnrotatedNormal(const Target& t, const Rect& vis, int gx, int gy, const Glyph& g,
                     const Paint& p)
{
    const uint32_t* lut = TowardsTable(t.format, p.colour, p.colour2);
    const T full = (T)lut[255];
    for (int y = vis.y; y < vis.y + vis.h; ++y) {
        T* row = (T*)(t.address + (ptrdiff_t)y * t.pitch) + vis.x;
        const uint8_t* src = g.buffer + (ptrdiff_t)(y - gy) * g.pitch + (vis.x - gx);
        int i = 0;
        // Glyph bitmaps are mostly empty, and stems fully covered: four
        // pixels of either kind are passed or written at once.
        for (; i + 4 <= vis.w; i += 4) {
            uint32_t four;
            memcpy(&four, src + i, 4);
            if (four == 0)
                continue;
            if (four == 0xFFFFFFFFu) {
                row[i] = row[i + 1] = row[i + 2] = row[i + 3] = full;
                continue;
            }
            for (int j = i; j < i + 4; ++j)
                if (const uint8_t a = src[j])
                    row[j] = (T)lut[a];
        }
        for (; i < vis.w; ++i)
            if (const uint8_t a = src[i])
                row[i] = (T)lut[a];
    }
}

// The background blend of one colour, by coverage: the colour's share of
// every channel, (a + 1) x f >> 8, and the weight that keeps the pixel's
// share, 255 - a. Below coverage 32 the share is 0 and the weight 256,
// which leaves the pixel as it is; at 255 the share is the colour and the
// weight 0. Per channel the two shares add up to at most 255: no carries.
struct BlendTable {
    uint64_t key; // 1 << 32 | the colour; 0 before the first
    uint32_t share[256];
    uint16_t weight[256];
    uint64_t weight4[256]; // the weight in four 16-bit lanes
};

// The table of the last colour, kept per thread: text is drawn in few colours.
// Not inlined, so that the pixel loops hold the table's address instead of
// asking for the thread's copy again and again.
__attribute__((noinline)) const BlendTable& BlendTableOf(uint32_t colour)
{
    static thread_local BlendTable t = {0, {0}, {0}, {0}};
    const uint64_t key = (1ull << 32) | colour;
    if (t.key != key) {
        for (int a = 0; a < 256; ++a) {
            t.share[a] = a < 32 ? 0 : BlendChannels<BackgroundBlend>(kBytes4, colour, 0, a);
            t.weight[a] = (uint16_t)(a < 32 ? 256 : 255 - a);
            t.weight4[a] = t.weight[a] * 0x0001000100010001ull;
        }
        t.key = key;
    }
    return t;
}

// The pixel's share of a 32-bit pixel: its four bytes spread into 16-bit
// lanes of one 64-bit word, scaled by the weight (at most 256 x 255, so no
// lane carries into the next) and gathered back.
inline uint32_t Kept32(uint32_t b, uint32_t weight)
{
    uint64_t lanes = (b & 0x00FF00FFu) | ((uint64_t)(b & 0xFF00FF00u) << 24);
    lanes = (lanes * weight >> 8) & 0x00FF00FF00FF00FFull;
    return (uint32_t)(lanes | (lanes >> 24));
}

// Four 32-bit pixels blended by their four coverages.
inline void Blend4(uint32_t* px, const uint8_t* cov, const BlendTable& table)
{
#if defined(__SSE2__)
    // Sixteen bytes widened to 16-bit lanes, two pixels a register; each
    // lane's product (at most 256 x 255) is exact in the low 16 bits.
    const __m128i zero = _mm_setzero_si128();
    const __m128i b = _mm_loadu_si128((const __m128i*)px);
    const __m128i w01 = _mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i*)&table.weight4[cov[0]]),
                                           _mm_loadl_epi64((const __m128i*)&table.weight4[cov[1]]));
    const __m128i w23 = _mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i*)&table.weight4[cov[2]]),
                                           _mm_loadl_epi64((const __m128i*)&table.weight4[cov[3]]));
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), w01), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), w23), 8);
    const __m128i share = _mm_setr_epi32((int)table.share[cov[0]], (int)table.share[cov[1]],
                                         (int)table.share[cov[2]], (int)table.share[cov[3]]);
    _mm_storeu_si128((__m128i*)px, _mm_add_epi8(_mm_packus_epi16(lo, hi), share));
#else
    for (int j = 0; j < 4; ++j)
        px[j] = table.share[cov[j]] + Kept32(px[j], table.weight[cov[j]]);
#endif
}

// Unrotated background blend, antialiased, 32-bit: by table, one multiply
// a pixel (four pixels at once where the target has vector instructions).
void UnrotatedBlend32(const Target& t, const Rect& vis, int gx, int gy, const Glyph& g,
                      uint32_t colour)
{
    const BlendTable& table = BlendTableOf(colour);
    const uint32_t* share = table.share;
    const uint16_t* weight = table.weight;
    for (int y = vis.y; y < vis.y + vis.h; ++y) {
        uint32_t* row = (uint32_t*)(t.address + (ptrdiff_t)y * t.pitch) + vis.x;
        const uint8_t* src = g.buffer + (ptrdiff_t)(y - gy) * g.pitch + (vis.x - gx);
        int i = 0;
        // Four empty pixels are passed, four fully covered ones written, at once.
        for (; i + 4 <= vis.w; i += 4) {
            uint32_t four;
            memcpy(&four, src + i, 4);
            if (four == 0)
                continue;
            if (four == 0xFFFFFFFFu) {
                row[i] = row[i + 1] = row[i + 2] = row[i + 3] = colour;
                continue;
            }
            Blend4(row + i, src + i, table);
        }
        for (; i < vis.w; ++i) {
            const uint8_t a = src[i];
            row[i] = share[a] + Kept32(row[i], weight[a]);
        }
    }
}

// Rotated path: every visible pixel of the unrotated glyph is mapped and
// written when it lands inside the limits (already cut to the writable box).
void Rotated(const Target& t, const Rect& vis, int gx, int gy, const Shader& s, const Rect& limits,
             const Rotation& rot, int cx, int cy)
{
    const double pi = 3.14159265358979323846;
    // An angle of many turns is first brought within one turn, so that its
    // 16.16 radians fit an int; angles within the range keep their exact value.
    double degrees = rot.angle;
    if (fabs(-degrees * pi / 180.0 * 65536.0) >= 2147483647.0)
        degrees = fmod(degrees, 360.0);
    const int angle = (int)((float)(-degrees * pi / 180.0) * 65536.0);
    const int c = fixedpoint::fixcos16(angle);
    const int sn = fixedpoint::fixsin16(angle);
    // A vertical scale beyond +-32767 is no scale a text can use: held there.
    float yScale = rot.yScale;
    if (yScale > 32767.0f)
        yScale = 32767.0f;
    if (yScale < -32767.0f)
        yScale = -32767.0f;
    const int64_t k = (int64_t)(yScale * 65536.0f);
    for (int y = vis.y; y < vis.y + vis.h; ++y) {
        for (int x = vis.x; x < vis.x + vis.w; ++x) {
            int r = y - gy;
            int col = x - gx;
            int cov = s.Strength(r, col);
            if (cov < 0)
                continue;
            // 32-bit wrap-around for X and 64-bit products for Y, as on the
            // target; unsigned so that far centres wrap instead of overflowing.
            const int32_t px =
                (int32_t)((uint32_t)c * ((uint32_t)x - (uint32_t)cx) +
                          (uint32_t)sn * ((uint32_t)y - (uint32_t)cy) + ((uint32_t)cx << 16));
            const uint64_t dy = (uint64_t)((int64_t)y - cy), dx = (uint64_t)((int64_t)cx - x);
            const int64_t py = ((int64_t)((uint64_t)k * dy * (uint64_t)(int64_t)c) >> 16) +
                               ((int64_t)((uint64_t)k * dx * (uint64_t)(int64_t)sn) >> 16) +
                               (int64_t)cy * 65536;
            double X = trunc(px / 65536.0);
            double Y = trunc((double)py / 65536.0);
            if (X < limits.x || X >= limits.x + limits.w || Y < limits.y ||
                Y >= limits.y + limits.h)
                continue;
            int ix = (int)X;
            int iy = (int)Y;
            WritePixel(t, ix, iy, s.Value(ReadPixel(t, ix, iy), cov, r, col));
        }
    }
}

// The limit rectangle of the rotated paths: defaults from the clip box, and
// never beyond the clip box or the surface.
Rect Limits(const Rotation& rot, const Box& clip, const Rect& writable)
{
    long long minX = rot.minX != -1 ? rot.minX : clip.left;
    long long maxX = rot.maxX != -1 ? rot.maxX : clip.right;
    long long minY = rot.minY != -1 ? rot.minY : clip.top;
    long long maxY = rot.maxY != -1 ? rot.maxY : clip.bottom;
    // Only the writable part matters, which keeps the sizes within an int.
    minX = minX > writable.x ? minX : writable.x;
    minY = minY > writable.y ? minY : writable.y;
    maxX = maxX < (long long)writable.x + writable.w - 1 ? maxX
                                                         : (long long)writable.x + writable.w - 1;
    maxY = maxY < (long long)writable.y + writable.h - 1 ? maxY
                                                         : (long long)writable.y + writable.h - 1;
    if (maxX < minX || maxY < minY)
        return Rect{0, 0, 0, 0};
    return Rect{(int)minX, (int)minY, (int)(maxX - minX + 1), (int)(maxY - minY + 1)};
}

// The unrotated paths' visible rectangle cut to {minX, minY, maxX - minX,
// maxY - minY} when all four limits are given; as it is otherwise. The ends
// are compared in 64 bits: limits spanning the whole int range cut nothing.
Rect UnrotatedCut(const Rect& vis, const Rotation& rot)
{
    if (rot.minX == -1 || rot.maxX == -1 || rot.minY == -1 || rot.maxY == -1)
        return vis;
    return CutToEnds(vis, rot.minX, rot.minY, rot.maxX, rot.maxY);
}

} // namespace

int BytesPerPixel(int format)
{
    switch (format) {
    case 0:
    case 6:
        return 1;
    case 1:
    case 8:
        return 2;
    case 2:
    case 3:
        return 4;
    default:
        return 0;
    }
}

uint32_t BlendTowards(int format, uint32_t colour, uint32_t colour2, int coverage)
{
    const Channels* ch = ChannelsOf(format);
    if (!ch)
        return 0;
    uint32_t v = BlendChannels<TowardsBlend>(*ch, colour, colour2, coverage);
    return format == 3 ? MoveFormat3(v) : v;
}

uint32_t BlendBackground(int format, uint32_t colour, uint32_t pixel, int coverage)
{
    if (format < 0 || format > 3)
        return pixel;
    return BlendChannels<BackgroundBlend>(*ChannelsOf(format), colour, pixel, coverage);
}

uint32_t AlphaCoverage(int format, uint32_t colour, int coverage)
{
    if (format == 2) {
        uint32_t alpha = ((uint32_t)coverage * (colour >> 24)) >> 8;
        return (colour & 0x00FFFFFFu) | (alpha << 24);
    }
    if (format == 3) {
        uint32_t alpha = ((uint32_t)coverage * (colour & 0xFF)) >> 8;
        return MoveFormat3((colour & 0xFFFFFF00u) | alpha);
    }
    return colour;
}

uint32_t MergeArgb4444(uint32_t pixel, uint32_t colour, uint32_t colour2, int a, bool tint)
{
    uint32_t p = pixel == 0x2379 ? colour2 : pixel;
    int pa = (int)((p >> 12) & 0xF);
    int ca = (int)((colour >> 12) & 0xF);
    int alpha = pa > a ? pa : a;
    if (alpha > ca)
        alpha = ca;
    uint32_t rgb;
    if (pa == 0) {
        rgb = colour & 0xFFF;
    } else {
        rgb = 0;
        for (int sh = 0; sh < 12; sh += 4) {
            int pc = (int)((p >> sh) & 0xF);
            int cc = (int)((colour >> sh) & 0xF);
            rgb |= (uint32_t)((((16 - a) * pc) >> 4) + ((a * cc) >> 4)) << sh;
        }
    }
    uint32_t merged = ((uint32_t)alpha << 12) | rgb;
    if (tint) {
        int plainAlpha = a < ca ? a : ca;
        if (merged != (((uint32_t)plainAlpha << 12) | (colour & 0xFFF)))
            return ((uint32_t)a << 12) | 0x610;
    }
    return merged;
}

void DrawGlyph(const Target& t, const Glyph& g, int x, int y, const Box& clip, const Rotation& rot,
               const Paint& p)
{
    if (!t.address || !g.buffer || g.rows <= 0 || g.width <= 0 || !DrawerTakes(p.drawer, t.format))
        return;
    if (p.drawer == DRAW_GRADIENT && !p.tool)
        return;
    // A bitmap whose rows are shorter than its width cannot be read safely.
    if ((g.mono ? (long long)g.pitch * 8 : (long long)g.pitch) < g.width)
        return;
    // An outline one pixel around a glyph at the very start of the int range
    // (or of a size at its end) lies beyond it, where no surface is.
    if (p.drawer == DRAW_OUTLINE &&
        (x == INT_MIN || y == INT_MIN || g.width > INT_MAX - 2 || g.rows > INT_MAX - 2))
        return;
    Rect writable = Writable(t, clip);
    Rect glyphRect{x, y, g.width, g.rows};
    if (p.drawer == DRAW_OUTLINE)
        glyphRect = Rect{x - 1, y - 1, g.width + 2, g.rows + 2};
    Rect vis = Cut(glyphRect, writable);
    // A rotation by no number of degrees draws nothing.
    if (std::isnan(rot.angle) || std::isinf(rot.angle) || std::isnan(rot.yScale))
        return;
    bool rotated = rot.angle != 0.0f;
    if (!rotated)
        vis = UnrotatedCut(vis, rot);
    if (vis.w <= 0 || vis.h <= 0)
        return;
    bool plainNormal = p.drawer == DRAW_NORMAL && !g.mono &&
                       !((p.style & kStyleAlphaCoverage) && (t.format == 2 || t.format == 3)) &&
                       !(t.format == 8 && (p.style & kStyleInkAdvance));
    if (!rotated && plainNormal) {
        switch (BytesPerPixel(t.format)) {
        case 1:
            UnrotatedNormal<uint8_t>(t, vis, x, y, g, p);
            break;
        case 2:
            UnrotatedNormal<uint16_t>(t, vis, x, y, g, p);
            break;
        default:
            UnrotatedNormal<uint32_t>(t, vis, x, y, g, p);
            break;
        }
        return;
    }
    if (!rotated && p.drawer == DRAW_BGBLEND && !g.mono && BytesPerPixel(t.format) == 4) {
        UnrotatedBlend32(t, vis, x, y, g, p.colour);
        return;
    }
    Shader s{g, p, t.format, BlendTowards(t.format, p.colour, p.colour2, 255)};
    if (rotated) {
        int cx = rot.centreX, cy = rot.centreY;
        if (p.drawer == DRAW_BGBLEND) {
            if (cx == -1)
                cx = p.penX;
            if (cy == -1)
                cy = p.penY;
        } else {
            // The middle of any two ints is an int; their sum may not be.
            if (cx == -1)
                cx = (int)(((long long)clip.left + clip.right) >> 1);
            if (cy == -1)
                cy = (int)(((long long)clip.top + clip.bottom) >> 1);
        }
        Rotated(t, vis, x, y, s, Limits(rot, clip, writable), rot, cx, cy);
        return;
    }
    switch (BytesPerPixel(t.format)) {
    case 1:
        Unrotated<uint8_t>(t, vis, x, y, s);
        break;
    case 2:
        Unrotated<uint16_t>(t, vis, x, y, s);
        break;
    default:
        Unrotated<uint32_t>(t, vis, x, y, s);
        break;
    }
}

void DrawGlyphQuarterTurn(const Target& t, const Glyph& g, int penX, int penY, int ascentLessTop,
                          const Box& clip, const Rotation& rot, uint32_t colour)
{
    if (!t.address || !g.buffer || !DrawerTakes(DRAW_BGBLEND, t.format) ||
        (g.mono ? (long long)g.pitch * 8 : (long long)g.pitch) < g.width)
        return;
    Rect limits = Limits(rot, clip, Writable(t, clip));
    for (int r = 0; r < g.rows; ++r) {
        long long X = (long long)penX + ascentLessTop + r;
        if (X < limits.x || X >= limits.x + limits.w)
            continue;
        for (int c = 0; c < g.width; ++c) {
            int cov = CoverageAt(g, r, c);
            long long Y = (long long)penY - c;
            if (cov < 32 || Y < limits.y || Y >= limits.y + limits.h)
                continue;
            uint32_t old = ReadPixel(t, (int)X, (int)Y);
            WritePixel(t, (int)X, (int)Y, BlendBackground(t.format, colour, old, cov));
        }
    }
}

void PutGlyph2bit(uint8_t* buffer, int bufferHeight, int bufferWidth, const Glyph& g, int x, int y,
                  int colour, int colour2)
{
    if (!buffer || !g.buffer || bufferWidth <= 0 || bufferHeight <= 0 || g.mono ||
        g.pitch < g.width)
        return;
    for (int r = 0; r < g.rows; ++r) {
        long long py = (long long)y + r;
        if (py < 0 || py >= bufferHeight)
            continue;
        for (int c = 0; c < g.width; ++c) {
            long long px = (long long)x + c;
            if (px < 0 || px >= bufferWidth)
                continue;
            int cov = CoverageAt(g, r, c);
            int bits;
            if (cov >= 128)
                bits = colour & 3;
            else if (cov >= 64)
                bits = colour2 & 3;
            else
                continue;
            long long idx = px + (long long)bufferWidth * py;
            int shift = 6 - 2 * (int)(idx & 3);
            uint8_t& byte = buffer[idx >> 2];
            byte = (uint8_t)((byte & ~(3 << shift)) | (bits << shift));
        }
    }
}

bool BorderEffect(const uint8_t* bitmap, int width, int rows, int pitch, int borderWidth,
                  uint32_t colour, uint32_t /*borderColour*/, uint32_t** image, int* imageWidth,
                  int* imageHeight)
{
    *image = nullptr;
    *imageWidth = 0;
    *imageHeight = 0;
    if (!(borderWidth > 0 && borderWidth < 3) || !bitmap || width <= 0 || rows <= 0 ||
        pitch < width)
        return false;
    uint32_t* out = (uint32_t*)malloc((size_t)width * rows * sizeof(uint32_t));
    if (!out)
        return false;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < width; ++c) {
            int cov = bitmap[r * pitch + c];
            int alpha = 2 * cov + cov / 32;
            if (alpha > 255)
                alpha = 255;
            out[r * width + c] = (colour & 0x00FFFFFFu) | ((uint32_t)alpha << 24);
        }
    }
    *image = out;
    *imageWidth = width;
    *imageHeight = rows;
    return true;
}

uint32_t Widen4444(uint32_t colour)
{
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t n = (colour >> (4 * i)) & 0xF;
        out |= ((n << 4) | n) << (8 * i);
    }
    return out;
}

void DrawBorderImage(const Target& t, const uint32_t* image, int w, int h, int x, int y,
                     const Box& clip, const Rotation& rot, uint32_t colour, uint32_t colour2,
                     int style)
{
    if (!t.address || !image || (t.format != 2 && t.format != 8))
        return;
    // As in DrawGlyph, a rotation by no number of degrees draws nothing.
    if (std::isnan(rot.angle) || std::isinf(rot.angle) || std::isnan(rot.yScale))
        return;
    const Rect writable = Writable(t, clip);
    Rect vis = Cut(Rect{x, y, w, h}, writable);
    // The image is not turned, but kept to the limits every other drawer
    // keeps to: the rotated drawers' (defaults: the clip box) when an angle
    // is given, the unrotated ones' otherwise.
    vis = rot.angle != 0.0f ? Cut(vis, Limits(rot, clip, writable)) : UnrotatedCut(vis, rot);
    for (int py = vis.y; py < vis.y + vis.h; ++py) {
        for (int px = vis.x; px < vis.x + vis.w; ++px) {
            uint32_t e = image[(py - y) * w + (px - x)];
            if (e == 0)
                continue;
            int ea = (int)(e >> 24);
            uint32_t old = ReadPixel(t, px, py);
            uint32_t v;
            if (t.format == 2) {
                v = 0xFF000000u;
                for (int sh = 0; sh < 24; sh += 8)
                    v |= (uint32_t)TowardsBlend((int)((e >> sh) & 0xFF), (int)((old >> sh) & 0xFF),
                                                ea)
                         << sh;
            } else {
                uint32_t e4 = (((e >> 28) & 0xF) << 12) | (((e >> 20) & 0xF) << 8) |
                              (((e >> 12) & 0xF) << 4) | ((e >> 4) & 0xF);
                if (style & kStyleMergeTint)
                    v = e4;
                else
                    v = MergeArgb4444(old, (colour & 0xF000) | (e4 & 0xFFF), colour2, ea >> 4,
                                      false);
            }
            WritePixel(t, px, py, v);
        }
    }
}

} // namespace glyphdraw
