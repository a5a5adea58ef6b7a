// DGEditBox: its text limits and deletion at UTF-8 character boundaries, the
// key handlers' lines, its background by pixel on dummy-system surfaces
// (colour, or a resource image loaded and released at every draw), the text
// over it, and a box without a font (background only, width 0).
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "DfbFixture.h"
#include "ImageFiles.h"
#include "Platform_Lib/Graphics/EditBox.h"
#include "SetupClassFake.h"
#include "TestFiles.h"
#include "render.h"
#include "resource.h"

using dfbtest::DfbTest;
using dfbtest::FillPixels;
using dfbtest::Pixels;
using dfbtest::ReadPixels;

namespace
{

const char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const uint32_t kPaper = 0xFF102030;
const uint32_t kFill = 0xFF20A040;
const uint32_t kInk = 0xFFFFFFFF;

std::string Captured(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

TEST(EditBoxText, LimitsOfSetTextAndAppend)
{
    DGEditBox box(0, 0, 100, 30, int(kInk), int(kFill));
    EXPECT_STREQ(box.m_text, "");
    std::string long600(600, 'q');
    box.SetText(&long600[0]);
    EXPECT_EQ(strlen(box.m_text), 511u);
    box.SetText(nullptr);
    EXPECT_STREQ(box.m_text, "");
    char word[] = "keyboard";
    box.SetText(word);
    box.SetText(box.m_text + 3); // the box's own text handed back
    EXPECT_STREQ(box.m_text, "board");

    struct Case {
        size_t before, after;
    } cases[] = {{255, 256}, {256, 256}, {300, 300}};
    for (const Case& c : cases) {
        std::string t(c.before, 'a');
        box.SetText(&t[0]);
        box.AppendChar('b');
        EXPECT_EQ(strlen(box.m_text), c.after) << c.before;
    }
}

TEST(EditBoxText, DeleteAndTheKeyHandlers)
{
    DGEditBox box(0, 0, 100, 30, int(kInk), int(kFill));
    char text[] = "a\xC3\xA9\xE4\xB8\xAD";
    box.SetText(text);
    box.DeleteChar();
    EXPECT_STREQ(box.m_text, "a\xC3\xA9");
    EXPECT_EQ(Captured([&] { box.OnLeft(); }), "x\n");
    EXPECT_STREQ(box.m_text, "a");
    box.Clear();
    EXPECT_EQ(Captured([&] { box.OnLeft(); }), "") << "nothing to delete, nothing printed";
    EXPECT_EQ(Captured([&] { box.OnRight(); }), "y\n");
    EXPECT_STREQ(box.m_text, "A");

    std::string t300(300, 'a');
    box.SetText(&t300[0]);
    EXPECT_EQ(Captured([&] { box.OnRight(); }), "y\n");
    EXPECT_EQ(strlen(box.m_text), 300u) << "appending stops at 256 bytes";
    std::string t511(511, 'a');
    box.SetText(&t511[0]);
    EXPECT_EQ(Captured([&] { box.OnRight(); }), "");
    EXPECT_EQ(box.IsVisible(), 1);
}

class EditBoxDraw : public DfbTest
{
protected:
    void SetUp() override
    {
        DfbTest::SetUp();
        settings_.Install();
        surface_ = MakeSurface(64, 48, DSPF_ARGB, "box");
        FillPixels(surface_, kPaper);
    }
    void TearDown() override
    {
        delete ResourceMgr::p.m_p;
        ResourceMgr::p.m_p = nullptr;
        DfbTest::TearDown();
    }
    SetupClassFake settings_;
    IDirectFBSurface* surface_ = nullptr;
};

TEST_F(EditBoxDraw, ColourBackgroundWithoutFont)
{
    DGEditBox box(5, 6, 30, 12, int(kInk), int(kFill));
    char text[] = "AB";
    box.SetText(text);
    EXPECT_EQ(box.GetTextWidth(), 0) << "no font measures 0";
    std::string out = Captured([&] { EXPECT_EQ(box.DrawImpl(surface_), HR_OK); });
    ASSERT_GE(out.size(), 14u);
    EXPECT_EQ(out.substr(out.size() - 14), "Char Flag: 0\n\n");
    Pixels px = ReadPixels(surface_);
    EXPECT_TRUE(px.Solid(5, 6, 30, 12, kFill));
    EXPECT_EQ(px.Count(0, 0, 64, 48, kFill), 30 * 12) << "the fill stays inside the box";

    // A null surface draws into the one of the last draw, at the box's
    // current position.
    FillPixels(surface_, kPaper);
    box.SetDimension(20, 30, 30, 12);
    Captured([&] { box.DrawImpl(nullptr); });
    px = ReadPixels(surface_);
    EXPECT_TRUE(px.Solid(20, 30, 30, 12, kFill));
    EXPECT_EQ(px.Count(0, 0, 64, 48, kFill), 30 * 12);
}

TEST_F(EditBoxDraw, FactoryPlacesTheBoxInItsMenu)
{
    DG_PARAM_WORD param[6] = {3, 4, 20, 10, DG_PARAM_WORD(int(kInk)), DG_PARAM_WORD(int(kFill))};
    DGFocusControl* c = DGEditBoxFactory::theFactory.Create(surface_, 30, 20, param);
    ASSERT_NE(c, nullptr);
    DGEditBox* box = dynamic_cast<DGEditBox*>(c);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->m_pFont, nullptr) << "no keyboard font in this program";
    EXPECT_EQ(box->m_textRect.w, 20);
    EXPECT_EQ(box->m_textRect.h, 10);
    Captured([&] { c->Draw(surface_); });
    Pixels px = ReadPixels(surface_);
    EXPECT_TRUE(px.Solid(33, 24, 20, 10, kFill));
    EXPECT_EQ(px.Count(0, 0, 64, 48, kFill), 20 * 10);
    delete c;
}

TEST_F(EditBoxDraw, TextOverTheBackground)
{
    char path[sizeof kSans];
    memcpy(path, kSans, sizeof kSans);
    FontRenderer font(path);
    DGEditBox box(2, 4, 60, 40, int(kInk), int(kFill));
    box.SetFont(&font);
    box.SetTextHeight(24);
    box.SetCharSet(3); // UTF-8
    char text[] = "HH";
    box.SetText(text);
    int width = box.GetTextWidth();
    EXPECT_GT(width, 10);
    EXPECT_LT(width, 40);
    box.SetCharFlag(0x21);
    std::string out = Captured([&] { box.DrawImpl(surface_); });
    EXPECT_NE(out.find("Char Flag: 21\n\n"), std::string::npos);
    Pixels px = ReadPixels(surface_);
    // The glyphs' stems come near the white text colour; everything else in
    // the box is the fill or a blend of the two.
    int inked = 0, bright = 0;
    for (int y = 4; y < 44; ++y)
        for (int x = 2; x < 62; ++x) {
            uint32_t v = px.at(x, y);
            inked += v != kFill;
            bright += (v & 0xFF) >= 0xE0 && (v >> 8 & 0xFF) >= 0xE0 && (v >> 16 & 0xFF) >= 0xE0;
        }
    EXPECT_GT(inked, 40);
    EXPECT_GT(bright, 20) << "the text is drawn in the text colour";
    EXPECT_EQ(px.Count(0, 0, 64, 4, kPaper) + px.Count(0, 44, 64, 4, kPaper), 2 * 64 * 4)
        << "nothing outside the box";

    box.Clear();
    EXPECT_EQ(box.GetTextWidth(), 0);
    FillPixels(surface_, kPaper);
    Captured([&] { box.DrawImpl(surface_); });
    EXPECT_TRUE(ReadPixels(surface_).Solid(2, 4, 60, 40, kFill)) << "an empty text leaves the fill";
}

TEST_F(EditBoxDraw, ImageBackgroundLoadedAndReleasedEachDraw)
{
    std::string dir = testing_support::MakeTempDir("editbox");
    // A 4 x 3 opaque image in the resource directory.
    ASSERT_TRUE(imagefiles::WritePng(
        dir + "/bg.png", imagefiles::RgbaPng(4, 3, [](int, int) { return 0xC03010FFu; })));
    testing_support::WriteFile(dir + "/ENGLISH.str", "s0\n");
    std::vector<char> path(dir.begin(), dir.end());
    path.push_back('\0');
    const char* images[] = {"bg.png"};
    ResourceMgr::Init(path.data(), 1, images, 1, nullptr);
    ResourceMgr* rm = nullptr;
    Captured([&] { rm = ResourceMgr::GetInstance(); });
    ASSERT_NE(rm, nullptr);

    DGEditBox box(7, 8, 30, 12, int(kInk), int(kFill));
    box.m_imageId = 0;
    std::string out = Captured([&] { box.DrawImpl(surface_); });
    // DirectFB decodes the image: without its PNG provider nothing is drawn.
    EXPECT_EQ(out.find("CreateImageProvider failed"), std::string::npos) << out;
    Pixels px = ReadPixels(surface_);
    EXPECT_TRUE(px.Solid(7, 8, 4, 3, 0xFFC03010));
    EXPECT_EQ(px.Count(0, 0, 64, 48, kFill), 0) << "the image replaces the colour";
    // Released after the draw: with the file gone, the manager has no
    // header left to give (an image still held would stay cached).
    ASSERT_EQ(remove((dir + "/bg.png").c_str()), 0);
    DGIMAGEHDR* header = nullptr;
    Captured([&] { EXPECT_EQ(rm->LoadImage(0, &header), 1); });
    EXPECT_EQ(header, nullptr);
    rm->UnloadImage(0);
}

} // namespace
