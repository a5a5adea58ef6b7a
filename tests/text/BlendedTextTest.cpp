// Background-blended text (TEXTSTYLE_BG_BLEND) pixel for pixel: every pixel
// DG_TextOut writes is the one-pixel background blend of the glyph's
// coverage over the pixel that was there, for Latin and CJK text, in every
// surface format the text path draws, at the host's two scales, with boxes
// that cut the glyphs; and the glyph drawer's runs give the same on real
// glyphs in every blendable format, glyph by glyph.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "DfbFixture.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/Scale.h"
#include "TextFixtures.h"
#include "render.h"
#include "render_pixels.h"

namespace
{

const int kBlend = 0x100000;

// "The quick brown fox jumps over the lazy dog, 0123456789 times!" and 24
// CJK characters: the texts the blended text is timed with.
const char kLatinText[] = "The quick brown fox jumps over the lazy dog, 0123456789 times!";
const char kCjkText[] = "\xe8\xbd\xaf\xe4\xbb\xb6\xe6\x9b\xb4\xe6\x96\xb0\xe6\xad\xa3\xe5\x9c\xa8"
                        "\xe8\xbf\x9b\xe8\xa1\x8c\xe8\xaf\xb7\xe4\xb8\x8d\xe8\xa6\x81\xe5\x85\xb3"
                        "\xe9\x97\xad\xe7\x94\xb5\xe6\xba\x90\xe7\xad\x89\xe5\xbe\x85\xe5\xae\x8c"
                        "\xe6\x88\x90\xe5\x90\x8e\xe9\x87\x8d\xe6\x96\xb0\xe5\x90\xaf\xe5\x8a\xa8";

// A background where neighbouring pixels differ in every channel.
uint32_t Background(int x, int y)
{
    uint32_t v = (uint32_t)(x * 0x9E3779B1u) ^ (uint32_t)(y * 0x85EBCA77u);
    return v ^ (v >> 13);
}

// Surface formats of the text path: the DirectFB format, the drawers' one,
// the bits a pixel holds and a text colour in it.
struct Format {
    DFBSurfacePixelFormat dfb;
    const char* name;
    int format;
    uint32_t mask;
    uint32_t colour;
};
const Format kFormats[] = {
    {DSPF_ARGB, "ARGB", PIXELFORMAT_ARGB8888, 0xFFFFFFFFu, 0xC8E0407Au},
    {DSPF_RGB32, "RGB32", PIXELFORMAT_ARGB8888, 0xFFFFFFFFu, 0x3A17F0C4u},
    {DSPF_RGB16, "RGB16", PIXELFORMAT_RGB565, 0xFFFFu, 0xA5F3u},
    {DSPF_RGB332, "RGB332", PIXELFORMAT_RGB332, 0xFFu, 0x6Du},
};

void Paint(IDirectFBSurface* s, uint32_t mask)
{
    DFBSurfacePixelFormat f;
    s->GetPixelFormat(s, &f);
    const int bpp = DFB_BYTES_PER_PIXEL(f);
    int w = 0, h = 0;
    s->GetSize(s, &w, &h);
    void* data = nullptr;
    int pitch = 0;
    ASSERT_EQ(DFB_OK, s->Lock(s, DSLF_WRITE, &data, &pitch));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = Background(x, y) & mask;
            memcpy((uint8_t*)data + (size_t)y * pitch + (size_t)x * bpp, &v, (size_t)bpp);
        }
    s->Unlock(s);
}

class BlendedText : public dfbtest::DfbTest
{
protected:
    void Out(FontRenderer& r, IDirectFBSurface* s, int x, int y, int w, int h, const char* text,
             int style, uint32_t colour, uint32_t colour2)
    {
        text_test::Text copy(text);
        r.DG_TextOut(s, x, y, w, h, (int)colour, (int)colour2, copy, CHARSET_UTF8, style, -1,
                     nullptr, 0, 0, 0, 0, 16384, (_PIXELFORMAT)COLOURFORMAT_SURFACE, 0.0f, -1.0f,
                     -1, -1, -1, -1, -1, -1, nullptr);
    }
};

// The coverage of every pixel is read from the same text drawn by the
// normal drawer in white towards black on black (its blue is coverage x 255
// >> 8, which is coverage - 1 from 1 up); the blended text must then be the
// one-pixel blend of that coverage over the background, from coverage 32 up,
// and the background below it.
TEST_F(BlendedText, EveryPixelIsTheBackgroundBlendOfItsCoverage)
{
    const struct {
        const char* name;
        const char* font;
        const char* text;
    } texts[] = {{"Latin", text_test::kSans, kLatinText}, {"CJK", text_test::kCjk, kCjkText}};
    const struct {
        const char* name;
        int srcX, dstX, srcY, dstY;
    } screens[] = {{"1280x720", 1, 1, 1, 1}, {"1920x1080", 1280, 1920, 720, 1080}};
    // Boxes in the host's 1280x720: the whole line from an odd column; a
    // line centred in a box lower than it and cut on the right; a line
    // right-aligned in a box narrower than it, cut on the left.
    const struct {
        const char* name;
        int x, y, w, h, style;
    } boxes[] = {{"whole line", 3, 5, 1270, 40, 0},
                 {"cut at the top, bottom and right", 17, 49, 301, 13, 0x10},
                 {"cut on the left", 41, 70, 257, 30, 0x2}};
    for (const auto& screen : screens)
        for (const auto& t : texts) {
            Scale::SetCoeff(screen.srcX, screen.dstX, screen.srcY, screen.dstY);
            FontRenderer renderer(text_test::Path(t.font));
            ASSERT_TRUE(renderer.HasEngine());
            renderer.SetHeight(24);
            const int width = Scale::AdjustX(1280), height = Scale::AdjustY(110);
            for (const auto& box : boxes) {
                IDirectFBSurface* cover = MakeSurface(width, height, DSPF_ARGB, "coverage");
                dfbtest::FillPixels(cover, 0);
                Out(renderer, cover, box.x, box.y, box.w, box.h, t.text, box.style, 0xFFFFFFFFu,
                    0xFF000000u);
                const dfbtest::Pixels coverage = dfbtest::ReadPixels(cover);
                for (const Format& f : kFormats) {
                    SCOPED_TRACE(testing::Message() << screen.name << ", " << t.name << ", "
                                                    << box.name << ", " << f.name);
                    IDirectFBSurface* s = MakeSurface(width, height, f.dfb, f.name);
                    Paint(s, f.mask);
                    Out(renderer, s, box.x, box.y, box.w, box.h, t.text, box.style | kBlend,
                        f.colour, 0);
                    const dfbtest::Pixels px = dfbtest::ReadPixels(s);
                    int bad = 0, blended = 0, edges = 0;
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x) {
                            const uint32_t blue = coverage.at(x, y) & 0xFF;
                            const int a = blue == 0 ? 0 : (int)blue + 1;
                            const uint32_t back = Background(x, y) & f.mask;
                            const uint32_t want =
                                a >= 32 ? glyphdraw::BlendBackground(f.format, f.colour, back, a)
                                        : back;
                            blended += a >= 32;
                            edges += a >= 32 && a < 255;
                            if (px.at(x, y) != want && bad++ < 5)
                                ADD_FAILURE() << "(" << x << ", " << y << ") coverage " << a << ": "
                                              << std::hex << px.at(x, y) << " want " << want
                                              << " over " << back;
                        }
                    EXPECT_EQ(0, bad);
                    // The text was drawn, with its antialiased edges.
                    EXPECT_GT(blended, 200);
                    EXPECT_GT(edges, 100);
                }
            }
        }
}

struct FaceGlyph {
    std::vector<uint8_t> bitmap;
    glyphdraw::Glyph glyph{};
    int advance = 0;
};

// Bitmaps of the text's characters, rendered by FreeType at a pixel height.
std::vector<FaceGlyph> Glyphs(const char* font, const std::vector<unsigned long>& codes, int height)
{
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    std::vector<FaceGlyph> out;
    EXPECT_EQ(0, FT_Init_FreeType(&lib));
    EXPECT_EQ(0, FT_New_Face(lib, font, 0, &face));
    FT_Set_Pixel_Sizes(face, 0, height);
    for (unsigned long code : codes) {
        EXPECT_EQ(0, FT_Load_Char(face, code, FT_LOAD_RENDER));
        const FT_Bitmap& b = face->glyph->bitmap;
        FaceGlyph g;
        for (unsigned r = 0; r < b.rows; ++r)
            g.bitmap.insert(g.bitmap.end(), b.buffer + (ptrdiff_t)r * b.pitch,
                            b.buffer + (ptrdiff_t)r * b.pitch + b.width);
        g.glyph = glyphdraw::Glyph{nullptr, (int)b.rows, (int)b.width, (int)b.width, false};
        g.advance = (int)(face->glyph->advance.x >> 6);
        out.push_back(std::move(g));
    }
    for (FaceGlyph& g : out)
        g.glyph.buffer = g.bitmap.data();
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return out;
}

// Every format the background blend draws (3 with its bytes moved, where
// DirectFB has no match), in memory of the screen's size: each glyph laid
// at every column offset of a run of four, cut by clip boxes on every side,
// is its one-pixel blend over what was there.
TEST(BlendedGlyphs, EveryFormatMatchesThePixelRule)
{
    std::vector<unsigned long> latin, cjk;
    for (const char* p = kLatinText; *p; ++p)
        latin.push_back((unsigned char)*p);
    // Three bytes a character.
    for (const unsigned char* p = (const unsigned char*)kCjkText; *p; p += 3)
        cjk.push_back((unsigned long)(p[0] & 0x0F) << 12 | (unsigned long)(p[1] & 0x3F) << 6 |
                      (p[2] & 0x3F));
    const struct {
        const char* name;
        const char* font;
        const std::vector<unsigned long>& codes;
    } texts[] = {{"Latin", text_test::kSans, latin}, {"CJK", text_test::kCjk, cjk}};
    const struct {
        int format, bytes;
        uint32_t mask, colour;
    } formats[] = {{0, 1, 0xFF, 0x6D},
                   {1, 2, 0xFFFF, 0xA5F3},
                   {2, 4, 0xFFFFFFFF, 0xC8E0407A},
                   {3, 4, 0xFFFFFFFF, 0x40E07AC8}};
    const struct {
        const char* name;
        int width, height, pixels; // the screen and the text's height on it
    } screens[] = {{"1280x720", 1280, 720, 24}, {"1920x1080", 1920, 1080, 36}};
    for (const auto& screen : screens)
        for (const auto& t : texts) {
            const std::vector<FaceGlyph> glyphs = Glyphs(t.font, t.codes, screen.pixels);
            for (const auto& f : formats) {
                SCOPED_TRACE(testing::Message()
                             << screen.name << ", " << t.name << ", format " << f.format);
                // Two rows of text: whole, and cut by a box whose edges run
                // through the glyphs; a few rows at the bottom of the screen.
                const int rows = 4 * screen.pixels, top = screen.height - rows;
                std::vector<uint8_t> memory((size_t)screen.width * screen.height * f.bytes);
                const glyphdraw::Target target{memory.data(), screen.width * f.bytes, f.format,
                                               screen.width, screen.height};
                auto at = [&](int x, int y) {
                    uint32_t v = 0;
                    memcpy(&v, &memory[((size_t)y * screen.width + x) * f.bytes], (size_t)f.bytes);
                    return v;
                };
                for (int y = top; y < screen.height; ++y)
                    for (int x = 0; x < screen.width; ++x) {
                        const uint32_t v = Background(x, y) & f.mask;
                        memcpy(&memory[((size_t)y * screen.width + x) * f.bytes], &v,
                               (size_t)f.bytes);
                    }
                const glyphdraw::Box whole{0, 0, screen.height - 1, screen.width - 1};
                const int cutTop = top + 2 * screen.pixels + screen.pixels / 3;
                const glyphdraw::Box cut{cutTop, 37, cutTop + screen.pixels / 2, 438};
                int bad = 0, drawn = 0;
                int pen = 1;
                for (size_t i = 0; i < glyphs.size(); ++i) {
                    const glyphdraw::Glyph& g = glyphs[i].glyph;
                    if (g.rows == 0 || g.width == 0) {
                        pen += glyphs[i].advance;
                        continue;
                    }
                    for (int line = 0; line < 2; ++line) {
                        // Each glyph one column further in its run of four.
                        const int x = pen + (int)(i % 4), y = top + 2 * line * screen.pixels;
                        const glyphdraw::Box& clip = line == 0 ? whole : cut;
                        std::vector<uint32_t> before;
                        for (int r = 0; r < g.rows; ++r)
                            for (int c = 0; c < g.width; ++c)
                                before.push_back(at(x + c, y + r));
                        glyphdraw::DrawGlyph(target, g, x, y, clip, glyphdraw::NoRotation(),
                                             glyphdraw::Paint{glyphdraw::DRAW_BGBLEND, f.colour, 0,
                                                              kBlend, nullptr, 0, 0});
                        for (int r = 0; r < g.rows; ++r)
                            for (int c = 0; c < g.width; ++c) {
                                const int a = g.buffer[r * g.pitch + c];
                                const uint32_t old = before[(size_t)r * g.width + c];
                                const bool inside = x + c >= clip.left && x + c <= clip.right &&
                                                    y + r >= clip.top && y + r <= clip.bottom;
                                const uint32_t want =
                                    inside && a >= 32
                                        ? glyphdraw::BlendBackground(f.format, f.colour, old, a)
                                        : old;
                                drawn += inside && a >= 32;
                                if (at(x + c, y + r) != want && bad++ < 5)
                                    ADD_FAILURE()
                                        << "glyph " << i << " line " << line << " (" << c << ", "
                                        << r << ") coverage " << a << ": " << std::hex
                                        << at(x + c, y + r) << " want " << want;
                            }
                    }
                    pen += glyphs[i].advance;
                }
                EXPECT_EQ(0, bad);
                EXPECT_GT(drawn, 1000);
                // Nothing above the rows drawn into.
                int above = 0;
                for (int y = 0; y < top; ++y)
                    for (int x = 0; x < screen.width; ++x)
                        above += at(x, y) != 0;
                EXPECT_EQ(0, above);
            }
        }
}

// What the blend keeps for the last colour is kept per thread from its
// first blend on: a thread whose first colour is 0 (transparent black) blends
// that colour too, in the runs of four and in the pixels after them.
TEST(BlendedGlyphs, AThreadsFirstColourMayBeZero)
{
    const uint8_t coverage[11] = {0, 31, 32, 100, 200, 254, 255, 128, 64, 33, 250};
    const glyphdraw::Glyph g{coverage, 1, 11, 11, false};
    uint32_t pixels[11], before[11];
    for (int i = 0; i < 11; ++i)
        pixels[i] = before[i] = Background(i, 0) | 0x80808080u;
    const glyphdraw::Target target{(uint8_t*)pixels, (int)sizeof pixels, 2, 11, 1};
    std::thread([&] {
        glyphdraw::DrawGlyph(
            target, g, 0, 0, glyphdraw::Box{0, 0, 0, 10}, glyphdraw::NoRotation(),
            glyphdraw::Paint{glyphdraw::DRAW_BGBLEND, 0, 0, kBlend, nullptr, 0, 0});
    }).join();
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(coverage[i] >= 32 ? glyphdraw::BlendBackground(2, 0, before[i], coverage[i])
                                    : before[i],
                  pixels[i])
            << "coverage " << (int)coverage[i];
}

} // namespace
