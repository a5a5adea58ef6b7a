// FreeType from the target's static archives (with libpng, zlib and brotli),
// as flashpane links it, renders on the target.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Library {
    FT_Library handle = nullptr;
    Library() { FT_Init_FreeType(&handle); }
    ~Library() { FT_Done_FreeType(handle); }
};

TEST(StaticFreetype, ArchiveMatchesItsHeadersAndRendersAGlyph)
{
    Library ft;
    ASSERT_NE(ft.handle, nullptr);
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(ft.handle, &major, &minor, &patch);
    EXPECT_EQ(major, FREETYPE_MAJOR);
    EXPECT_EQ(minor, FREETYPE_MINOR);
    EXPECT_EQ(patch, FREETYPE_PATCH);

    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(ft.handle, kFont, 0, &face), 0) << kFont;
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 32), 0);
    // A vertical bar: one solid run of ink, the same on every row.
    ASSERT_EQ(FT_Load_Char(face, '|', FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
    const FT_Bitmap& bm = face->glyph->bitmap;
    ASSERT_EQ(bm.pixel_mode, FT_PIXEL_MODE_MONO);
    ASSERT_GT(bm.rows, 20u);
    ASSERT_GT(bm.width, 0u);
    for (unsigned y = 0; y < bm.rows; ++y) {
        const unsigned char* row = bm.buffer + y * bm.pitch;
        for (unsigned x = 0; x < bm.width; ++x)
            EXPECT_TRUE(row[x / 8] & (0x80 >> (x % 8))) << "row " << y << " column " << x;
    }
    FT_Done_Face(face);
}

} // namespace
