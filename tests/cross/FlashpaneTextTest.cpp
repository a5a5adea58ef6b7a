// flashpane's reduced text renderer, linked statically for the target and
// run there: it opens a font and renders a glyph as FreeType itself does.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "TestFiles.h"

namespace
{

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(FlashpaneText, StaticProgramOpensAFontAndRendersAGlyph)
{
    // A static program has no program interpreter to name.
    const std::string binary = testing_support::ReadFile(FP_TEXT_PROBE_BINARY);
    ASSERT_FALSE(binary.empty());
    EXPECT_EQ(std::string::npos, binary.find("/lib/ld")) << "linked dynamically";

    std::string out;
    ASSERT_EQ(0, testing_support::RunProgram(FP_TEXT_PROBE, {kFont}, &out)) << out;
    // The engine's creation lines come first; the measurements last.
    const size_t last = out.find_last_of('\n', out.size() >= 2 ? out.size() - 2 : 0);
    EXPECT_NE(std::string::npos, out.find("-=- create FT engine for ")) << out;
    std::istringstream fields(last == std::string::npos ? out : out.substr(last + 1));
    int width = 0;
    unsigned rows = 0, columns = 0;
    unsigned long ink = 0;
    fields >> width >> rows >> columns >> ink;

    // FreeType's own rendering of "A" at the renderer's first height, 24.
    FT_Library library;
    FT_Face face;
    ASSERT_EQ(0, FT_Init_FreeType(&library));
    ASSERT_EQ(0, FT_New_Face(library, kFont, 0, &face));
    FT_Set_Pixel_Sizes(face, 0, 24);
    ASSERT_EQ(0, FT_Load_Char(face, 'A', FT_LOAD_RENDER));
    const FT_Bitmap& bm = face->glyph->bitmap;
    unsigned long expectedInk = 0;
    for (unsigned y = 0; y < bm.rows; ++y) {
        for (unsigned x = 0; x < bm.width; ++x)
            expectedInk += bm.buffer[y * bm.pitch + x];
    }
    EXPECT_EQ(face->glyph->advance.x >> 6, width);
    EXPECT_EQ(bm.rows, rows);
    EXPECT_EQ(bm.width, columns);
    EXPECT_EQ(expectedInk, ink);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

} // namespace
