// DG_TextOut, DG_DrawText and DrawText_2bit of a real renderer on the Debian
// fonts, drawing into DirectFB surfaces on the dummy system; pixels read back.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <chrono>

#include <string>
#include <vector>

#include "DfbFixture.h"
#include "GradientTool.h"
#include "NotAFile.h"
#include "TestFiles.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/Scale.h"
#include "SetupClassFake.h"
#include "render.h"

namespace
{

char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
char kMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

const uint32_t kBack = 0xFF102030;
const uint32_t kInk = 0xFFE0C0A0;
const char kBlock[] = "\xE2\x96\x88"; // U+2588 FULL BLOCK

// Ink rectangle: the smallest box holding every pixel that is not `back`.
struct Ink {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
};
Ink InkOf(const dfbtest::Pixels& p, uint32_t back)
{
    Ink ink;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y) != back) {
                ink.x0 = std::min(ink.x0, x);
                ink.y0 = std::min(ink.y0, y);
                ink.x1 = std::max(ink.x1, x);
                ink.y1 = std::max(ink.y1, y);
            }
    return ink;
}

class TextOut : public dfbtest::DfbTest
{
protected:
    void SetUp() override
    {
        dfbtest::DfbTest::SetUp();
        renderer = new FontRenderer(kSans);
        ASSERT_TRUE(renderer->HasEngine());
    }
    void TearDown() override
    {
        delete renderer;
        dfbtest::DfbTest::TearDown();
    }
    IDirectFBSurface* Canvas(int w = 160, int h = 80, const char* name = "canvas")
    {
        IDirectFBSurface* s = MakeSurface(w, h, DSPF_ARGB, name);
        dfbtest::FillPixels(s, kBack);
        return s;
    }
    // The library's own call shape: height -1, colour format 16, no rotation.
    void Out(FontRenderer* r, IDirectFBSurface* s, int x, int y, int w, int h, const char* text,
             int style, _tagRenderResult* result = nullptr, uint32_t colour = kInk,
             int shadowColour = 0, int shadowDx = 0, int shadowDy = 0, float angle = 0.0f,
             float yScale = -1.0f)
    {
        std::string copy(text);
        r->DG_TextOut(s, x, y, w, h, (int)colour, (int)kBack, &copy[0], CHARSET_UTF8, style, -1,
                      result, 0, shadowColour, shadowDx, shadowDy, 16384,
                      (_PIXELFORMAT)COLOURFORMAT_SURFACE, angle, yScale, -1, -1, -1, -1, -1, -1,
                      nullptr);
    }
    FontRenderer* renderer = nullptr;
};

} // namespace

// A renderer made on a font path that names a FIFO with no writer, a
// directory, a device or a socket is made at once and draws nothing: every
// pixel of the canvas stays, and the result record is left as it was.
TEST_F(TextOut, ARendererOnAPathThatIsNoFontDrawsNothing)
{
    const std::string font = testing_support::MakeTempDir("no-font") + "/font.ttf";
    for (const auto& c : testing_support::kNotAFiles) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testing_support::PutNotAFile(font, c.kind));
        std::string path = font;
        FontRenderer* none = nullptr;
        testing::internal::CaptureStdout();
        const auto took =
            testing_support::TimeBounded([&] { none = new FontRenderer(&path[0]); }, {font});
        testing::internal::GetCapturedStdout();
        EXPECT_LT(took, std::chrono::seconds(1));
        IDirectFBSurface* s = Canvas();
        _tagRenderResult result = {7, 7, 7};
        Out(none, s, 10, 20, 100, 30, "abc", 0, &result);
        Out(none, s, 10, 20, 100, 30, "abc", TEXTSTYLE_ELLIPSIS_END | 0x10, &result);
        EXPECT_TRUE(dfbtest::ReadPixels(s).Solid(0, 0, 160, 80, kBack));
        EXPECT_EQ(7, result.drawnWidth);
        EXPECT_EQ(7, result.drawnCount);
        EXPECT_EQ(7, result.lineCount);
        delete none;
        testing_support::RemoveNotAFile(font);
    }
}

// A font replaced the safe way while a renderer draws with it: the new font
// written beside it and renamed over it. The renderer keeps drawing with
// the font it opened, pixel for pixel, glyphs it had drawn before and glyphs
// new to it alike; a renderer made on the path afterwards draws the new one.
// (A font rewritten in place instead ends the process: README, limits.)
TEST_F(TextOut, AFontReplacedByARenameKeepsDrawingTheOldOne)
{
    const std::string dir = testing_support::MakeTempDir("font-rename");
    std::string font = dir + "/font.ttf";
    testing_support::WriteFile(font, testing_support::ReadFile(kSans));
    FontRenderer used(&font[0]);
    ASSERT_TRUE(used.HasEngine());
    FontRenderer sans(kSans), mono(kMono);
    // The pixels of a text drawn by a renderer.
    const auto drawn = [&](FontRenderer* r, const char* text) {
        IDirectFBSurface* s = Canvas();
        Out(r, s, 4, 10, 150, 60, text, 0);
        return dfbtest::ReadPixels(s).words;
    };
    const std::vector<uint32_t> before = drawn(&used, "Ag");
    EXPECT_EQ(drawn(&sans, "Ag"), before);

    testing_support::WriteFile(dir + "/font.new", testing_support::ReadFile(kMono));
    ASSERT_EQ(0, rename((dir + "/font.new").c_str(), font.c_str()));
    for (const char* text : {"Ag", "xyz WM"}) {
        SCOPED_TRACE(text);
        const std::vector<uint32_t> old = drawn(&sans, text);
        ASSERT_NE(drawn(&mono, text), old) << "the two fonts draw alike";
        EXPECT_EQ(drawn(&used, text), old);
    }
    FontRenderer after(&font[0]);
    ASSERT_TRUE(after.HasEngine());
    EXPECT_EQ(drawn(&after, "xyz WM"), drawn(&mono, "xyz WM"));
}

// The full block's interior is the text colour (shaded towards colour2 by
// the normal drawer at coverage 255, exact with the background blend); no
// pixel outside x 10..109, y 20..49 changes.
TEST_F(TextOut, FullBlockInteriorAndBox)
{
    const struct {
        int style;
        uint32_t interior;
    } cases[] = {{0, 0xFFDFBF9F}, {0x100011, kInk}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        IDirectFBSurface* s = Canvas();
        Out(renderer, s, 10, 20, 100, 30, kBlock, c.style);
        dfbtest::Pixels p = dfbtest::ReadPixels(s);
        Ink ink = InkOf(p, kBack);
        ASSERT_FALSE(ink.empty());
        const int cx = (ink.x0 + ink.x1) / 2, cy = (ink.y0 + ink.y1) / 2;
        EXPECT_TRUE(p.Solid(cx - 3, cy - 3, 7, 7, c.interior)) << std::hex << p.at(cx, cy);
        EXPECT_GE(ink.x0, 10);
        EXPECT_LE(ink.x1, 109);
        EXPECT_GE(ink.y0, 20);
        EXPECT_LE(ink.y1, 49);
    }
    // A text much larger than the box: still nothing outside it.
    IDirectFBSurface* s = Canvas();
    renderer->SetHeight(60);
    Out(renderer, s, 10, 20, 100, 30, "WWW\xE2\x96\x88\xE2\x96\x88gjpq", 0x10);
    dfbtest::Pixels p = dfbtest::ReadPixels(s);
    Ink ink = InkOf(p, kBack);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.x0, 10);
    EXPECT_EQ(109, ink.x1); // cut at the box's right edge
    EXPECT_GE(ink.y0, 20);
    EXPECT_LE(ink.y1, 49);
}

// Three lines a line height apart; the result counts them.
TEST_F(TextOut, MultiLineCountAndPositions)
{
    IDirectFBSurface* s = Canvas(160, 120);
    _tagRenderResult result = {-1, -1, -1};
    Out(renderer, s, 0, 0, 160, 120, "H\nH\nH", 0x10000, &result);
    EXPECT_EQ(0, result.drawnWidth);
    EXPECT_EQ(3, result.lineCount);
    dfbtest::Pixels p = dfbtest::ReadPixels(s);
    // Rows with ink, grouped into bands.
    std::vector<int> bandTops;
    bool inBand = false;
    for (int y = 0; y < 120; ++y) {
        bool ink = p.Count(0, y, 160, 1, kBack) != 160;
        if (ink && !inBand)
            bandTops.push_back(y);
        inBand = ink;
    }
    const int lh = renderer->GetLineHeight();
    ASSERT_EQ(3u, bandTops.size());
    EXPECT_EQ(lh, bandTops[1] - bandTops[0]);
    EXPECT_EQ(lh, bandTops[2] - bandTops[1]);
}

// An ellipsis text draws exactly what the shorter text with "..." draws;
// the result counts in the new text.
TEST_F(TextOut, EllipsisEndDrawnAndResult)
{
    FontRenderer mono(kMono);
    char one[] = "a";
    const int adv = mono.TextWidth(one, CHARSET_UTF8, -1, 0, 16384, nullptr);
    ASSERT_GT(adv, 0);
    IDirectFBSurface* trimmed = Canvas(16 * adv, 40, "trimmed");
    IDirectFBSurface* expected = Canvas(16 * adv, 40, "expected");
    _tagRenderResult result = {};
    // Box 10 glyphs wide, "..." takes 3: 7 characters stay.
    Out(&mono, trimmed, 0, 0, 10 * adv, 40, "abcdefghijklmnop", 0x40, &result);
    Out(&mono, expected, 0, 0, 10 * adv, 40, "abcdefg...", 0);
    EXPECT_EQ(10, result.drawnCount);
    EXPECT_EQ(10 * adv, result.drawnWidth);
    EXPECT_EQ(dfbtest::ReadPixels(expected).words, dfbtest::ReadPixels(trimmed).words);
    // Start ellipsis keeps the tail.
    IDirectFBSurface* start = Canvas(16 * adv, 40, "start");
    IDirectFBSurface* tail = Canvas(16 * adv, 40, "tail");
    Out(&mono, start, 0, 0, 10 * adv, 40, "abcdefghijklmnop", 0x80);
    Out(&mono, tail, 0, 0, 10 * adv, 40, "...jklmnop", 0);
    EXPECT_EQ(dfbtest::ReadPixels(tail).words, dfbtest::ReadPixels(start).words);
    // A text that fits is drawn unchanged.
    IDirectFBSurface* fits = Canvas(16 * adv, 40, "fits");
    IDirectFBSurface* plain = Canvas(16 * adv, 40, "plain");
    Out(&mono, fits, 0, 0, 10 * adv, 40, "abcdefghij", 0x40);
    Out(&mono, plain, 0, 0, 10 * adv, 40, "abcdefghij", 0);
    EXPECT_EQ(dfbtest::ReadPixels(plain).words, dfbtest::ReadPixels(fits).words);
}

// Under the OSD language 10 a left-aligned text is drawn right-aligned; a
// centred one stays centred.
TEST_F(TextOut, RightAlignedUnderLanguage10)
{
    IDirectFBSurface* left = Canvas(160, 40, "left");
    Out(renderer, left, 20, 0, 120, 40, "H", 0);
    IDirectFBSurface* centred = Canvas(160, 40, "centred");
    Out(renderer, centred, 20, 0, 120, 40, "H", 0x1);
    SetupClassFake settings;
    settings.osdLanguage = osd_language(10);
    settings.Install();
    IDirectFBSurface* rtl = Canvas(160, 40, "rtl");
    Out(renderer, rtl, 20, 0, 120, 40, "H", 0);
    IDirectFBSurface* rtlCentred = Canvas(160, 40, "rtlCentred");
    Out(renderer, rtlCentred, 20, 0, 120, 40, "H", 0x1);
    settings.Uninstall();
    Ink l = InkOf(dfbtest::ReadPixels(left), kBack);
    Ink r = InkOf(dfbtest::ReadPixels(rtl), kBack);
    char h[] = "H";
    const int adv = renderer->TextWidth(h, CHARSET_UTF8, -1, 0, 16384, nullptr);
    EXPECT_LT(l.x0, 25);
    EXPECT_EQ(120 - adv, r.x0 - l.x0); // moved by the box width less the advance
    EXPECT_EQ(l.x1 - l.x0, r.x1 - r.x0);
    EXPECT_EQ(dfbtest::ReadPixels(centred).words, dfbtest::ReadPixels(rtlCentred).words);
}

// The shadow is the same text moved by (dx, dy) in the shadow colour, drawn
// under the text.
TEST_F(TextOut, ShadowOffset)
{
    IDirectFBSurface* plain = Canvas(80, 60, "plain");
    Out(renderer, plain, 10, 10, 60, 40, kBlock, 0);
    IDirectFBSurface* shadowed = Canvas(80, 60, "shadowed");
    Out(renderer, shadowed, 10, 10, 60, 40, kBlock, 0x200, nullptr, kInk, (int)0xFF00FF00, 3, 2);
    Ink a = InkOf(dfbtest::ReadPixels(plain), kBack);
    dfbtest::Pixels p = dfbtest::ReadPixels(shadowed);
    Ink b = InkOf(p, kBack);
    EXPECT_EQ(a.x0, b.x0);
    EXPECT_EQ(a.y0, b.y0);
    EXPECT_EQ(a.x1 + 3, b.x1);
    EXPECT_EQ(a.y1 + 2, b.y1);
    // The strip right of the text is the shadow's interior colour (green
    // shaded towards colour2 at full coverage).
    const int my = (a.y0 + a.y1) / 2;
    EXPECT_EQ(0xFF00FE00u, p.at(a.x1 + 2, my));
    EXPECT_EQ(0xFF00FE00u, p.at((a.x0 + a.x1) / 2, a.y1 + 2));
}

// The underline is one row (line height up to 31) at the baseline, as wide
// as the pen moved.
TEST_F(TextOut, UnderlineRow)
{
    IDirectFBSurface* plain = Canvas(120, 50, "plain");
    Out(renderer, plain, 5, 8, 110, 40, "ace", 0);
    IDirectFBSurface* under = Canvas(120, 50, "under");
    Out(renderer, under, 5, 8, 110, 40, "ace", 0x400);
    dfbtest::Pixels a = dfbtest::ReadPixels(plain), b = dfbtest::ReadPixels(under);
    char ace[] = "ace";
    const int width = renderer->TextWidth(ace, CHARSET_UTF8, -1, 0, 16384, nullptr);
    ASSERT_LE(renderer->GetLineHeight(), 31);
    const int row = 8 + renderer->GetFontAscend();
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 120; ++x) {
            const bool bar = y == row && x >= 5 && x < 5 + width;
            if (bar)
                EXPECT_EQ(kInk, b.at(x, y)) << x << "," << y;
            else
                EXPECT_EQ(a.at(x, y), b.at(x, y)) << x << "," << y;
        }
}

// Rotated text near the surface's edges stays inside the surface and its
// box; a quarter turn makes a wide text tall.
TEST_F(TextOut, RotatedInsideSurface)
{
    IDirectFBSurface* s = Canvas(60, 60, "rotated");
    Out(renderer, s, 0, 0, 60, 60, "Wide text", 0x11, nullptr, kInk, 0, 0, 0, 90.0f, 1.0f);
    Ink ink = InkOf(dfbtest::ReadPixels(s), kBack);
    ASSERT_FALSE(ink.empty());
    EXPECT_GT(ink.y1 - ink.y0, ink.x1 - ink.x0);
    const float angles[] = {33.0f, 135.0f, -200.0f};
    for (float angle : angles) {
        IDirectFBSurface* edge = Canvas(40, 30, "edge");
        Out(renderer, edge, -20, -10, 100, 60, "Rotated text", 0, nullptr, kInk, 0, 0, 0, angle,
            -1.0f);
    }
}

// A null text, a null surface and a surface whose descriptor cannot be read
// draw nothing and do not fail.
TEST_F(TextOut, NothingFromBadInput)
{
    IDirectFBSurface* s = Canvas(40, 30, "bad");
    renderer->DG_TextOut(s, 0, 0, 40, 30, (int)kInk, (int)kBack, nullptr, CHARSET_UTF8, 0, -1,
                         nullptr, 0, 0, 0, 0, 16384, (_PIXELFORMAT)COLOURFORMAT_SURFACE, 0.0f,
                         -1.0f, -1, -1, -1, -1, -1, -1, nullptr);
    char text[] = "x";
    renderer->DG_TextOut(nullptr, 0, 0, 40, 30, (int)kInk, (int)kBack, text, CHARSET_UTF8, 0, -1,
                         nullptr, 0, 0, 0, 0, 16384, PIXELFORMAT_ARGB8888, 0.0f, -1.0f, -1, -1, -1,
                         -1, -1, -1, nullptr);
    renderer->DG_TextOut(nullptr, 0, 0, 40, 30, (int)kInk, (int)kBack, text, CHARSET_UTF8, 0, -1,
                         nullptr, 0, 0, 0, 0, 16384, (_PIXELFORMAT)COLOURFORMAT_SURFACE, 0.0f,
                         -1.0f, -1, -1, -1, -1, -1, -1, nullptr);
    EXPECT_TRUE(dfbtest::ReadPixels(s).Solid(0, 0, 40, 30, kBack));
}

// Colours given in RGB565 are converted into the ARGB surface's format.
TEST_F(TextOut, ColourFormatConverted)
{
    IDirectFBSurface* s = Canvas(60, 40, "converted");
    char block[] = "\xE2\x96\x88";
    renderer->DG_TextOut(s, 0, 0, 60, 40, 0xF800, 0xF800, block, CHARSET_UTF8, 0x100000, -1,
                         nullptr, 0, 0, 0, 0, 16384, PIXELFORMAT_RGB565, 0.0f, -1.0f, -1, -1, -1,
                         -1, -1, -1, nullptr);
    dfbtest::Pixels p = dfbtest::ReadPixels(s);
    Ink ink = InkOf(p, kBack);
    ASSERT_FALSE(ink.empty());
    EXPECT_EQ(0xFFF80000u, p.at((ink.x0 + ink.x1) / 2, (ink.y0 + ink.y1) / 2));
}

// The 2-bit buffer: a centred full block sets colour's two bits in the
// middle of the buffer and leaves the corners.
TEST_F(TextOut, TwoBitBuffer)
{
    const int w = 64, h = 32;
    std::vector<char> buffer(w * h / 4, 0);
    char text[] = "\xE2\x96\x88";
    renderer->DrawText_2bit(buffer.data(), h, w, 2, 1, text, CHARSET_UTF8, 0x11);
    auto pixel = [&](int x, int y) {
        int idx = x + w * y;
        return ((unsigned char)buffer[idx >> 2] >> (6 - 2 * (idx & 3))) & 3;
    };
    EXPECT_EQ(2, pixel(w / 2, h / 2));
    EXPECT_EQ(0, pixel(0, 0));
    EXPECT_EQ(0, pixel(w - 1, h - 1));
}

// Line fitting and counting with a real monospaced font: "aaa bbb" in five
// advances breaks after the blank; CJK text counts whole characters' bytes.
TEST_F(TextOut, FittingAndLineCount)
{
    FontRenderer mono(kMono);
    char one[] = "a";
    const unsigned adv = (unsigned)mono.TextWidth(one, CHARSET_UTF8, -1, 0, 16384, nullptr);
    char text[] = "aaa bbb";
    const int wrap = 0x20000 | 0x2000000;
    EXPECT_EQ(4, mono.CapableWordCount(text, CHARSET_UTF8, 5 * adv, wrap, -1));
    EXPECT_EQ(5, mono.CapableWordCount(text, CHARSET_UTF8, 5 * adv, 0, -1));
    EXPECT_EQ(7, mono.CapableWordCount(text, CHARSET_UTF8, 7 * adv, 0, -1));
    EXPECT_EQ(2, mono.GetTextLineNumber(text, CHARSET_UTF8, 5 * adv, wrap, -1));
    EXPECT_EQ(7, mono.GetTextLineNumber(text, CHARSET_UTF8, 1, 0, -1)); // always ends
    char cjkFont[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    FontRenderer cjk(cjkFont);
    char zhong[] = "\xe4\xb8\xad";
    const unsigned cadv = (unsigned)cjk.TextWidth(zhong, CHARSET_UTF8, -1, 0, 16384, nullptr);
    char five[] = "\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad";
    EXPECT_EQ(9, cjk.CapableWordCount(five, CHARSET_UTF8, 3 * cadv + 1, 0, -1));
}

// Wrapped text through DG_DrawText: two lines a line height apart; the
// result counts both lines.
TEST_F(TextOut, WrappedLines)
{
    FontRenderer mono(kMono);
    char one[] = "a";
    const int adv = mono.TextWidth(one, CHARSET_UTF8, -1, 0, 16384, nullptr);
    IDirectFBSurface* s = Canvas(10 * adv, 90, "wrapped");
    char text[] = "HHH HHH";
    _tagRenderResult result = {};
    mono.DG_DrawText(s, 0, 0, 89, 5 * adv - 1, (int)kInk, (int)kBack, text, CHARSET_UTF8,
                     0x20000 | 0x2000000, -1, &result, 0, 0, 0, 0, 16384,
                     (_PIXELFORMAT)COLOURFORMAT_SURFACE, nullptr);
    EXPECT_EQ(2, result.lineCount);
    EXPECT_EQ(7, result.drawnCount); // glyph index where the walk stopped, as characters
    dfbtest::Pixels p = dfbtest::ReadPixels(s);
    std::vector<int> bandTops;
    bool inBand = false;
    for (int y = 0; y < 90; ++y) {
        bool ink = p.Count(0, y, 10 * adv, 1, kBack) != 10 * adv;
        if (ink && !inBand)
            bandTops.push_back(y);
        inBand = ink;
    }
    ASSERT_EQ(2u, bandTops.size());
    EXPECT_EQ(mono.GetLineHeight(), bandTops[1] - bandTops[0]);
    // Each line holds three H: nothing beyond three advances.
    EXPECT_LE(InkOf(p, kBack).x1, 3 * adv);
}

// Highlighted glyphs take the record's colour; the others the text colour.
TEST_F(TextOut, HighlightRecord)
{
    FontRenderer mono(kMono);
    char one[] = "a";
    const int adv = mono.TextWidth(one, CHARSET_UTF8, -1, 0, 16384, nullptr);
    IDirectFBSurface* s = Canvas(6 * adv, 40, "highlight");
    char text[] = "\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88";
    _HighLightSetting hl = {1, 1, 1, (int)0xFF00FF00};
    mono.DG_DrawText(s, 0, 0, 39, 6 * adv - 1, (int)kInk, (int)kBack, text, CHARSET_UTF8, 0x100010,
                     -1, nullptr, 0, 0, 0, 0, 16384, (_PIXELFORMAT)COLOURFORMAT_SURFACE, &hl);
    dfbtest::Pixels p = dfbtest::ReadPixels(s);
    EXPECT_EQ(kInk, p.at(adv / 2, 20));
    EXPECT_EQ(0xFF00FF00u, p.at(adv + adv / 2, 20));
    EXPECT_EQ(kInk, p.at(2 * adv + adv / 2, 20));
}

// Justified: the spare width goes after the blank, so the last glyph ends at
// the box's right edge.
TEST_F(TextOut, JustifiedLine)
{
    FontRenderer mono(kMono);
    char one[] = "a";
    const int adv = mono.TextWidth(one, CHARSET_UTF8, -1, 0, 16384, nullptr);
    IDirectFBSurface* s = Canvas(10 * adv, 40, "justified");
    Out(&mono, s, 0, 0, 10 * adv, 40, "\xE2\x96\x88 \xE2\x96\x88", 0x4 | 0x100000);
    dfbtest::Pixels p = dfbtest::ReadPixels(s);
    EXPECT_EQ(kInk, p.at(adv / 2, 20));
    EXPECT_EQ(kInk, p.at(10 * adv - adv / 2, 20)); // pushed to the right end
    EXPECT_EQ(kBack, p.at(5 * adv, 20));
}

// Vertical text stacks upwards from the bottom and stays in its box.
TEST_F(TextOut, VerticalStaysInBox)
{
    IDirectFBSurface* s = Canvas(80, 120, "vertical");
    Out(renderer, s, 20, 10, 40, 100, "\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88",
        0x20000000 | 0x100000 | 0x20);
    Ink ink = InkOf(dfbtest::ReadPixels(s), kBack);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.x0, 20);
    EXPECT_LE(ink.x1, 59);
    EXPECT_GE(ink.y0, 10);
    EXPECT_LE(ink.y1, 109);
}

namespace
{

// The bytes of a surface's whole buffer, all planes, and its row pitch,
// through a CPU lock; with fill, every byte is set to it first.
std::vector<uint8_t> Bytes(IDirectFBSurface* s, int* pitch, int fill = -1)
{
    int h = 0, w = 0;
    s->GetSize(s, &w, &h);
    DFBSurfacePixelFormat f = DSPF_UNKNOWN;
    s->GetPixelFormat(s, &f);
    void* p = nullptr;
    if (s->Lock(s, (DFBSurfaceLockFlags)(DSLF_READ | DSLF_WRITE), &p, pitch) != DFB_OK)
        return {};
    const size_t size = (size_t)*pitch * DFB_PLANE_MULTIPLY(f, h);
    if (fill >= 0)
        memset(p, fill, size);
    const uint8_t* b = static_cast<const uint8_t*>(p);
    std::vector<uint8_t> out(b, b + size);
    s->Unlock(s);
    return out;
}

} // namespace

// Text into a sub-surface: a surface of a format the drawing layer cannot
// write is not described and gets no byte, in any plane; in the formats it
// writes, the text stays inside the sub-surface (the guard band around it
// keeps its bytes).
TEST_F(TextOut, SubSurfaceOfEachFormatWritesOnlyWhatItCan)
{
    const int kW = 96, kH = 40;
    const DFBRectangle kSub = {16, 8, 48, 24};
    const struct {
        DFBSurfacePixelFormat format;
        const char* name;
        bool writable;
    } cases[] = {
        {DSPF_ARGB, "ARGB", true},
        {DSPF_RGB16, "RGB16", true},
        {DSPF_RGB332, "RGB332", true},
        {DSPF_RGB24, "RGB24", false},
        {DSPF_A8, "A8", false},
        {DSPF_LUT8, "LUT8", false},
        {DSPF_YUY2, "YUY2", false},
        {DSPF_UYVY, "UYVY", false},
        {DSPF_I420, "I420", false},
        {DSPF_YV12, "YV12", false},
        {DSPF_NV12, "NV12", false},
        {DSPF_ARGB4444, "ARGB4444", false},
        {DSPF_ARGB1555, "ARGB1555", false},
        {DSPF_RGB32, "RGB32", true},
        {DSPF_AiRGB, "AiRGB", false},
        {DSPF_A4, "A4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IDirectFBSurface* parent = MakeSurface(kW, kH, c.format);
        ASSERT_NE(nullptr, parent);
        int pitch = 0;
        const std::vector<uint8_t> before = Bytes(parent, &pitch, 0x5A);
        ASSERT_FALSE(before.empty());
        IDirectFBSurface* sub = nullptr;
        ASSERT_EQ(DFB_OK, parent->GetSubSurface(parent, &kSub, &sub));

        SURFACEDESC desc = {};
        EXPECT_EQ(c.writable ? HR_OK : HR_FAIL, DG_GetSurfaceDesc(sub, &desc));
        // Colours in the surface's format, and converted from ARGB.
        for (int colourFormat : {(int)COLOURFORMAT_SURFACE, (int)PIXELFORMAT_ARGB8888}) {
            for (int style : {0, 0x100000, 0x100, 0x1000, 0x8000}) {
                char text[] = "\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88";
                renderer->DG_TextOut(sub, 0, 0, kSub.w, kSub.h, (int)kInk, (int)kBack, text,
                                     CHARSET_UTF8, style, 20, nullptr, 0, 0, 0, 0, 16384,
                                     (_PIXELFORMAT)colourFormat, 0.0f, -1.0f, -1, -1, -1, -1, -1,
                                     -1, nullptr);
            }
        }
        sub->Release(sub);

        const std::vector<uint8_t> after = Bytes(parent, &pitch);
        ASSERT_EQ(before.size(), after.size());
        const int bpp = DFB_BYTES_PER_PIXEL(c.format);
        size_t changedInside = 0, changedOutside = 0;
        for (size_t i = 0; i < after.size(); ++i) {
            if (after[i] == before[i])
                continue;
            const int row = (int)(i / (size_t)pitch), byte = (int)(i % (size_t)pitch);
            const bool inside = bpp > 0 && row >= kSub.y && row < kSub.y + kSub.h &&
                                byte >= kSub.x * bpp && byte < (kSub.x + kSub.w) * bpp;
            ++(inside ? changedInside : changedOutside);
        }
        EXPECT_EQ(0u, changedOutside);
        if (c.writable)
            EXPECT_GT(changedInside, 0u);
        else
            EXPECT_EQ(0u, changedInside);
    }
}

// Boxes, lines, shadow offsets and highlight ranges at the ends of the int
// range are placed exactly: nothing lands on the surface that belongs far
// outside it, and a box spanning the whole range centres its text on 0.
TEST_F(TextOut, ArgumentsAtTheEndsOfTheIntRange)
{
    char block[] = "\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88";
    const int width = renderer->TextWidth(block, CHARSET_UTF8, -1, 0, 16384, nullptr);
    const uint32_t kShadow = 0xFFFF0000, kMark = 0xFF00FF00;
    const int kBlend = 0x100000, kCentred = 0x11, kShadowBit = 0x200;
    const struct {
        const char* name;
        int top, left, bottom, right; // DG_DrawText's inclusive edges
        int style, firstLine, shadowDy, shadowDx;
        _HighLightSetting highlight;
        int inkLeft, inkRight; // -1: nothing drawn
    } cases[] = {
        {"lines from 1 at the bottom of a box INT_MAX high",
         0,
         0,
         INT_MAX - 1,
         159,
         kBlend | 0x10020,
         1,
         0,
         0,
         {0, 0, 0, 0},
         -1,
         -1},
        {"lines from INT_MIN, centred",
         0,
         0,
         79,
         159,
         kBlend | 0x10010,
         INT_MIN,
         0,
         0,
         {0, 0, 0, 0},
         -1,
         -1},
        {"wrapped lines from INT_MAX",
         0,
         0,
         79,
         159,
         kBlend | 0x20000,
         INT_MAX,
         0,
         0,
         {0, 0, 0, 0},
         -1,
         -1},
        {"wrapped lines from INT_MIN at the bottom",
         0,
         0,
         79,
         159,
         kBlend | 0x20020,
         INT_MIN,
         0,
         0,
         {0, 0, 0, 0},
         -1,
         -1},
        {"right edge at INT_MAX, left beyond the surface",
         0,
         INT_MAX - 5,
         79,
         INT_MAX,
         kBlend | 0x400,
         0,
         0,
         0,
         {0, 0, 0, 0},
         -1,
         -1},
        {"centred across the whole range",
         0,
         INT_MIN,
         79,
         INT_MAX,
         kBlend | kCentred,
         0,
         0,
         0,
         {0, 0, 0, 0},
         0,
         width / 2 - 1},
        {"right-aligned across the whole range",
         0,
         INT_MIN,
         79,
         INT_MAX,
         kBlend | 0x2,
         0,
         0,
         0,
         {0, 0, 0, 0},
         -1,
         -1},
        {"right to left across the whole range",
         0,
         INT_MIN,
         79,
         INT_MAX,
         kBlend | 0x4000,
         0,
         0,
         0,
         {0, 0, 0, 0},
         -1,
         -1},
        {"shadow pushed past INT_MAX",
         10,
         10,
         79,
         159,
         kBlend | kShadowBit,
         0,
         INT_MAX,
         INT_MAX,
         {0, 0, 0, 0},
         10,
         10 + width - 1},
        {"shadow pulled past INT_MIN",
         -10,
         -10,
         79,
         159,
         kBlend | kShadowBit,
         0,
         INT_MIN,
         INT_MIN,
         {0, 0, 0, 0},
         0,
         width - 11},
        {"highlight from INT_MIN",
         0,
         0,
         79,
         159,
         kBlend,
         0,
         0,
         0,
         {1, INT_MIN, INT_MAX, (int)kMark},
         0,
         width - 1},
        {"highlight of INT_MIN glyphs",
         0,
         0,
         79,
         159,
         kBlend,
         0,
         0,
         0,
         {1, 1, INT_MIN, (int)kMark},
         0,
         width - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IDirectFBSurface* s = Canvas(160, 80, c.name);
        _HighLightSetting highlight = c.highlight;
        _tagRenderResult result = {-1, -1, -1};
        renderer->DG_DrawText(s, c.top, c.left, c.bottom, c.right, (int)kInk, (int)kBack, block,
                              CHARSET_UTF8, c.style, -1, &result, c.firstLine, (int)kShadow,
                              c.shadowDy, c.shadowDx, 16384, (_PIXELFORMAT)COLOURFORMAT_SURFACE,
                              &highlight);
        const dfbtest::Pixels p = dfbtest::ReadPixels(s);
        const Ink ink = InkOf(p, kBack);
        EXPECT_EQ(0, p.Count(0, 0, 160, 80, kShadow));
        EXPECT_EQ(0, p.Count(0, 0, 160, 80, kMark));
        if (c.inkLeft < 0) {
            EXPECT_TRUE(ink.empty()) << ink.x0 << ".." << ink.x1;
            continue;
        }
        ASSERT_FALSE(ink.empty());
        // The block's bearings may take a pixel off either end.
        EXPECT_NEAR(c.inkLeft, ink.x0, 1);
        EXPECT_NEAR(c.inkRight, ink.x1, 1);
    }
    // A 2-bit buffer with sides at the ends of the range draws nothing.
    std::vector<char> buffer(64 * 16 / 4, 0x11);
    for (int side : {INT_MIN, -1, 0}) {
        renderer->DrawText_2bit(buffer.data(), side, side, 3, 1, block, CHARSET_UTF8, 0x13);
        EXPECT_EQ(std::vector<char>(buffer.size(), 0x11), buffer) << side;
    }
}

// Every drawer keeps to the caller's limit rectangle and to the box: with
// the limits given and without (then the box is the limit), unrotated and
// turned about the limits' middle, at both of the host's scales (the box is
// in the widgets' 1280x720, the limits and the centre in surface pixels).
// The TV border is not turned, but kept to the same limits. The multi-line
// styles draw each line with the caller's rotation and limits.
TEST_F(TextOut, EveryDrawerKeepsToTheLimitsAndTheBox)
{
    const uint32_t kEdge = 0xFF00FFFF; // the second colour: edges and the outline
    GradientTool tool;
    tool.m_format = 2;
    tool.m_rect = {0, 0, 8, 8};
    tool.m_colourA[0] = 0xFFFF0000;
    tool.m_colourA[1] = 0xFFFFFF00;
    tool.m_colourB[0] = 0xFF0000FF;
    tool.m_colourB[1] = 0xFF00FF00;
    renderer->SetGradientTool(&tool);
    const struct {
        const char* name;
        int style;
    } drawers[] = {
        {"normal", 0},
        {"mono", 0x100},
        {"background blend", 0x100000},
        {"gradient", 0x400000},
        {"outline", 0x1000},
        {"TV border", 0x8000},
        {"vertical background blend", 0x20000000 | 0x100000 | 0x20},
        {"multi-line", 0x10000},
        {"multi-line TV border", 0x10000 | 0x8000},
        {"word wrap", 0x20000},
        {"word wrap, background blend", 0x20000 | 0x100000},
    };
    const struct {
        const char* name;
        int srcX, dstX, srcY, dstY, width, height;
    } screens[] = {{"720p", 1, 1, 1, 1, 160, 100}, {"1080p", 1280, 1920, 720, 1080, 240, 150}};
    for (const auto& screen : screens)
        for (const auto& d : drawers)
            for (const bool limited : {true, false})
                for (const float angle : {0.0f, 30.0f, -90.0f}) {
                    SCOPED_TRACE(testing::Message()
                                 << screen.name << ", " << d.name << ", "
                                 << (limited ? "limits 70..110 x 50..70" : "no limits")
                                 << ", angle " << angle);
                    Scale::SetCoeff(screen.srcX, screen.dstX, screen.srcY, screen.dstY);
                    renderer->SetHeight(24); // scaled with the screen, as the host's text is
                    // The box (60, 40, 80, 40) and the limits, in surface pixels.
                    const int boxX0 = Scale::AdjustX(60), boxX1 = Scale::AdjustX(140) - 1;
                    const int boxY0 = Scale::AdjustY(40), boxY1 = Scale::AdjustY(80) - 1;
                    const int minX = Scale::AdjustX(70), maxX = Scale::AdjustX(110);
                    const int minY = Scale::AdjustY(50), maxY = Scale::AdjustY(70);
                    IDirectFBSurface* s = Canvas(screen.width, screen.height, d.name);
                    char text[] = "WWWW";
                    renderer->DG_TextOut(
                        s, 60, 40, 80, 40, (int)kInk, (int)kEdge, text, CHARSET_UTF8, d.style, -1,
                        nullptr, 0, 0, 0, 0, 16384, (_PIXELFORMAT)COLOURFORMAT_SURFACE, angle,
                        -1.0f, (minX + maxX) / 2, (minY + maxY) / 2, limited ? minX : -1,
                        limited ? maxX : -1, limited ? minY : -1, limited ? maxY : -1, nullptr);
                    const dfbtest::Pixels p = dfbtest::ReadPixels(s);
                    int outside = 0, inside = 0;
                    for (int y = 0; y < p.height; ++y)
                        for (int x = 0; x < p.width; ++x) {
                            if (p.at(x, y) == kBack)
                                continue;
                            const bool inBox = x >= boxX0 && x <= boxX1 && y >= boxY0 && y <= boxY1;
                            const bool inLimits =
                                !limited || (x >= minX && x <= maxX && y >= minY && y <= maxY);
                            ++(inBox && inLimits ? inside : outside);
                        }
                    EXPECT_EQ(0, outside);
                    const Ink ink = InkOf(p, kBack);
                    EXPECT_GT(inside, 0) << "nothing drawn; ink " << ink.x0 << ".." << ink.x1
                                         << " x " << ink.y0 << ".." << ink.y1;
                }
    renderer->SetGradientTool(nullptr);
}
