// Glyph drawers' pixels: blend tables per surface format, rotation, outline,
// gradient, TV border, the 2-bit buffer and clipping, read back from real
// DirectFB surfaces on the dummy system; real glyphs from DejaVu via FreeType.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

#include <limits>
#include <vector>

#include "DfbFixture.h"
#include "GradientTool.h"
#include "render_pixels.h"

using namespace glyphdraw;

namespace
{

const int kBgBlend = 0x100000;
const int kAlphaCoverage = 0x200000;
const int kMergeTint = 0x800000;
const int kInkAdvance = 0x10000000;

// A locked DirectFB surface as the drawers see it.
class Locked
{
public:
    explicit Locked(IDirectFBSurface* s) : m_s(s)
    {
        void* data = nullptr;
        int pitch = 0;
        DFBSurfacePixelFormat f;
        s->GetPixelFormat(s, &f);
        s->GetSize(s, &target.width, &target.height);
        EXPECT_EQ(DFB_OK, s->Lock(s, (DFBSurfaceLockFlags)(DSLF_READ | DSLF_WRITE), &data, &pitch));
        target.address = (uint8_t*)data;
        target.pitch = pitch;
        target.format = f == DSPF_ARGB       ? 2
                        : f == DSPF_RGB16    ? 1
                        : f == DSPF_RGB332   ? 0
                        : f == DSPF_ARGB4444 ? 8
                                             : -1;
    }
    ~Locked() { m_s->Unlock(m_s); }
    Target target{};

private:
    IDirectFBSurface* m_s;
};

// A plain memory surface for the formats DirectFB has no match for (3, 6).
struct MemSurface {
    MemSurface(int w, int h, int format, int bpp = 0)
        : bytes(bpp ? bpp : BytesPerPixel(format)), words((size_t)w * h, 0)
    {
        target = Target{(uint8_t*)words.data(), w * bytes, format, w, h};
    }
    uint32_t at(int x, int y) const
    {
        const uint8_t* row = target.address + y * target.pitch;
        switch (bytes) {
        case 1:
            return row[x];
        case 2:
            return ((const uint16_t*)row)[x];
        default:
            return ((const uint32_t*)row)[x];
        }
    }
    void fill(uint32_t v)
    {
        for (int y = 0; y < target.height; ++y)
            for (int x = 0; x < target.width; ++x) {
                uint8_t* row = target.address + y * target.pitch;
                switch (bytes) {
                case 1:
                    row[x] = (uint8_t)v;
                    break;
                case 2:
                    ((uint16_t*)row)[x] = (uint16_t)v;
                    break;
                default:
                    ((uint32_t*)row)[x] = v;
                }
            }
    }
    int bytes;
    std::vector<uint32_t> words;
    Target target;
};

Box Whole(const Target& t)
{
    return Box{0, 0, t.height - 1, t.width - 1};
}

Paint MakePaint(Drawer d, uint32_t colour, uint32_t colour2, int style = 0)
{
    return Paint{d, colour, colour2, style, nullptr, 0, 0};
}

const uint8_t kCoverages[5] = {0, 63, 100, 128, 255};

struct BlendCase {
    const char* name;
    int format;
    Drawer drawer;
    int style;
    uint32_t colour;
    uint32_t colour2;
    uint32_t before;      // pixel value before drawing
    uint32_t expected[5]; // after drawing coverage 0, 63, 100, 128, 255
};

// Worked from the blend rules: towards-second-colour per channel (format 3
// with bytes 3 and 1 exchanged), background blend per channel from 32 up.
const BlendCase kBlendCases[] = {
    {"ARGB white towards black",
     2,
     DRAW_NORMAL,
     0,
     0xFFFFFFFF,
     0xFF000000,
     0x12345678,
     {0x12345678, 0xFF3E3E3E, 0xFF636363, 0xFF7F7F7F, 0xFFFEFEFE}},
    {"ARGB colour towards transparent",
     2,
     DRAW_NORMAL,
     0,
     0xFF20C040,
     0x00FF0080,
     0,
     {0, 0x3EC82F70, 0x63A74B67, 0x7F8F6060, 0xFE20BF40}},
    {"ARGB alpha coverage",
     2,
     DRAW_NORMAL,
     kAlphaCoverage,
     0x80FF0000,
     0xFF00FF00,
     0x01020304,
     {0x01020304, 0x1FFF0000, 0x32FF0000, 0x40FF0000, 0x7FFF0000}},
    {"ARGB background blend",
     2,
     DRAW_BGBLEND,
     kBgBlend,
     0xFF2040C0,
     0,
     0x80FF8000,
     {0x80FF8000, 0x9FC77030, 0xB1A6664B, 0xBF8E5F60, 0xFF2040C0}},
    {"RGB16 red towards blue",
     1,
     DRAW_NORMAL,
     0,
     0xF800,
     0x001F,
     0x1234,
     {0x1234, 0x3817, 0x6012, 0x780F, 0xF000}},
    {"RGB16 background blend",
     1,
     DRAW_BGBLEND,
     kBgBlend,
     0x07E0,
     0,
     0xF81F,
     {0xF81F, 0xB9F7, 0x9312, 0x7BEF, 0x07E0}},
    {"RGB332 towards", 0, DRAW_NORMAL, 0, 0xE3, 0x1C, 0x55, {0x55, 0x34, 0x51, 0x6D, 0xC2}},
    {"RGB332 background blend",
     0,
     DRAW_BGBLEND,
     kBgBlend,
     0x1C,
     0,
     0xE0,
     {0xE0, 0xA4, 0x88, 0x6C, 0x1C}},
    {"ARGB4444 towards",
     8,
     DRAW_NORMAL,
     0,
     0xF0F0,
     0x0F0F,
     0xABCD,
     {0xABCD, 0x3B3B, 0x5959, 0x7777, 0xE0E0}},
    {"ARGB4444 mono", 8, DRAW_MONO, 0, 0xF123, 0, 0xABCD, {0xABCD, 0xF123, 0xF123, 0xF123, 0xF123}},
    {"format 3 towards, bytes moved",
     3,
     DRAW_NORMAL,
     0,
     0x11223344,
     0x55667788,
     0,
     {0, 0x66554477, 0x5C4B3A6D, 0x55443366, 0x33221144}},
    {"format 6 four 2-bit channels",
     6,
     DRAW_NORMAL,
     0,
     0xE4,
     0x1B,
     0x99,
     {0x99, 0x16, 0x55, 0x55, 0x94}},
    {"format 7 is not drawn",
     7,
     DRAW_NORMAL,
     0,
     0xFFFF,
     0,
     0x1234,
     {0x1234, 0x1234, 0x1234, 0x1234, 0x1234}},
};

DFBSurfacePixelFormat DfbFormat(int format)
{
    switch (format) {
    case 0:
        return DSPF_RGB332;
    case 1:
        return DSPF_RGB16;
    case 8:
        return DSPF_ARGB4444;
    case 2:
        return DSPF_ARGB;
    default:
        return DSPF_UNKNOWN;
    }
}

// A real glyph of a real font, antialiased, through FreeType directly.
struct RealGlyph {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    Glyph glyph{};
    int left = 0, top = 0, advance = 0;
    RealGlyph(const char* path, unsigned long code, int height)
    {
        EXPECT_EQ(0, FT_Init_FreeType(&lib));
        EXPECT_EQ(0, FT_New_Face(lib, path, 0, &face));
        FT_Set_Pixel_Sizes(face, 0, height);
        EXPECT_EQ(0, FT_Load_Char(face, code, FT_LOAD_RENDER));
        const FT_Bitmap& b = face->glyph->bitmap;
        glyph = Glyph{b.buffer, (int)b.rows, (int)b.width, b.pitch, false};
        left = face->glyph->bitmap_left;
        top = face->glyph->bitmap_top;
        advance = (int)(face->glyph->advance.x >> 6);
    }
    ~RealGlyph()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
};

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class GlyphDraw : public dfbtest::DfbTest
{
};

} // namespace

// One row of five pixels with the coverages 0, 63, 100, 128, 255 is drawn in
// every format; each pixel is read back.
TEST_F(GlyphDraw, BlendTablePerFormat)
{
    const Glyph row{kCoverages, 1, 5, 5, false};
    const uint8_t monoBits[1] = {0x78}; // pixels 1 to 4 set
    const Glyph monoRow{monoBits, 1, 5, 1, true};
    for (const BlendCase& c : kBlendCases) {
        SCOPED_TRACE(c.name);
        const Glyph& g = c.drawer == DRAW_MONO ? monoRow : row;
        const Paint p = MakePaint(c.drawer, c.colour, c.colour2, c.style);
        if (DfbFormat(c.format) != DSPF_UNKNOWN) {
            IDirectFBSurface* s = MakeSurface(8, 3, DfbFormat(c.format));
            dfbtest::FillPixels(s, c.before);
            {
                Locked l(s);
                DrawGlyph(l.target, g, 1, 1, Whole(l.target), NoRotation(), p);
            }
            dfbtest::Pixels px = dfbtest::ReadPixels(s);
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(c.expected[i], px.at(1 + i, 1)) << "coverage " << (int)kCoverages[i];
            int changed = 0;
            for (uint32_t e : c.expected)
                changed += e != c.before ? 1 : 0;
            EXPECT_EQ(8 * 3 - changed, px.Count(0, 0, 8, 3, c.before)) << "only the glyph changes";
        } else {
            MemSurface m(8, 3, c.format, c.format == 7 ? 2 : 0);
            m.fill(c.before);
            DrawGlyph(m.target, g, 1, 1, Whole(m.target), NoRotation(), p);
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(c.expected[i], m.at(1 + i, 1)) << "coverage " << (int)kCoverages[i];
        }
    }
}

// The 2-bit buffer: coverage 128 up writes colour, 64 to 127 colour2, the
// rest leaves the two bits; pixel (5, 1) of a 16-wide buffer is bits 5-4 of
// byte 5.
TEST_F(GlyphDraw, TwoBitBufferTable)
{
    const struct {
        uint8_t coverage;
        uint8_t byte5;
    } cases[] = {{0, 0xFF}, {63, 0xFF}, {100, 0xDF}, {128, 0xEF}, {255, 0xEF}};
    for (const auto& c : cases) {
        SCOPED_TRACE((int)c.coverage);
        uint8_t buffer[16 * 4 / 4];
        memset(buffer, 0xFF, sizeof buffer);
        const Glyph one{&c.coverage, 1, 1, 1, false};
        PutGlyph2bit(buffer, 4, 16, one, 5, 1, /*colour*/ 2, /*colour2*/ 1);
        for (int i = 0; i < (int)sizeof buffer; ++i)
            EXPECT_EQ(i == 5 ? c.byte5 : 0xFF, buffer[i]) << "byte " << i;
    }
    // Pixels outside the buffer are never written.
    uint8_t small[4];
    memset(small, 0, sizeof small);
    const uint8_t full[9] = {255, 255, 255, 255, 255, 255, 255, 255, 255};
    const Glyph block{full, 3, 3, 3, false};
    PutGlyph2bit(small, 2, 8, block, 6, 1, 3, 3); // reaches x 8 and y 2
    EXPECT_EQ(0x00, small[0]);
    EXPECT_EQ(0x00, small[1]); // row 0 is above the glyph
    EXPECT_EQ(0x00, small[2]);
    EXPECT_EQ(0x0F, small[3]); // (6,1) and (7,1); x 8 and y 2 are outside
}

// ARGB4444 with the ink-advance merge: alpha rises to the coverage, capped
// at the text colour's; a transparent pixel takes the colour's RGB; 0x2379
// reads as colour2; the tint marks pixels that differ from the plain colour.
TEST_F(GlyphDraw, Argb4444Merge)
{
    const uint8_t cov[3] = {255, 128, 64};
    const Glyph g{cov, 1, 3, 3, false};
    MemSurface m(3, 4, 8);
    const uint16_t before[4] = {0x0000, 0x8F00, 0x2379, 0x0000};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            ((uint16_t*)(m.target.address + y * m.target.pitch))[x] = before[y];
    const Paint merge = MakePaint(DRAW_NORMAL, 0xC0F0, 0x4008, kInkAdvance);
    for (int y = 0; y < 3; ++y)
        DrawGlyph(m.target, g, 0, y, Whole(m.target), NoRotation(), merge);
    // Transparent pixel: colour's RGB, alpha min(max(0, a), 0xC).
    EXPECT_EQ(0xC0F0u, m.at(0, 0));
    EXPECT_EQ(0x80F0u, m.at(1, 0));
    EXPECT_EQ(0x40F0u, m.at(2, 0));
    // Over 0x8F00 at a = 15: alpha max(8, 15) capped at 12; R (1*15>>4)+(15*0>>4) = 0,
    // G (1*0>>4)+(15*15>>4) = 14.
    EXPECT_EQ(0xC0E0u, m.at(0, 1));
    // 0x2379 is read as colour2 0x4008: alpha 4 -> max(4, 8) = 8 at a = 8.
    EXPECT_EQ(0x8074u, m.at(1, 2));
    const Paint tint = MakePaint(DRAW_NORMAL, 0xC0F0, 0x4008, kInkAdvance | kMergeTint);
    DrawGlyph(m.target, g, 0, 3, Whole(m.target), NoRotation(), tint);
    EXPECT_EQ(0xC0F0u, m.at(0, 3)); // equal to the plain colour: kept
    MemSurface n(1, 1, 8);
    n.fill(0x8F00);
    const Glyph half{&cov[1], 1, 1, 1, false};
    DrawGlyph(n.target, half, 0, 0, Whole(n.target), NoRotation(), tint);
    EXPECT_EQ((8u << 12) | 0x610, n.at(0, 0));
}

// The runs the unrotated 32-bit paths take at once (four empty, four fully
// covered, four mixed in pairs) give what the one-pixel rules give, for every
// coverage at every offset of a run and over varied pixels.
TEST_F(GlyphDraw, RunsMatchThePixelRules)
{
    const int w = 256 + 7, rows = 4;
    std::vector<uint8_t> bitmap((size_t)w * rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < w; ++c) {
            uint8_t v = (uint8_t)((c * 1 + r * 67) & 0xFF);
            // Whole runs of 0 and of 255 as well.
            if (c >= 8 && c < 16)
                v = r == 1 ? 0xFF : 0;
            bitmap[(size_t)r * w + c] = v;
        }
    const Glyph glyph{bitmap.data(), rows, w, w, false};
    for (Drawer d : {DRAW_NORMAL, DRAW_BGBLEND}) {
        SCOPED_TRACE(d);
        for (int x0 : {0, 1, 2, 3}) {
            MemSurface m(w + 4, rows, 2);
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < w + 4; ++x)
                    ((uint32_t*)(m.target.address + y * m.target.pitch))[x] =
                        0x9E3779B9u * (uint32_t)(x + 1000 * y + 7);
            MemSurface before = m;
            before.target.address = (uint8_t*)before.words.data();
            const uint32_t colour = 0xC8207AF1, colour2 = 0x40E0C010;
            DrawGlyph(m.target, glyph, x0, 0, Whole(m.target), NoRotation(),
                      MakePaint(d, colour, colour2, d == DRAW_BGBLEND ? kBgBlend : 0));
            int bad = 0;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < w; ++c) {
                    const int a = bitmap[(size_t)r * w + c];
                    const uint32_t old = before.at(x0 + c, r);
                    uint32_t want = old;
                    if (d == DRAW_NORMAL && a != 0)
                        want = BlendTowards(2, colour, colour2, a);
                    if (d == DRAW_BGBLEND && a >= 32)
                        want = BlendBackground(2, colour, old, a);
                    if (m.at(x0 + c, r) != want && bad++ < 5)
                        ADD_FAILURE() << "x0 " << x0 << " (" << c << ", " << r << ") coverage " << a
                                      << ": " << std::hex << m.at(x0 + c, r) << " want " << want;
                }
            EXPECT_EQ(0, bad);
        }
    }
}

// A full block of the real font: its interior is exactly the text colour
// with the normal drawer and with the background blend.
TEST_F(GlyphDraw, FullBlockInteriorRealFont)
{
    RealGlyph block(kDejaVu, 0x2588, 24);
    ASSERT_GT(block.glyph.rows, 8);
    ASSERT_GT(block.glyph.width, 8);
    const struct {
        Drawer drawer;
        int style;
    } styles[] = {{DRAW_NORMAL, 0}, {DRAW_BGBLEND, kBgBlend}};
    for (const auto& st : styles) {
        IDirectFBSurface* s = MakeSurface(64, 48, DSPF_ARGB, "block");
        dfbtest::FillPixels(s, 0xFF102030);
        {
            Locked l(s);
            DrawGlyph(l.target, block.glyph, 10, 5, Whole(l.target), NoRotation(),
                      MakePaint(st.drawer, 0xFFE0C0A0, 0xFF102030, st.style));
        }
        dfbtest::Pixels px = dfbtest::ReadPixels(s);
        const int cx = 10 + block.glyph.width / 2, cy = 5 + block.glyph.rows / 2;
        const uint32_t interior = st.drawer == DRAW_NORMAL ? 0xFFDFBF9F : 0xFFE0C0A0;
        EXPECT_TRUE(px.Solid(cx - 3, cy - 3, 7, 7, interior)) << std::hex << px.at(cx, cy);
        // Nothing left of or above the bitmap.
        EXPECT_TRUE(px.Solid(0, 0, 10, 48, 0xFF102030));
        EXPECT_TRUE(px.Solid(0, 0, 64, 5, 0xFF102030));
    }
}

// Nothing is written outside the clip box, whatever part of the glyph falls
// outside it.
TEST_F(GlyphDraw, ClipBoxHolds)
{
    RealGlyph a(kDejaVu, 'W', 40);
    const Drawer drawers[] = {DRAW_NORMAL, DRAW_BGBLEND, DRAW_OUTLINE};
    for (Drawer d : drawers) {
        IDirectFBSurface* s = MakeSurface(60, 60, DSPF_ARGB, "clip");
        dfbtest::FillPixels(s, 0);
        const Box clip{20, 10, 49, 29}; // x 10..29, y 20..49
        {
            Locked l(s);
            DrawGlyph(l.target, a.glyph, 0, 15, clip, NoRotation(),
                      MakePaint(d, 0xFFFFFFFF, 0xFF000000, d == DRAW_BGBLEND ? kBgBlend : 0));
        }
        dfbtest::Pixels px = dfbtest::ReadPixels(s);
        int inside = 60 * 60 - px.Count(0, 0, 60, 60, 0);
        int outside = inside - (20 * 30 - px.Count(10, 20, 20, 30, 0));
        EXPECT_GT(inside, 0);
        EXPECT_EQ(0, outside) << "drawer " << d;
    }
}

// A positive angle turns clockwise: a pixel 10 right of the centre lands
// below it (the table's cosine and sine of a quarter turn are 65534/65536,
// so 10 becomes 9.997 and truncates to 9), and pixels mapped outside the
// limits are dropped.
TEST_F(GlyphDraw, RotationQuarterTurn)
{
    const uint8_t one[1] = {255};
    const Glyph dot{one, 1, 1, 1, false};
    MemSurface m(64, 64, 2);
    const Box clip{0, 0, 63, 63};
    Rotation r{90.0f, 1.0f, 30, 30, -1, -1, -1, -1};
    DrawGlyph(m.target, dot, 40, 30, clip, r, MakePaint(DRAW_NORMAL, 0xFFFFFFFF, 0xFF000000));
    int count = 0, fx = -1, fy = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (m.at(x, y)) {
                ++count;
                fx = x;
                fy = y;
            }
    EXPECT_EQ(1, count);
    EXPECT_EQ(30, fx);
    EXPECT_EQ(39, fy);
    // With limits that exclude that place nothing is written.
    MemSurface n(64, 64, 2);
    Rotation limited{90.0f, 1.0f, 30, 30, 0, 63, 0, 35};
    DrawGlyph(n.target, dot, 40, 30, clip, limited, MakePaint(DRAW_NORMAL, 0xFFFFFFFF, 0xFF000000));
    for (uint32_t w : n.words)
        EXPECT_EQ(0u, w);
}

// Rotated text with limits beyond the surface and a centre far off still
// writes only inside the clip box and the surface.
TEST_F(GlyphDraw, RotatedStaysInsideSurface)
{
    RealGlyph a(kDejaVu, 'M', 30);
    const float angles[] = {30.0f, 90.0f, 180.0f, -45.0f, 400.0f};
    for (float angle : angles) {
        IDirectFBSurface* s = MakeSurface(40, 40, DSPF_ARGB, "rotated");
        dfbtest::FillPixels(s, 0);
        {
            Locked l(s);
            Rotation r{angle, -1.0f, 5, 5, -100, 1000, -100, 1000};
            DrawGlyph(l.target, a.glyph, 5, 5, Box{0, 0, 39, 39}, r,
                      MakePaint(DRAW_NORMAL, 0xFFFFFFFF, 0xFF000000));
            Rotation q{angle, -1.0f, -1, -1, -1000, 1000, -1000, 1000};
            DrawGlyphQuarterTurn(l.target, a.glyph, 38, 2, 10, Box{0, 0, 39, 39}, q, 0xFFFFFFFF);
        }
        // ASan watches the writes; the surface must have taken some.
        dfbtest::Pixels px = dfbtest::ReadPixels(s);
        EXPECT_LT(px.Count(0, 0, 40, 40, 0), 40 * 40) << angle;
    }
}

// The outline of a single covered pixel: the side neighbours get half (127,
// over 63), the diagonal ones a quarter (63, not over): a plus sign.
TEST_F(GlyphDraw, OutlineOfOnePixel)
{
    const uint8_t one[1] = {255};
    const Glyph dot{one, 1, 1, 1, false};
    MemSurface m(5, 5, 1);
    DrawGlyph(m.target, dot, 2, 2, Whole(m.target), NoRotation(),
              MakePaint(DRAW_OUTLINE, 0x07E0, 0));
    const char* expect[5] = {".....", "..#..", ".###.", "..#..", "....."};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(expect[y][x] == '#' ? 0x07E0u : 0u, m.at(x, y)) << x << "," << y;
}

// Gradient pixels come from the tool with (bitmap row, bitmap column,
// coverage); coverage below 32 is left alone.
TEST_F(GlyphDraw, GradientFromTool)
{
    GradientTool tool;
    tool.m_kind = GradientTool::HORIZONTAL;
    tool.m_format = 2;
    tool.m_rect = {0, 0, 2, 10};
    tool.m_colourA[0] = 0xFFFF0000;
    tool.m_colourA[1] = 0xFF0000FF;
    tool.m_colourB[0] = 0xFF00FF00;
    tool.m_colourB[1] = 0xFF00FF00;
    const uint8_t cov[4] = {255, 255, 20, 255};
    const Glyph g{cov, 2, 2, 2, false}; // rows 0 and 1
    MemSurface m(4, 4, 2);
    Paint p = MakePaint(DRAW_GRADIENT, 0, 0);
    p.tool = &tool;
    DrawGlyph(m.target, g, 1, 1, Whole(m.target), NoRotation(), p);
    // Row 0 is x 0 of the tool: at rect.x, the second gradient's start.
    EXPECT_EQ(0xFF00FF00u, m.at(1, 1));
    EXPECT_EQ(0xFF00FF00u, m.at(2, 1));
    EXPECT_EQ(0u, m.at(1, 2)); // coverage 20
    // Row 1 is inside: the first gradient's colour at x 1 blended by 255.
    EXPECT_EQ(tool.GetBlendColor(1, 1, 255), m.at(2, 2));
    EXPECT_NE(0xFF00FF00u, m.at(2, 2));
    // Without a tool nothing is drawn.
    MemSurface n(4, 4, 2);
    DrawGlyph(n.target, g, 1, 1, Whole(n.target), NoRotation(), MakePaint(DRAW_GRADIENT, 1, 1));
    for (uint32_t w : n.words)
        EXPECT_EQ(0u, w);
}

// The TV border in ARGB8888: a text colour with RGB makes every pixel of the
// visible glyph rectangle opaque, also where the coverage was 0.
TEST_F(GlyphDraw, TvBorderOpaqueRectangle)
{
    const uint8_t cov[6] = {0, 128, 255, 0, 0, 0};
    uint32_t* image = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(BorderEffect(cov, 3, 2, 3, 2, 0xFF336699, 0, &image, &w, &h));
    EXPECT_EQ(3, w);
    EXPECT_EQ(2, h);
    EXPECT_EQ(0x00336699u, image[0]);
    EXPECT_EQ(0xFF336699u, image[1]); // 2 x 128 + 4 capped at 255
    MemSurface m(5, 4, 2);
    m.fill(0x00102030);
    DrawBorderImage(m.target, image, w, h, 1, 1, Whole(m.target), NoRotation(), 0xFF336699, 0, 0);
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 3; ++x)
            EXPECT_EQ(0xFFu, m.at(x, y) >> 24) << x << "," << y;
    EXPECT_EQ(0x00102030u, m.at(0, 0));
    EXPECT_EQ(0xFF102030u, m.at(1, 1)); // coverage 0: the surface's RGB, opaque
    free(image);
    uint32_t* none = nullptr;
    EXPECT_FALSE(BorderEffect(cov, 3, 2, 3, 3, 0xFF336699, 0, &none, &w, &h));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(0xFF55AA33u, Widen4444(0xF5A3));
}

// The TV border image is cut like the glyph drawers' visible rectangle, in
// both formats it writes: unrotated, to the glyph rectangle within the clip
// box and, when all four are given, {minX, minY, maxX - minX, maxY - minY},
// exactly the pixels the normal drawer changes for the same glyph; with an
// angle (the image is not turned), to its rectangle within the inclusive
// limits, which default to the clip box. Limits at the ends of the int
// range cut as they say.
TEST_F(GlyphDraw, TvBorderKeepsToTheLimits)
{
    const int kW = 16, kH = 14, kX = 2, kY = 2;
    const std::vector<uint8_t> cov(10 * 8, 255);
    const Glyph g{cov.data(), 8, 10, 10, false}; // x 2..11, y 2..9
    const Box whole{0, 0, kH - 1, kW - 1};
    const struct {
        const char* name;
        Box clip;
        Rotation rot;
    } cases[] = {
        {"no limits", whole, NoRotation()},
        {"limits 5..9 x 4..8", whole, Rotation{0.0f, -1.0f, -1, -1, 5, 9, 4, 8}},
        {"three limits only", whole, Rotation{0.0f, -1.0f, -1, -1, 5, -1, 4, 8}},
        {"limits past the clip box", Box{3, 4, 12, 10},
         Rotation{0.0f, -1.0f, -1, -1, 0, 15, 0, 13}},
        {"limits over the whole int range", whole,
         Rotation{0.0f, -1.0f, -1, -1, INT_MIN, INT_MAX, INT_MIN, INT_MAX}},
        {"limits from INT_MAX to INT_MIN", whole,
         Rotation{0.0f, -1.0f, -1, -1, INT_MAX, INT_MIN, INT_MAX, INT_MIN}},
        {"turned, limits over the whole int range", whole,
         Rotation{30.0f, 1.0f, 7, 6, INT_MIN, INT_MAX, INT_MIN, INT_MAX}},
        {"turned, limits 5..9 x 4..8", whole, Rotation{30.0f, 1.0f, 7, 6, 5, 9, 4, 8}},
        {"turned, no limits, a small clip box", Box{3, 4, 8, 10},
         Rotation{-90.0f, -1.0f, -1, -1, -1, -1, -1, -1}},
        {"turned, limits in part", whole, Rotation{45.0f, -1.0f, -1, -1, -1, 6, 7, -1}},
    };
    const struct {
        int format;
        uint32_t text; // in the surface's format
        uint32_t fill;
    } formats[] = {{2, 0xFF336699, 0x00102030}, {8, 0xF369, 0x0000}};
    int written = 0;
    for (const auto& f : formats)
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "format " << f.format << ", " << c.name);
            uint32_t* image = nullptr;
            int w = 0, h = 0;
            ASSERT_TRUE(BorderEffect(cov.data(), 10, 8, 10, 2,
                                     f.format == 8 ? Widen4444(f.text) : f.text, 0, &image, &w,
                                     &h));
            MemSurface border(kW, kH, f.format);
            border.fill(f.fill);
            DrawBorderImage(border.target, image, w, h, kX, kY, c.clip, c.rot, f.text, 0, 0);
            free(image);
            MemSurface normal(kW, kH, f.format);
            normal.fill(f.fill);
            DrawGlyph(normal.target, g, kX, kY, c.clip,
                      Rotation{0.0f, c.rot.yScale, c.rot.centreX, c.rot.centreY, c.rot.minX,
                               c.rot.maxX, c.rot.minY, c.rot.maxY},
                      MakePaint(DRAW_NORMAL, f.text, 0));
            const bool turned = c.rot.angle != 0.0f;
            const bool allFour =
                c.rot.minX != -1 && c.rot.maxX != -1 && c.rot.minY != -1 && c.rot.maxY != -1;
            const long long minX = c.rot.minX != -1 ? c.rot.minX : c.clip.left;
            const long long maxX = c.rot.maxX != -1 ? c.rot.maxX : c.clip.right;
            const long long minY = c.rot.minY != -1 ? c.rot.minY : c.clip.top;
            const long long maxY = c.rot.maxY != -1 ? c.rot.maxY : c.clip.bottom;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const bool changed = border.at(x, y) != f.fill;
                    written += changed;
                    bool expected = x >= kX && x < kX + 10 && y >= kY && y < kY + 8 &&
                                    x >= c.clip.left && x <= c.clip.right && y >= c.clip.top &&
                                    y <= c.clip.bottom;
                    if (turned)
                        expected = expected && x >= minX && x <= maxX && y >= minY && y <= maxY;
                    else if (allFour)
                        expected = expected && x >= minX && x < maxX && y >= minY && y < maxY;
                    EXPECT_EQ(expected, changed) << x << "," << y;
                    if (!turned) {
                        EXPECT_EQ(normal.at(x, y) != f.fill, changed) << x << "," << y;
                    }
                }
        }
    EXPECT_GT(written, 0);
}

// A glyph, its outline or a TV border image placed at the far end of the
// int range, beyond every surface, where its far edges do not fit in an int:
// nothing drawn (and, under the sanitizers, no overflow on the way).
TEST_F(GlyphDraw, GlyphsBeyondEverySurfaceDrawNothing)
{
    const std::vector<uint8_t> cov(10 * 8, 255);
    const Glyph g{cov.data(), 8, 10, 10, false};
    const Box whole{0, 0, 13, 15};
    const struct {
        const char* name;
        int x, y;
    } places[] = {
        {"right", INT_MAX - 4, 2},
        {"below", 2, INT_MAX - 3},
        {"right and below", INT_MAX, INT_MAX},
    };
    for (const auto& at : places)
        for (const int drawer : {int(DRAW_NORMAL), int(DRAW_OUTLINE), -1}) {
            SCOPED_TRACE(testing::Message() << at.name << ", drawer " << drawer);
            MemSurface m(16, 14, 2);
            m.fill(0x00102030);
            if (drawer < 0) {
                uint32_t* image = nullptr;
                int w = 0, h = 0;
                ASSERT_TRUE(BorderEffect(cov.data(), 10, 8, 10, 2, 0xFF336699, 0, &image, &w, &h));
                DrawBorderImage(m.target, image, w, h, at.x, at.y, whole, NoRotation(), 0xFF336699,
                                0, 0);
                free(image);
            } else {
                DrawGlyph(m.target, g, at.x, at.y, whole, NoRotation(),
                          MakePaint(static_cast<Drawer>(drawer), 0xFF336699, 0xFF000000));
            }
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 16; ++x)
                    EXPECT_EQ(0x00102030u, m.at(x, y)) << x << "," << y;
        }
}

// A rotation by no number of degrees (or with no vertical scale) draws
// nothing, in the TV border as in the glyph drawers.
TEST_F(GlyphDraw, TvBorderTurnedByNoNumberDrawsNothing)
{
    const std::vector<uint8_t> cov(10 * 8, 255);
    const Glyph g{cov.data(), 8, 10, 10, false};
    const float kNan = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        Rotation rot;
    } cases[] = {
        {"angle NaN", Rotation{kNan, -1.0f, -1, -1, -1, -1, -1, -1}},
        {"angle +inf", Rotation{kInf, -1.0f, -1, -1, -1, -1, -1, -1}},
        {"angle -inf, limits given", Rotation{-kInf, -1.0f, 7, 6, 0, 15, 0, 13}},
        {"vertical scale NaN", Rotation{0.0f, kNan, -1, -1, -1, -1, -1, -1}},
        {"vertical scale NaN, turned", Rotation{30.0f, kNan, -1, -1, -1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t* image = nullptr;
        int w = 0, h = 0;
        ASSERT_TRUE(BorderEffect(cov.data(), 10, 8, 10, 2, 0xFF336699, 0, &image, &w, &h));
        MemSurface border(16, 14, 2), normal(16, 14, 2);
        border.fill(0x00102030);
        normal.fill(0x00102030);
        DrawBorderImage(border.target, image, w, h, 2, 2, Whole(border.target), c.rot, 0xFF336699,
                        0, 0);
        free(image);
        DrawGlyph(normal.target, g, 2, 2, Whole(normal.target), c.rot,
                  MakePaint(DRAW_NORMAL, 0xFF336699, 0));
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 16; ++x) {
                EXPECT_EQ(0x00102030u, normal.at(x, y)) << x << "," << y;
                EXPECT_EQ(0x00102030u, border.at(x, y)) << x << "," << y;
            }
    }
}

// A surface described in a wider format than its rows hold (16-bit rows
// described as 32-bit): writes stay within each row's pitch.
TEST_F(GlyphDraw, DescribedWiderThanItsRows)
{
    std::vector<uint8_t> memory(4 * 8 * 2 + 16, 0xAA); // 4 rows of 8 16-bit pixels, then a guard
    const Target t{memory.data(), 16, 2, 8, 4};        // claims 8 pixels of 4 bytes a row
    const uint8_t full[64] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    const Glyph g{full, 8, 8, 8, false};
    const Rotation rotations[] = {NoRotation(), Rotation{30.0f, 1.0f, 4, 2, -1, -1, -1, -1}};
    for (const Rotation& r : rotations) {
        DrawGlyph(t, g, 0, 0, Whole(t), r, MakePaint(DRAW_NORMAL, 0xFFFFFFFF, 0xFF000000));
        DrawGlyph(t, g, 0, 0, Whole(t), r, MakePaint(DRAW_BGBLEND, 0xFF123456, 0));
    }
    for (size_t i = 4 * 16; i < memory.size(); ++i)
        EXPECT_EQ(0xAA, memory[i]) << "byte " << i;
    EXPECT_EQ(0x56, memory[0]); // the rows themselves were drawn (last: the blend colour)
}
