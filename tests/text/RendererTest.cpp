// FontRenderer over real fonts: construction with and without a usable font,
// heights, accessors, glyph strings and text width. Built for the library
// and for flashpane's reduced form.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "Platform_Lib/Graphics/Scale.h"
#include "TextFixtures.h"
#include "render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

using text_test::Path;
using text_test::Text;
using text_test::Utf8;

namespace
{

// Advance in whole pixels of a code at a height, as FreeType gives it.
int FreetypeAdvance(const char* font, unsigned long code, int height)
{
    FT_Library library;
    FT_Face face;
    FT_Init_FreeType(&library);
    FT_New_Face(library, font, 0, &face);
    FT_Set_Pixel_Sizes(face, 0, height);
    FT_Load_Char(face, code, FT_LOAD_NO_BITMAP);
    const int advance = static_cast<int>(face->glyph->advance.x >> 6);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return advance;
}

TEST(Renderer, WithoutAFontItSaysSoOnceAndNeitherMeasuresNorDraws)
{
    const std::string fonts[] = {"/nonexistent/font.ttf", text_test::WriteTruncatedFont()};
    for (const std::string& font : fonts) {
        testing::internal::CaptureStdout();
        FontRenderer renderer{Path(font)};
        Text text("abc");
        int* widths = reinterpret_cast<int*>(1);
        EXPECT_EQ(0, renderer.TextWidth(text, CHARSET_UTF8, -1, 0, 16384, &widths));
        EXPECT_EQ(nullptr, widths);
        EXPECT_EQ(0, renderer.TextWidth(text, CHARSET_UTF8, 30, 0, 16384, nullptr));
        renderer.SetHeight(30);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(renderer.HasEngine()) << font;
        EXPECT_EQ(0, renderer.GetHeight());
        EXPECT_EQ(0, renderer.GetLineHeight());
        EXPECT_EQ(0, renderer.GetFontAscend());
        EXPECT_EQ(0, renderer.GetFontDescent());
        EXPECT_EQ(0, renderer.getFontEngineType());
        unsigned long codes[2] = {'a', 'b'};
        EXPECT_EQ(1, renderer.getLigatureWidth(codes, 2));
        EXPECT_EQ(0, renderer.SetPAR(1, 1));
        const std::string said = "FontRenderer: cannot open font " + font;
        EXPECT_NE(std::string::npos, log.find(said)) << log;
        EXPECT_EQ(log.find(said), log.rfind(said)) << "said once: " << log;
    }
}

TEST(Renderer, HeightChangesScaleRefuseZeroAndKeepMetricsConsistent)
{
    FontRenderer renderer{Path(text_test::kSans)};
    ASSERT_TRUE(renderer.HasEngine());
    EXPECT_EQ(24, renderer.GetHeight());
    EXPECT_EQ(1, renderer.getFontEngineType());

    const struct {
        const char* what;
        int set;
        bool cc;
        int srcY, dstY; // Scale's y coefficient
        int height;     // afterwards
        bool refused;
    } cases[] = {
        {"plain", 30, false, 1, 1, 30, false},
        {"zero", 0, false, 1, 1, 30, true},
        {"negative", -5, false, 1, 1, 30, true},
        {"scaled", 20, false, 720, 1080, 30, false},
        {"closed caption: not scaled", 20, true, 720, 1080, 20, false},
        {"scaled down", 36, false, 1080, 720, 24, false},
    };
    for (const auto& c : cases) {
        Scale::SetCoeff(1, 1, c.srcY, c.dstY);
        testing::internal::CaptureStdout();
        if (c.cc)
            renderer.SetCCHeight(c.set);
        else
            renderer.SetHeight(c.set);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.height, renderer.GetHeight()) << c.what;
        EXPECT_EQ(c.refused, log == "hey!! font height = 0\n") << c.what << ": " << log;
        EXPECT_EQ(renderer.GetFontAscend() - renderer.GetLineHeight(), renderer.GetFontDescent());
        EXPECT_LT(renderer.GetFontDescent(), 0);
        EXPECT_GT(renderer.GetLineHeight(), renderer.GetHeight()) << c.what;
    }
    Scale::SetCoeff(1, 1, 1, 1);
    EXPECT_EQ(0, renderer.SetPAR(0, 1));
    EXPECT_EQ(0, renderer.SetPAR(1, -1));
    EXPECT_EQ(1, renderer.SetPAR(1, 1));
}

TEST(Renderer, GlyphStringsAreMadeReusedCopiedAndFreed)
{
    FontRenderer renderer{Path(text_test::kSans)};
    OTF_GlyphString* gs = nullptr;
    Text abc("abc");
    ASSERT_EQ(3, renderer.Get_OTF_Glyph_String(abc, CHARSET_UTF8, &gs));
    ASSERT_NE(nullptr, gs);
    EXPECT_EQ(3, gs->size);
    EXPECT_EQ(3, gs->used);
    EXPECT_EQ('a', gs->glyphs[0].c);
    EXPECT_EQ('c', gs->glyphs[2].c);
    EXPECT_NE(0u, gs->glyphs[0].glyph_id);

    // A shorter text reuses the array; a longer one gets a new one.
    OTF_Glyph* array = gs->glyphs;
    Text two(Utf8({0x4E2D, 'x'}));
    ASSERT_EQ(2, renderer.Get_OTF_Glyph_String(two, CHARSET_UTF8, &gs));
    EXPECT_EQ(array, gs->glyphs);
    EXPECT_EQ(3, gs->size);
    EXPECT_EQ(2, gs->used);
    EXPECT_EQ(0x4E2D, gs->glyphs[0].c);
    Text five("hello");
    ASSERT_EQ(5, renderer.Get_OTF_Glyph_String(five, CHARSET_UTF8, &gs));
    EXPECT_EQ(5, gs->size);
    EXPECT_EQ('o', gs->glyphs[4].c);

    // Empty text: a record without glyphs.
    OTF_GlyphString* empty = nullptr;
    Text none("");
    EXPECT_EQ(0, renderer.Get_OTF_Glyph_String(none, CHARSET_UTF8, &empty));
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(nullptr, empty->glyphs);
    EXPECT_EQ(0, empty->used);

    // Copies of a range; a range past the end is cut to the glyphs there.
    const struct {
        unsigned start, count;
        std::string codes;
    } copies[] = {{1, 3, "ell"}, {3, 9, "lo"}, {0, 5, "hello"}, {7, 2, ""}};
    OTF_GlyphString* part = nullptr;
    for (const auto& c : copies) {
        EXPECT_EQ(static_cast<int>(c.codes.size()),
                  renderer.OTF_strncpy(&part, *gs, c.start, c.count));
        std::string got;
        for (int i = 0; i < part->used; ++i)
            got += static_cast<char>(part->glyphs[i].c);
        EXPECT_EQ(c.codes, got) << c.start << "+" << c.count;
    }
    renderer.Free_OTF_Glyph_String(&part);
    renderer.Free_OTF_Glyph_String(&empty);
    renderer.Free_OTF_Glyph_String(&gs);
    EXPECT_EQ(nullptr, gs);
    renderer.Free_OTF_Glyph_String(&gs);
}

TEST(Renderer, MonospacedTextIsTheCountTimesTheAdvance)
{
    FontRenderer renderer{Path(text_test::kSansMono)};
    const struct {
        const char* what;
        std::string text;
        char charset;
        int count; // glyphs
    } cases[] = {
        {"Latin", "The quick brown fox jumps over the lazy", CHARSET_UTF8, 39},
        {"a code the font lacks measures as the blank", Utf8({'a', 0x4E2D, 'b'}), CHARSET_UTF8, 3},
        {"UTF-16", text_test::Utf16Le({'x', 'y'}), CHARSET_UTF16LE, 2},
        {"single byte", "\xE9t\xE9", CHARSET_SINGLE_BYTE, 3},
        {"empty", "", CHARSET_UTF8, 0},
    };
    for (int height : {24, 17}) {
        const int advance = FreetypeAdvance(text_test::kSansMono, 'M', height);
        ASSERT_GT(advance, 0);
        for (const auto& c : cases) {
            Text text(c.text);
            int* widths = nullptr;
            EXPECT_EQ(c.count * advance,
                      renderer.TextWidth(text, c.charset, height, 0, 16384, &widths))
                << c.what << " at " << height;
            for (int i = 0; widths != nullptr && i < c.count; ++i)
                EXPECT_EQ(advance, widths[i]) << c.what << " glyph " << i;
            free(widths);
        }
        // The height given applies to the call only.
        EXPECT_EQ(24, renderer.GetHeight());
    }
    // The current height; and the blank and a missing character agree.
    Text missing(Utf8({0x4E2D}));
    Text blank(" ");
    EXPECT_EQ(renderer.TextWidth(blank, CHARSET_UTF8, -1, 0, 16384, nullptr),
              renderer.TextWidth(missing, CHARSET_UTF8, -1, 0, 16384, nullptr));
    EXPECT_EQ(0, renderer.TextWidth(nullptr, CHARSET_UTF8, -1, 0, 16384, nullptr));
}

TEST(Renderer, ProportionalWidthsAddUpPerGlyph)
{
    FontRenderer renderer{Path(text_test::kSans)};
    Text text("Wil");
    int* widths = nullptr;
    const int total = renderer.TextWidth(text, CHARSET_UTF8, -1, 0, 16384, &widths);
    ASSERT_NE(nullptr, widths);
    const int expected[] = {FreetypeAdvance(text_test::kSans, 'W', 24),
                            FreetypeAdvance(text_test::kSans, 'i', 24),
                            FreetypeAdvance(text_test::kSans, 'l', 24)};
    EXPECT_EQ(expected[0] + expected[1] + expected[2], total);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(expected[i], widths[i]) << i;
    free(widths);
    // Italic changes no advance and is switched off afterwards.
    EXPECT_EQ(total, renderer.TextWidth(text, CHARSET_UTF8, -1, TEXTSTYLE_ITALIC, 16384, nullptr));
    // The ink advance of "W" is at least its bitmap's width.
    Text w("W");
    EXPECT_GE(renderer.TextWidth(w, CHARSET_UTF8, -1, TEXTSTYLE_INK_ADVANCE, 16384, nullptr),
              expected[0]);
}

#ifndef VQ_FLASHPANE
TEST(Renderer, ShapedArabicIsMeasuredWithItsLigatures)
{
    // Lam-alef becomes one glyph with code 0 that is still measured.
    FontRenderer renderer{Path(text_test::kSans)};
    Text lamAlef(Utf8({0x644, 0x627}));
    int* widths = nullptr;
    const int width = renderer.TextWidth(lamAlef, CHARSET_UTF8, -1, 0, 16384, &widths);
    EXPECT_GT(width, 0);
    ASSERT_NE(nullptr, widths);
    EXPECT_EQ(width, widths[0]);
    free(widths);
}
#endif

TEST(Renderer, BitmapOnlyFontMeasuresItsStrike)
{
    FontRenderer renderer{Path(text_test::WriteBitmapOnlyFont())};
    ASSERT_TRUE(renderer.HasEngine());
    Text text("AB C");
    // "C" is missing: the blank; a size without strike keeps the strike's.
    EXPECT_EQ(48, renderer.TextWidth(text, CHARSET_UTF8, -1, 0, 16384, nullptr));
    EXPECT_EQ(48, renderer.TextWidth(text, CHARSET_UTF8, 30, 0, 16384, nullptr));
    EXPECT_EQ(24, renderer.GetHeight());
}

} // namespace
