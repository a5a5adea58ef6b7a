// Fuzz target: arbitrary bytes drawn as text in every charset with random
// styles, rotations and boxes into a small DirectFB surface (or sub-surface)
// of every kind of format on the dummy system, and random glyph bitmaps put
// by every drawer into an exactly sized heap surface, where any stray write
// is seen by the sanitizer. Coordinates, sizes, lines and highlight ranges
// come from the whole int range. The text bytes are also read as letters of
// shaped Arabic (lam-alef ligatures, tashkeel), drawn and fitted, with a
// fitted head checked to end between clusters.
#include <directfb.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "../drawing/DfbFuzzCommon.h"
#include "../support/FuzzReader.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "render.h"
#include "render_pixels.h"

namespace
{

const unsigned char kCharsets[] = {0x00, 0x01, 0x02, 0x03, 0x10, 0x14,
                                   0x18, 0x20, 0x21, 0x22, 0x23, 0xFF};

using Reader = FuzzReader;

// An int from the whole range: mostly near the small surfaces, often at or
// next to the range's ends, sometimes anywhere.
int AnyInt(Reader& in)
{
    static const int kEnds[] = {INT_MIN, INT_MIN + 1, INT_MIN / 2, -1,     0,
                                1,       INT_MAX / 2, INT_MAX - 1, INT_MAX};
    switch (in.Take(1) % 4) {
    case 0:
        return (int)(int8_t)in.Take(1);
    case 1:
        return kEnds[in.Take(1) % (sizeof kEnds / sizeof kEnds[0])];
    case 2:
        return (int)in.Take(4);
    default:
        return (int)(in.Take(1) % 64);
    }
}

IDirectFBSurface* SmallSurface(DFBSurfacePixelFormat format, bool sub = false)
{
    IDirectFB* d = FuzzDirectFB();
    DFBSurfaceDescription desc;
    desc.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
    desc.width = 24;
    desc.height = 16;
    desc.pixelformat = format;
    IDirectFBSurface* s = nullptr;
    if (d->CreateSurface(d, &desc, &s) != DFB_OK)
        abort();
    if (!sub)
        return s;
    // The bottom-right corner: a write past its rows or its right edge
    // leaves the parent's buffer.
    const DFBRectangle corner = {8, 6, 16, 10};
    IDirectFBSurface* part = nullptr;
    if (s->GetSubSurface(s, &corner, &part) != DFB_OK)
        abort();
    return part;
}

FontRenderer& Renderer()
{
    static char path[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static FontRenderer* r = new FontRenderer(path);
    return *r;
}

float AngleOf(uint32_t v)
{
    static const float kAngles[] = {0.0f, 90.0f, -30.0f, 180.0f, 45.5f, 720.0f, -1.0f, 1e9f};
    return kAngles[v % 8];
}

// The pixel core alone, into a heap block exactly as large as the surface.
void DrawCore(Reader& in)
{
    static const int kFormats[] = {0, 1, 2, 3, 6, 8, 7};
    const int format = kFormats[in.Take(1) % 7];
    const int w = 1 + in.Take(1) % 20, h = 1 + in.Take(1) % 20;
    const int bpp = glyphdraw::BytesPerPixel(format) ? glyphdraw::BytesPerPixel(format) : 4;
    uint8_t* mem = (uint8_t*)malloc((size_t)w * h * bpp);
    const glyphdraw::Target t{mem, w * bpp, format, w, h};
    const bool mono = in.Take(1) & 1;
    const int gw = in.Take(1) % 24, gh = in.Take(1) % 24;
    const int pitch = mono ? (gw + 7) / 8 : gw;
    std::vector<uint8_t> bitmap((size_t)pitch * gh + 1);
    for (uint8_t& b : bitmap)
        b = (uint8_t)in.Take(1);
    const glyphdraw::Glyph g{bitmap.data(), gh, gw, pitch, mono};
    const int x = AnyInt(in), y = AnyInt(in);
    const int clipTop = AnyInt(in), clipLeft = AnyInt(in), clipBottom = AnyInt(in);
    const glyphdraw::Box clip{clipTop, clipLeft, clipBottom, AnyInt(in)};
    const float angle = AngleOf(in.Take(1));
    const float yScale = in.Take(1) & 1 ? 1.0f : -1.0f;
    const int centreX = AnyInt(in), centreY = AnyInt(in), minX = AnyInt(in), maxX = AnyInt(in),
              minY = AnyInt(in);
    glyphdraw::Rotation r{angle, yScale, centreX, centreY, minX, maxX, minY, AnyInt(in)};
    const glyphdraw::Drawer drawer = (glyphdraw::Drawer)(in.Take(1) % 5);
    const glyphdraw::Paint paint{drawer, in.Take(4), in.Take(4), (int)in.Take(4), nullptr, x, y};
    glyphdraw::DrawGlyph(t, g, x, y, clip, r, paint);
    glyphdraw::DrawGlyphQuarterTurn(t, g, x, y, AnyInt(in), clip, r, paint.colour);
    uint32_t* image = nullptr;
    int iw = 0, ih = 0;
    if (!mono &&
        glyphdraw::BorderEffect(bitmap.data(), gw, gh, pitch, 2, paint.colour, 0, &image, &iw, &ih))
        glyphdraw::DrawBorderImage(t, image, iw, ih, x, y, clip, r, paint.colour, paint.colour2,
                                   paint.style);
    free(image);
    if (!mono)
        glyphdraw::PutGlyph2bit(mem, h, w, g, x, y, 3, 1);
    free(mem);
}

// The input's text bytes as letters that shaping joins: lam with the alefs
// (lam-alef ligatures), other joining letters, tashkeel, the joiners, blanks,
// a line feed and digits. Each byte picks one.
std::vector<char> ShapedText(const std::vector<char>& bytes, bool utf16, std::vector<int>* offsets)
{
    static const unsigned kLetters[] = {0x644, 0x644,  0x644,  0x627, 0x622, 0x623, 0x625, 0x633,
                                        0x645, 0x628,  0x639,  0x64E, 0x650, 0x651, 0x652, 0x64B,
                                        0x670, 0x200C, 0x200D, 0x20,  0x20,  0x0A,  0x31,  0x661};
    std::vector<char> out;
    for (char b : bytes) {
        const unsigned c = kLetters[(unsigned char)b % (sizeof kLetters / sizeof kLetters[0])];
        offsets->push_back((int)out.size());
        if (utf16) {
            out.push_back((char)(c & 0xFF));
            out.push_back((char)(c >> 8));
        } else if (c < 0x80) {
            out.push_back((char)c);
        } else if (c < 0x800) {
            out.push_back((char)(0xC0 | (c >> 6)));
            out.push_back((char)(0x80 | (c & 0x3F)));
        } else {
            out.push_back((char)(0xE0 | (c >> 12)));
            out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
            out.push_back((char)(0x80 | (c & 0x3F)));
        }
    }
    offsets->push_back((int)out.size());
    out.insert(out.end(), 3, 0);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    DrawCore(in);

    // The formats the layer writes, and others it must leave alone.
    static IDirectFBSurface* surfaces[] = {
        SmallSurface(DSPF_ARGB),        SmallSurface(DSPF_RGB16),
        SmallSurface(DSPF_RGB332),      SmallSurface(DSPF_ARGB4444),
        SmallSurface(DSPF_RGB24),       SmallSurface(DSPF_A8),
        SmallSurface(DSPF_LUT8),        SmallSurface(DSPF_YUY2),
        SmallSurface(DSPF_I420),        SmallSurface(DSPF_ARGB, true),
        SmallSurface(DSPF_RGB16, true), SmallSurface(DSPF_RGB24, true),
        SmallSurface(DSPF_A8, true),    SmallSurface(DSPF_I420, true)};
    IDirectFBSurface* s = surfaces[in.Take(1) % (sizeof surfaces / sizeof surfaces[0])];
    const char charset = (char)kCharsets[in.Take(1) % sizeof kCharsets];
    int style = (int)in.Take(4);
    // A gradient needs the owner's tool; the drawer is tested without one.
    const int x = AnyInt(in), y = AnyInt(in);
    const int w = AnyInt(in), h = AnyInt(in);
    const int height = in.Take(1) % 4 == 0 ? -1 : 1 + (int)(in.Take(1) % 40);
    const float angle = AngleOf(in.Take(1));
    const int colourFormat = in.Take(1) % 2 ? 16 : (int)(in.Take(1) % 9);
    int c[6];
    for (int& v : c)
        v = AnyInt(in);
    const int firstLine = AnyInt(in), shadowDx = AnyInt(in), shadowDy = AnyInt(in);
    _tagRenderResult result;
    const unsigned char enabled = (unsigned char)in.Take(1);
    const int start = AnyInt(in), count = AnyInt(in);
    _HighLightSetting highlight{enabled, start, count, (int)in.Take(4)};
    static const int kBufferSides[] = {16, 64, 0, -1, INT_MIN, INT_MAX};
    const int bufferHeight = kBufferSides[in.Take(1) % 6],
              bufferWidth = kBufferSides[in.Take(1) % 6];
    // The text: the rest, terminated for every charset (a 16-bit zero at
    // either parity).
    std::vector<char> text(in.p, in.p + in.n);
    text.insert(text.end(), 3, 0);
    FontRenderer& r = Renderer();
    r.DG_TextOut(s, x, y, w, h, 0x7FABCDEF, 0x12345678, text.data(), charset, style, height,
                 &result, firstLine, 0x55555555, shadowDx, shadowDy, 16384,
                 (_PIXELFORMAT)colourFormat, angle, c[2] % 2 ? -1.0f : 0.5f, c[2], c[3], c[4], c[5],
                 c[0], c[1], &highlight);
    r.CapableWordCount(text.data(), charset, (unsigned)w, style, height);
    r.GetTextLineNumber(text.data(), charset, (unsigned)w, style, height);
    // The buffer holds 64 x 16 pixels; the sides given are never more.
    std::vector<char> buffer(64 * 16 / 4);
    r.DrawText_2bit(buffer.data(), bufferHeight > 16 ? 16 : bufferHeight,
                    bufferWidth > 64 ? 64 : bufferWidth, 3, 1, text.data(), charset, style);

    // The same bytes as shaped Arabic: ligatures and marks drawn, fitted and
    // trimmed. What fits is a head of whole clusters, and a text fits its
    // own width.
    const bool utf16 = (c[0] & 1) != 0;
    const char shapedCharset = utf16 ? CHARSET_UTF16LE : CHARSET_UTF8;
    std::vector<int> offsets;
    std::vector<char> shaped = ShapedText(std::vector<char>(in.p, in.p + in.n), utf16, &offsets);
    r.DG_TextOut(s, x, y, w, h, 0x7FABCDEF, 0x12345678, shaped.data(), shapedCharset, style, height,
                 &result, firstLine, 0x55555555, shadowDx, shadowDy, 16384,
                 (_PIXELFORMAT)colourFormat, angle, -1.0f, c[2], c[3], c[4], c[5], c[0], c[1],
                 &highlight);
    const int chars = (int)offsets.size() - 1;
    const int len = offsets.back();
    std::vector<unsigned char> starts((size_t)chars + 1, 1);
    r.ClusterStarts(shaped.data(), shapedCharset, chars, starts.data());
    const int fit = r.CapableWordCount(shaped.data(), shapedCharset, (unsigned)w, style, height);
    size_t at = 0;
    while (at < offsets.size() && offsets[at] < fit)
        ++at;
    if (fit < 0 || fit > len || at == offsets.size() || offsets[at] != fit || !starts[at])
        abort(); // a head that ends inside a character or a cluster
    const int whole = r.TextWidth(shaped.data(), shapedCharset, height, 0, 16384, nullptr);
    bool feed = false;
    for (int i = 0; i < chars; ++i)
        feed = feed || shaped[(size_t)offsets[(size_t)i]] == 0x0A;
    if (!feed &&
        r.CapableWordCount(shaped.data(), shapedCharset, (unsigned)whole, 0, height) != len)
        abort(); // measured and fitted differ
    return 0;
}

// The process's IDirectFB lives until exit, as in the TV application;
// DirectFB's own allocations behind it are not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdirectfb-1.7.so\nleak:libdirect-1.7.so\nleak:libfusion-1.7.so\n";
}
