// The drawing entries of a renderer without a font: nothing is drawn and
// the result record is left as it was.
#include <gtest/gtest.h>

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

} // namespace
