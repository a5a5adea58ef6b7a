// The resource directory the build assembles: every string table and image
// of the keyboard's tables loads through the resource manager, and the fonts open.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <sstream>

#include "ResourceFixture.h"

namespace
{

struct ImageRow {
    std::string name;
    int width;
    int height;
};

std::vector<ImageRow> ImageTable()
{
    std::vector<ImageRow> rows;
    std::ifstream in(testing_support::SourcePath("resources/images.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int index = 0;
        ImageRow row;
        fields >> index >> row.name >> row.width >> row.height;
        rows.push_back(row);
    }
    return rows;
}

class ResourceDirectory : public resource_test::ResourceTest
{
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        dir_ = VELQUIN_BINARY_DIR "/Resource";
        pathBuffer_.assign(dir_.begin(), dir_.end());
        pathBuffer_.push_back('\0');
        // What the keyboard hands to Init.
        ResourceMgr::Init(pathBuffer_.data(), 2091, image_filename, IMAGE_NUM, array_font_filename);
    }
};

TEST_F(ResourceDirectory, EveryImageLoadsAtItsDrawnSizeAndKind)
{
    const std::vector<ImageRow> rows = ImageTable();
    ASSERT_EQ(131u, rows.size());
    ASSERT_EQ(131, IMAGE_NUM);
    ResourceMgr* manager = Create();
    ASSERT_NE(nullptr, manager);
    for (int i = 0; i < IMAGE_NUM; ++i) {
        EXPECT_EQ(rows[i].name, image_filename[i]);
        DGIMAGEHDR* header = nullptr;
        std::string printed;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(1, manager->LoadImage(i, &header));
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(nullptr, header) << image_filename[i];
        EXPECT_EQ(rows[i].width, header->width) << image_filename[i];
        EXPECT_EQ(rows[i].height, header->height) << image_filename[i];
        const bool png = rows[i].name.compare(rows[i].name.size() - 4, 4, ".png") == 0;
        EXPECT_EQ(png ? IMG_TYPE_PNG : IMG_TYPE_BITMAP, header->ENUM_IMG_TYPE) << image_filename[i];
        manager->UnloadImage(i);
    }
}

TEST_F(ResourceDirectory, EveryStringTableLoadsAndNamesResolve)
{
    ResourceMgr* manager = Create();
    ASSERT_NE(nullptr, manager);
    const struct {
        int language;
        const char* clear;
    } cases[] = {{0, "Clear"},   {1, "Borrar"},   {2, "Effacer"}, {3, "Очистить"},
                 {4, "Löschen"}, {5, "Cancella"}, {6, "Clear"},   {17, "Clear"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(manager->SetLanguage(c.language)) << c.language;
        char name[] = "str_clear";
        char* s = nullptr;
        EXPECT_EQ(1, manager->GetString(name, &s));
        EXPECT_STREQ(c.clear, s) << c.language;
        EXPECT_EQ(1, manager->GetString(2090, &s));
        EXPECT_STREQ("", s);
        char text[] = "$[STR_SUGGESTIONS]";
        char out[64];
        EXPECT_EQ(1, manager->GetStringEx(text, out, sizeof out));
        EXPECT_STREQ("Suggestions:", out);
    }
}

TEST_F(ResourceDirectory, FontsOpenWithLatinAndChineseGlyphs)
{
    FT_Library library = nullptr;
    ASSERT_EQ(0, FT_Init_FreeType(&library));
    const struct {
        std::string file;
        bool chinese;
    } cases[] = {
        {array_font_filename[0], true}, {"font/AR_EGBJK.ttf", true}, {font_filename[0], true},
        {font_filename[2], true},       {font_filename[10], true},   {font_filename[15], false},
    };
    for (const auto& c : cases) {
        FT_Face face = nullptr;
        ASSERT_EQ(0, FT_New_Face(library, (dir_ + "/" + c.file).c_str(), 0, &face)) << c.file;
        EXPECT_NE(0u, FT_Get_Char_Index(face, 'A')) << c.file;
        EXPECT_NE(0u, FT_Get_Char_Index(face, 0xE9)) << c.file; // é
        if (c.chinese) {
            EXPECT_NE(0u, FT_Get_Char_Index(face, 0x4E2D)) << c.file; // 中
            EXPECT_NE(0u, FT_Get_Char_Index(face, 0x3105)) << c.file; // ㄅ
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

} // namespace
