// The manager's font renderer on the assembled resource directory: one
// renderer for every caller, and no renderer when the font cannot be opened.
#include "ResourceFixture.h"
#include "render.h"

namespace
{

class ResourceFont : public resource_test::ResourceTest
{
protected:
    void Use(char* const* fonts)
    {
        dir_ = VELQUIN_BINARY_DIR "/Resource";
        pathBuffer_.assign(dir_.begin(), dir_.end());
        pathBuffer_.push_back('\0');
        ResourceMgr::Init(pathBuffer_.data(), 2091, image_filename, IMAGE_NUM, fonts);
    }
};

TEST_F(ResourceFont, OneRendererOnTheFirstFontForEveryLanguage)
{
    Use(array_font_filename);
    ResourceMgr* manager = Create();
    ASSERT_NE(nullptr, manager);
    FontRenderer* first = nullptr;
    ASSERT_TRUE(manager->GetFontRenderer(&first, osd_language(-1)));
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->HasEngine());
    for (int language : {0, 3, 17, -1}) {
        FontRenderer* again = nullptr;
        EXPECT_TRUE(manager->GetFontRenderer(&again, osd_language(language)));
        EXPECT_EQ(first, again) << language;
    }
    // It measures text in the font: Latin and Chinese both have widths.
    char latin[] = "Clear";
    char chinese[] = "\xE4\xB8\xAD\xE6\x96\x87";
    EXPECT_GT(first->TextWidth(latin, 3, 30, 0, 16384, nullptr), 0);
    EXPECT_GT(first->TextWidth(chinese, 3, 30, 0, 16384, nullptr), 0);
    // A language change reaches the renderer and keeps it.
    EXPECT_TRUE(manager->SetLanguage(2));
    FontRenderer* after = nullptr;
    EXPECT_TRUE(manager->GetFontRenderer(&after, osd_language(0)));
    EXPECT_EQ(first, after);
}

TEST_F(ResourceFont, AFontThatCannotBeOpenedGivesNoRenderer)
{
    static char missing[] = "font/absent.ttf";
    static char* const fonts[] = {missing};
    Use(fonts);
    ResourceMgr* manager = Create();
    ASSERT_NE(nullptr, manager);
    for (int attempt = 0; attempt < 2; ++attempt) {
        FontRenderer* renderer = reinterpret_cast<FontRenderer*>(this);
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(manager->GetFontRenderer(&renderer, osd_language(0)));
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(nullptr, renderer);
    }
    // A null font table selects font_filename, whose first file is linked too.
    ResourceMgr::Init(pathBuffer_.data(), 2091, image_filename, IMAGE_NUM, nullptr);
    FontRenderer* renderer = nullptr;
    EXPECT_TRUE(manager->GetFontRenderer(&renderer, osd_language(0)));
    EXPECT_NE(nullptr, renderer);
}

} // namespace
