// flashpane's reduced resource manager hands out one renderer per font file,
// shared by the languages that name the same file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "render.h"
#include "resource.h"

namespace
{

TEST(ResourceFpFont, LanguagesWithTheSameFontShareOneRenderer)
{
    static char path[] = VELQUIN_BINARY_DIR "/Resource";
    static char cjk[] = "font/LCUIL.ttf";
    static char latin[] = "arial.ttf";
    static char missing[] = "font/absent.ttf";
    static char* fonts[16];
    for (char*& f : fonts)
        f = cjk;
    fonts[15] = latin;
    fonts[14] = missing;
    ResourceMgr::m_ResourcePath = path;
    ResourceMgr::m_StringNum = 3;
    ResourceMgr::m_pFontFileNameArray = fonts;
    ResourceMgr* manager = ResourceMgr::GetInstance();
    ASSERT_NE(nullptr, manager);
    // The library's directory has no "VIETNAMESE.str": the load fails, the
    // language is current all the same.
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(manager->SetLanguage(15));
    ::testing::internal::GetCapturedStdout();

    FontRenderer* first = nullptr;
    ASSERT_TRUE(manager->GetFontRenderer(&first, osd_language(0)));
    ASSERT_NE(nullptr, first);
    const struct {
        int language;
        bool same; // as language 0's
    } cases[] = {{3, true}, {13, true}, {15, false}, {-1, false}, {16, false}};
    FontRenderer* own = nullptr;
    for (const auto& c : cases) {
        FontRenderer* r = nullptr;
        ASSERT_TRUE(manager->GetFontRenderer(&r, osd_language(c.language))) << c.language;
        EXPECT_EQ(c.same, r == first) << c.language;
        if (!c.same) {
            if (own == nullptr)
                own = r;
            EXPECT_EQ(own, r) << "languages out of range mean the current one (15)";
        }
    }
    FontRenderer* none = reinterpret_cast<FontRenderer*>(&first);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(manager->GetFontRenderer(&none, osd_language(14)));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, none);

    delete ResourceMgr::p.m_p;
    ResourceMgr::p.m_p = nullptr;
    ResourceMgr::m_ResourcePath = nullptr;
    ResourceMgr::m_pFontFileNameArray = nullptr;
}

} // namespace
