// The hint bar on DirectFB's dummy system with the assembled resource
// directory: its two tables, the texts and images setData hands to which
// buttons, the pairs laid out leftwards from the right edge (read back from
// the buttons and from the drawn pixels), the buffers used anew at every
// call, and the answers to bad input.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>

#include "DfbFixture.h"
#include "InfoHintMenu.h"
#include "KeyboardGlobals.h"
#include "Platform_Lib/Graphics/EditBox.h"
#include "Platform_Lib/Graphics/TextButton.h"
#include "ResourceFixture.h"
#include "render.h"
#include "resource.h"

using dfbtest::FillPixels;
using dfbtest::Pixels;
using dfbtest::ReadPixels;

using testing_support::Captured;

namespace
{

const uint32_t kPaper = 0xFF000000;
// Image 95 ("hint" design, 130 x 25): its fill and border.
const int kHintImage = 95, kHintW = 130, kHintH = 25;
const uint32_t kHintFill = 0xFFD8DCE4;
// The hint bar where the start menu puts it.
const int kBarX = 185, kBarY = 626, kBarW = 900, kBarH = 33;

DG_PARAM_WORD Word(const char* text)
{
    return reinterpret_cast<DG_PARAM_WORD>(text);
}

class InfoHintMenuTest : public testing_support::ResourceTest
{
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(OpenFont());
    }
    DGTextButton* Button(InfoHintMenu& menu, int i)
    {
        return dynamic_cast<DGTextButton*>(menu.GetContainedControlAt(i));
    }
    std::string Text(InfoHintMenu& menu, int i)
    {
        DGTextButton* b = Button(menu, i);
        return b && b->GetTextString(0) ? b->GetTextString(0) : "(none)";
    }
};

} // namespace

TEST_F(InfoHintMenuTest, TablesByType)
{
    EXPECT_EQ(InfoHintMenu::getBtnCount(INFO_HINT_MENU_TEXTS), 3);
    EXPECT_EQ(InfoHintMenu::getBtnCount(INFO_HINT_MENU_PAIRS), 14);
    int count = -1;
    EXPECT_EQ(Captured([&] { count = InfoHintMenu::getBtnCount(InfoHintMenuType(5)); }),
              "InfoHintMenu::getBtnCount -- Invalid menu type !!! ");
    EXPECT_EQ(count, 0);
    WND_DATA* table = reinterpret_cast<WND_DATA*>(1);
    EXPECT_EQ(Captured([&] { table = InfoHintMenu::getBtnParam(InfoHintMenuType(0)); }),
              "InfoHintMenu::getBtnParam -- Invalid menu type !!! ");
    EXPECT_EQ(table, nullptr);

    // Type 1: three text buttons at x 100, 470 and 840 of the menu, y 8.
    InfoHintMenu texts(nullptr, 10, 20, 1200, 60, 0, nullptr, INFO_HINT_MENU_TEXTS);
    const int xs[] = {110, 480, 850};
    for (int i = 0; i < 3; ++i) {
        DGTextButton* b = Button(texts, i);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->m_x, xs[i]);
        EXPECT_EQ(b->m_y, 28);
        EXPECT_EQ(b->m_w, 370);
        EXPECT_EQ(b->m_h, 44);
    }
    // Type 2: fourteen buttons, all text buttons until setData places them.
    InfoHintMenu pairs(nullptr, kBarX, kBarY, kBarW, kBarH, 0, nullptr, INFO_HINT_MENU_PAIRS);
    for (int i = 0; i < 14; ++i)
        EXPECT_NE(Button(pairs, i), nullptr) << i;
}

TEST_F(InfoHintMenuTest, TextsGoToTheirButtons)
{
    InfoHintMenu menu(nullptr, 0, 0, 1280, 60, 0, nullptr, INFO_HINT_MENU_TEXTS);
    DG_PARAM_WORD data[15] = {};
    const struct {
        const char* texts[3];
        const char* shown[3];
    } cases[] = {
        {{nullptr, "OK", nullptr}, {" ", "OK", " "}},
        {{"Back", "Select", "Exit"}, {"Back", "Select", "Exit"}},
        {{nullptr, nullptr, nullptr}, {" ", " ", " "}},
    };
    // More calls than the menu has buffers: each call uses them from the
    // first again.
    for (int round = 0; round < 5; ++round) {
        for (const auto& c : cases) {
            for (int i = 0; i < 3; ++i)
                data[8 + i] = Word(c.texts[i]);
            EXPECT_EQ(menu.setData(INFO_HINT_MENU_TEXTS, data), HR_OK);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(Text(menu, i), c.shown[i]) << "round " << round << " button " << i;
            EXPECT_LE(menu.m_nNextText, 3);
        }
    }
    // A text is the menu's own copy, 255 bytes at most.
    std::string longText(400, 'x');
    char caller[] = "mutable";
    data[8] = Word(longText.c_str());
    data[9] = Word(caller);
    data[10] = 0;
    ASSERT_EQ(menu.setData(INFO_HINT_MENU_TEXTS, data), HR_OK);
    strcpy(caller, "changed");
    EXPECT_EQ(Text(menu, 0), std::string(255, 'x'));
    EXPECT_EQ(Text(menu, 1), "mutable");
}

TEST_F(InfoHintMenuTest, PairsAreLaidOutFromTheRightEdge)
{
    IDirectFBSurface* s = MakeSurface(1280, 720, DSPF_ARGB, "hint");
    FillPixels(s, kPaper);
    Track(s, "hint");
    InfoHintMenu menu(s, kBarX, kBarY, kBarW, kBarH, 0, nullptr, INFO_HINT_MENU_PAIRS);
    DG_PARAM_WORD data[15] = {};
    data[0] = 0; // font size 30
    data[7] = kHintImage;
    data[14] = Word("Exit");
    ASSERT_EQ(Captured([&] {
                  EXPECT_EQ(menu.setData(INFO_HINT_MENU_PAIRS, data), HR_OK);
              }).find("Invalid"),
              std::string::npos);

    font_->SetHeight(30);
    const int tw = font_->TextWidth(const_cast<char*>("Exit"), 3, -1, 0, 0x4000, nullptr);
    ASSERT_GT(tw, 0);
    const int right = kBarX + kBarW - 10;
    DGTextButton* label = Button(menu, 13);
    EXPECT_EQ(label->m_x, right - (tw + 10));
    EXPECT_EQ(label->m_y, kBarY);
    EXPECT_EQ(label->m_w, tw + 10);
    EXPECT_EQ(label->m_h, kBarH);
    EXPECT_EQ(Text(menu, 13), "Exit");
    DGTextButton* image = Button(menu, 12);
    EXPECT_EQ(image->m_x, label->m_x - 8 - kHintW) << "8 pixels left of the text";
    EXPECT_EQ(image->m_y, kBarY + (kBarH - kHintH) / 2);
    EXPECT_EQ(image->m_w, kHintW);
    EXPECT_EQ(image->m_h, kHintH);
    for (int i = 1; i < 12; i += 2)
        EXPECT_EQ(Text(menu, i), " ") << "pairs without data: blank texts";

    // Drawn: the image at its place, the text right of it, nothing further left.
    Captured([&] { menu.DrawImpl(nullptr); });
    Pixels p = ReadPixels(s);
    EXPECT_EQ(p.at(image->m_x + kHintW / 2, image->m_y + kHintH / 2), kHintFill);
    EXPECT_FALSE(p.Solid(label->m_x, kBarY, label->m_w, kBarH, kPaper)) << "the text's ink";
    EXPECT_TRUE(p.Solid(0, 0, image->m_x, 720, kPaper)) << "nothing left of the image";
    EXPECT_TRUE(p.Solid(right, 0, 1280 - right, 720, kPaper)) << "nothing in the right margin";

    // A second call without the image: the pair's image button draws nothing.
    data[7] = 0;
    Captured([&] { menu.setData(INFO_HINT_MENU_PAIRS, data); });
    FillPixels(s, kPaper);
    Captured([&] { menu.DrawImpl(nullptr); });
    EXPECT_TRUE(ReadPixels(s).Solid(0, 0, label->m_x, 720, kPaper));
}

TEST_F(InfoHintMenuTest, BadInputIsRefused)
{
    InfoHintMenu menu(nullptr, 0, 0, 1280, 60, 0, nullptr, INFO_HINT_MENU_TEXTS);
    DG_PARAM_WORD data[15] = {};
    HRESULT r = HR_OK;
    EXPECT_EQ(Captured([&] { r = menu.setData(INFO_HINT_MENU_TEXTS, nullptr); }),
              "InfoHintMenu::setData -- The data is NULL !!! ");
    EXPECT_EQ(r, HR_FALSE);
    EXPECT_EQ(Captured([&] { r = menu.setData(InfoHintMenuType(3), data); }),
              "InfoHintMenu::setData -- Invalid menu type !!! ");
    EXPECT_EQ(r, HR_FALSE);

    // A control that is no text button, and indexes without a control.
    ASSERT_EQ(menu.AddChild(new DGEditBox(0, 0, 10, 10, 0, 0), nullptr), HR_OK);
    for (int index : {3, 4, -1}) {
        EXPECT_EQ(menu.setBtnData(index, const_cast<char*>("x")), HR_FALSE) << index;
        EXPECT_EQ(menu.setBtnImage(index, 95), HR_FALSE) << index;
    }
    EXPECT_EQ(menu.setBtnData(1, nullptr), HR_OK);
    EXPECT_EQ(Text(menu, 1), " ");

    // A menu of another type has no buttons: it takes data and draws safely.
    IDirectFBSurface* s = MakeSurface(64, 32, DSPF_ARGB, "empty");
    FillPixels(s, kPaper);
    InfoHintMenu* empty = nullptr;
    Captured([&] { empty = new InfoHintMenu(s, 0, 0, 64, 32, 0, nullptr, InfoHintMenuType(9)); });
    data[14] = Word("x");
    data[7] = kHintImage;
    EXPECT_EQ(empty->setData(INFO_HINT_MENU_PAIRS, data), HR_OK);
    EXPECT_EQ(empty->setBtnData(0, nullptr), HR_FALSE);
    EXPECT_EQ(empty->DrawImpl(nullptr), HR_OK);
    EXPECT_TRUE(ReadPixels(s).Solid(0, 0, 64, 32, kPaper));
    delete empty;
}
