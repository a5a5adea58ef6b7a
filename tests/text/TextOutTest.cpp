// The drawing entries of a renderer without a font: nothing is drawn and
// the result record is left as it was. The leading ellipsis of a real font.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "TextFixtures.h"
#include "render.h"

namespace
{

TEST(TextOut, RendererWithoutAFontDrawsNothing)
{
    FontRenderer renderer{text_test::Path("/nonexistent/font.ttf")};
    ASSERT_FALSE(renderer.HasEngine());
    text_test::Text text("abc");
    _tagRenderResult result = {7, 7, 7};
    renderer.DG_TextOut(nullptr, 0, 0, 100, 30, static_cast<int>(0xFFFFFFFF), 0, text, CHARSET_UTF8,
                        TEXTSTYLE_ELLIPSIS_END | TEXTSTYLE_SHADOW, -1, &result, 0, 0, 0, 0, 16384,
                        PIXELFORMAT_ARGB8888, 0.0f, -1.0f, -1, -1, -1, -1, -1, -1, nullptr);
    renderer.DG_DrawText(nullptr, 0, 0, 29, 99, 0, 0, nullptr, CHARSET_UTF8, 0, -1, &result, 0, 0,
                         0, 0, 16384, PIXELFORMAT_ARGB8888, nullptr);
    EXPECT_EQ(7, result.drawnWidth);
    EXPECT_EQ(7, result.drawnCount);
    EXPECT_EQ(7, result.lineCount);
}

// The tail kept beside a leading "..." as a scan from the text's start finds
// it: the first character boundary before a cluster of the shaped text (never
// inside a ligature) from which CapableWordCount takes all the rest. Returns
// the trimmed text's bytes without its terminator.
std::string ScanFromTheStart(FontRenderer& r, std::string text, char charset, int box, int style)
{
    text.append(4, '\0');
    char* t = &text[0];
    const bool utf16 = charset == CHARSET_UTF16LE || charset == CHARSET_UTF16BE;
    const int len = FontRenderer::mystrlen(t, charset);
    if (r.CapableWordCount(t, charset, (unsigned)box, 0, -1) == len)
        return "(unchanged)";
    int avail = r.getDotWidthCriterion(t, charset, (unsigned)box, -1);
    if (avail < 0)
        avail = 0;
    const int chars = r.getStringWordCount(t, charset);
    std::vector<unsigned char> starts((size_t)chars + 1, 1);
    r.ClusterStarts(t, charset, chars, starts.data());
    int s = 0;
    for (int i = 0;
         s < len && (!starts[(size_t)i] ||
                     r.CapableWordCount(t + s, charset, (unsigned)avail, style, -1) < len - s);
         ++i) {
        int step = 1;
        FontRenderer::get_char_code(t + s, charset, &step, nullptr, false);
        s += step < (utf16 ? 2 : 1) ? (utf16 ? 2 : 1) : step;
    }
    if (s > len)
        s = len;
    const std::string dots = charset == CHARSET_UTF16LE   ? std::string(".\0.\0.\0", 6)
                             : charset == CHARSET_UTF16BE ? std::string("\0.\0.\0.", 6)
                                                          : std::string("...");
    return dots + std::string(t + s, (size_t)(len - s));
}

std::string Trimmed(FontRenderer& r, std::string text, char charset, int box, int style)
{
    text.append(4, '\0');
    char* out = r.TrimWithEllipsis(&text[0], charset, 0, box - 1, style, -1);
    if (out == nullptr)
        return "(unchanged)";
    const std::string kept(out, (size_t)FontRenderer::mystrlen(out, charset));
    free(out);
    return kept;
}

// Latin, CJK, shaped Arabic and Hebrew, line ends and UTF-16: the kept tail
// is the one a scan from the start finds.
TEST(TextOut, LeadingEllipsisKeepsTheTailAScanFromTheStartFinds)
{
    FontRenderer sans{text_test::Path(text_test::kSans)};
    FontRenderer cjk{text_test::Path(text_test::kCjk)};
    ASSERT_TRUE(sans.HasEngine());
    ASSERT_TRUE(cjk.HasEngine());
    const int kStart = TEXTSTYLE_ELLIPSIS_START;
    std::string arabic, hebrew, han, mixed;
    for (int i = 0; i < 40; ++i) {
        arabic += text_test::Utf8({0x0644, 0x0627, 0x0645, 0x0628, 0x0020});
        hebrew += text_test::Utf8({0x05E9, 0x05DC, 0x05D5, 0x05DD, 0x0020});
        han += text_test::Utf8({0x4E2D, 0x6587, 0x5B57});
    }
    mixed = "Price " + arabic.substr(0, 36) + " and " + hebrew.substr(0, 27) + " end";
    const struct {
        const char* name;
        FontRenderer* renderer;
        std::string text;
        char charset;
        int box;
        int style;
    } cases[] = {
        {"Latin", &sans, std::string(300, 'x') + "The quick brown fox jumps", CHARSET_UTF8, 150,
         kStart},
        {"kerning-free proportional", &sans, "WiWiWiWiWillllllmmmmmmmmAVAVAVAV", CHARSET_UTF8, 90,
         kStart},
        {"CJK", &cjk, han, CHARSET_UTF8, 120, kStart},
        {"Arabic, shaped", &sans, arabic, CHARSET_UTF8, 140, kStart},
        {"Hebrew", &sans, hebrew, CHARSET_UTF8, 140, kStart},
        {"mixed scripts", &sans, mixed, CHARSET_UTF8, 160, kStart},
        {"line feed near the end, multi-line", &sans, std::string(200, 'a') + "bc\nde",
         CHARSET_UTF8, 200, kStart | TEXTSTYLE_MULTILINE},
        {"carriage return inside", &sans, std::string(200, 'a') + "\rbcdefg", CHARSET_UTF8, 100,
         kStart},
        {"UTF-16LE", &sans, text_test::Utf16Le(std::vector<unsigned long>(120, 'k')),
         CHARSET_UTF16LE, 100, kStart},
        {"single byte", &sans, std::string(500, 'q'), CHARSET_SINGLE_BYTE, 80, kStart},
        {"narrower than the dots", &sans, std::string(50, 'm'), CHARSET_UTF8, 5, kStart},
        {"fits", &sans, "short", CHARSET_UTF8, 300, kStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScanFromTheStart(*c.renderer, c.text, c.charset, c.box, c.style),
                  Trimmed(*c.renderer, c.text, c.charset, c.box, c.style));
    }
}

} // namespace
