// Texts with characters their font has no glyph for (an Arabic or Hebrew word
// in the CJK fonts, CJK characters in DejaVu Sans): what is fitted, what is
// measured and what is drawn agree, and the drawing stays within its box,
// plain and under both ellipsis bits, at 1280x720 and at 1920x1080.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "DfbFixture.h"
#include "Platform_Lib/Graphics/Scale.h"
#include "TextFixtures.h"
#include "render.h"

namespace
{

const uint32_t kBack = 0xFF102030;
const uint32_t kInk = 0xFFE0C0A0;

// The keyboard's own font, as the build lays it in its resource directory.
const char kKeyboardFont[] = VELQUIN_BINARY_DIR "/Resource/font/LCUIL.ttf";

struct Case {
    const char* name;
    const char* font;
    std::vector<unsigned long> codes;
};

const Case kCases[] = {
    {"salam in WenQuanYi", text_test::kCjk, {0x633, 0x644, 0x627, 0x645}},
    {"salam in the keyboard font", kKeyboardFont, {0x633, 0x644, 0x627, 0x645}},
    {"shalom in WenQuanYi", text_test::kCjk, {0x5E9, 0x5DC, 0x5D5, 0x5DD}},
    {"shalom in the keyboard font", kKeyboardFont, {0x5E9, 0x5DC, 0x5D5, 0x5DD}},
    {"Latin around lam-alef in WenQuanYi", text_test::kCjk, {0x41, 0x644, 0x627, 0x20, 0x42}},
    {"CJK in DejaVu Sans", text_test::kSans, {0x4E2D, 0x6587, 0x41, 0x42}},
    {"Latin then CJK in DejaVu Sans", text_test::kSans, {0x41, 0x42, 0x4E2D, 0x6587}},
    // Shaped as Arabic, one character DejaVu Sans has no glyph for.
    {"CJK inside salam in DejaVu Sans", text_test::kSans, {0x633, 0x644, 0x4E2D, 0x627, 0x645}},
};

struct Screen {
    const char* name;
    int srcX, dstX, srcY, dstY;
};
const Screen kScreens[] = {{"1280x720", 1, 1, 1, 1}, {"1920x1080", 1280, 1920, 720, 1080}};

const int kStyles[] = {0, TEXTSTYLE_ELLIPSIS_END, TEXTSTYLE_ELLIPSIS_START};

class MissingGlyph : public dfbtest::DfbTest
{
protected:
    void TearDown() override
    {
        Scale::SetCoeff(1, 1, 1, 1);
        dfbtest::DfbTest::TearDown();
    }
    static const int kCanvasW = 480;
    static const int kCanvasH = 100;
    static const int kX = 40, kY = 4;
    struct Drawn {
        std::vector<uint32_t> pixels;
        int outside = 0; // pixels inked outside the box
        _tagRenderResult result = {};
    };
    // The text drawn in a box w x h at (kX, kY) of a fresh canvas.
    static Drawn Draw(FontRenderer& r, const std::string& bytes, int w, int h, int style,
                      char charset = CHARSET_UTF8)
    {
        Drawn d;
        IDirectFBSurface* s = dfbtest::NewSurface(kCanvasW, kCanvasH);
        if (s == nullptr)
            return d;
        dfbtest::FillPixels(s, kBack);
        text_test::Text t(bytes);
        r.DG_TextOut(s, kX, kY, w, h, (int)kInk, (int)kBack, t, charset, style, -1, &d.result, 0, 0,
                     0, 0, 16384, (_PIXELFORMAT)COLOURFORMAT_SURFACE, 0.0f, -1.0f, -1, -1, -1, -1,
                     -1, -1, nullptr);
        d.pixels = dfbtest::ReadPixels(s).words;
        s->Release(s);
        // The box in surface pixels.
        const int x0 = Scale::AdjustX(kX), x1 = Scale::AdjustX(kX + w);
        const int y0 = Scale::AdjustY(kY), y1 = Scale::AdjustY(kY + h);
        for (int y = 0; y < kCanvasH; ++y) {
            for (int x = 0; x < kCanvasW; ++x) {
                if (d.pixels[(size_t)(y * kCanvasW + x)] != kBack &&
                    (x < x0 || x >= x1 || y < y0 || y >= y1))
                    ++d.outside;
            }
        }
        return d;
    }
    static int Width(FontRenderer& r, const std::string& bytes)
    {
        text_test::Text t(bytes);
        return r.TextWidth(t, CHARSET_UTF8, -1, 0, 16384, nullptr);
    }
    // What the renderer draws for the text in a box w wide: the text itself,
    // or its head or tail with "...".
    static std::string Shown(FontRenderer& r, const std::string& bytes, int w, int style)
    {
        if ((style & (TEXTSTYLE_ELLIPSIS_END | TEXTSTYLE_ELLIPSIS_START)) == 0)
            return bytes;
        text_test::Text t(bytes);
        char* trimmed = r.TrimWithEllipsis(t, CHARSET_UTF8, kX, kX + w - 1, style, -1);
        const std::string shown = trimmed != nullptr ? trimmed : bytes;
        free(trimmed);
        return shown;
    }
};

} // namespace

// A character its charset has no code for: decoded as code 0, drawn and
// measured as the blank.
struct Coded {
    const char* name;
    const char* font;
    std::string bytes;
    char charset;
};

const Coded kCoded[] = {
    // Octal escapes: the byte 0x81 (0201), the pairs 81 41 and A1 41 (0241).
    {"Thai byte 0x81", text_test::kCjk, "A\201B", CHARSET_THAI},
    {"Big5 pair 81 41", text_test::kCjk, "A\201AB", CHARSET_BIG5},
    {"GBK pair A1 41", text_test::kSans, "A\241AB", CHARSET_GBK},
};

// The whole text fits a box of its measured width and not one pixel less,
// in one line and not in two, and is drawn as wide as measured: the fitting
// measures every glyph as the width measure and the drawing do.
TEST_F(MissingGlyph, FittingAgreesWithTheMeasure)
{
    std::vector<Coded> texts(std::begin(kCoded), std::end(kCoded));
    for (const Case& c : kCases)
        texts.push_back(Coded{c.name, c.font, text_test::Utf8(c.codes), CHARSET_UTF8});
    for (const Coded& c : texts) {
        FontRenderer r{text_test::Path(c.font)};
        ASSERT_TRUE(r.HasEngine()) << c.font;
        const int length = (int)c.bytes.size();
        for (const Screen& screen : kScreens) {
            Scale::SetCoeff(screen.srcX, screen.dstX, screen.srcY, screen.dstY);
            for (int height : {16, 20, 30}) {
                SCOPED_TRACE(std::string(c.name) + " " + screen.name + " height " +
                             std::to_string(height));
                r.SetHeight(height);
                text_test::Text t(c.bytes);
                const int full = r.TextWidth(t, c.charset, -1, 0, 16384, nullptr);
                ASSERT_GT(full, 0);
                EXPECT_EQ(length, r.CapableWordCount(t, c.charset, full, 0, -1));
                EXPECT_LT(r.CapableWordCount(t, c.charset, full - 1, 0, -1), length);
                EXPECT_EQ(1, r.GetTextLineNumber(t, c.charset, full, 0, -1));
                EXPECT_EQ(2, r.GetTextLineNumber(t, c.charset, full - 1, 0, -1));
                const Drawn d = Draw(r, c.bytes, kCanvasW / 2, r.GetLineHeight(), 0, c.charset);
                EXPECT_EQ(full, d.result.drawnWidth);
                EXPECT_EQ(length, d.result.drawnCount);
            }
        }
    }
}

// In every box from the dots' width to past the text's, plain and under both
// ellipsis bits: what is shown measures no wider than the box, the drawing
// advances as far as the measure says, nothing is inked outside the box, and
// the picture is that of what is shown drawn with room to spare (the box's
// edge cut nothing off).
TEST_F(MissingGlyph, DrawnAsMeasuredWithinTheBox)
{
    for (const Case& c : kCases) {
        FontRenderer r{text_test::Path(c.font)};
        ASSERT_TRUE(r.HasEngine()) << c.font;
        const std::string bytes = text_test::Utf8(c.codes);
        for (const Screen& screen : kScreens) {
            Scale::SetCoeff(screen.srcX, screen.dstX, screen.srcY, screen.dstY);
            for (int height : {16, 20, 30}) {
                r.SetHeight(height);
                const int h = r.GetLineHeight();
                const int full = Width(r, bytes);
                const int dots = Width(r, "...");
                for (int style : kStyles) {
                    for (int box = style == 0 ? full : dots; box <= full + 4; box += 2) {
                        SCOPED_TRACE(std::string(c.name) + " " + screen.name + " height " +
                                     std::to_string(height) + " style " + std::to_string(style) +
                                     " box " + std::to_string(box));
                        const std::string shown = Shown(r, bytes, box, style);
                        const int measured = Width(r, shown);
                        EXPECT_LE(measured, box) << "shown: " << shown;
                        const Drawn inBox = Draw(r, bytes, box, h, style);
                        EXPECT_EQ(0, inBox.outside);
                        const Drawn spare = Draw(r, shown, kCanvasW / 2, h, 0);
                        EXPECT_EQ(measured, spare.result.drawnWidth) << "shown: " << shown;
                        EXPECT_TRUE(inBox.pixels == spare.pixels) << "shown: " << shown;
                    }
                }
            }
        }
    }
}
