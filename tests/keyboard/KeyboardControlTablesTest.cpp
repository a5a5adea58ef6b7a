// The keyboard's control tables with their factories: each layout's table
// builds a menu of 66 keys, the edit box 66 and three function buttons at
// the records' places; the layout index picks the table; the start menu's
// own table makes one empty placeholder button.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DfbFixture.h"
#include "ExtraEditBox.h"
#include "KeyboardGlobals.h"
#include "KeyboardWndTables.h"
#include "Platform_Lib/Graphics/RollingTextButton.h"
#include "Platform_Lib/Graphics/TextButton.h"
#include "ResourceFixture.h"
#include "resource.h"

using testing_support::Captured;

namespace
{

using KeyboardControlTables = testing_support::ResourceTest;

} // namespace

TEST_F(KeyboardControlTables, LayoutIndexPicksTheTable)
{
    const struct {
        int index;
        WND_DATA* table;
    } cases[] = {
        {0, g_KbdWndDefault},  {1, g_KbdWndDefault},  {2, g_KbdWndDefault},  {3, g_KbdWndZhuyin},
        {4, g_KbdWndTChinese}, {5, g_KbdWndSChinese}, {-1, g_KbdWndDefault}, {6, g_KbdWndDefault},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyboardContext::ButtonTableFor(c.index), c.table) << c.index;
}

TEST_F(KeyboardControlTables, EveryLayoutTableBuildsItsControls)
{
    const struct {
        const char* name;
        WND_DATA* table;
        DG_PARAM_WORD (*records)[KBD_RECORD_WORDS];
    } cases[] = {
        {"default", g_KbdWndDefault, g_KbdBtnParamDefault},
        {"Zhuyin", g_KbdWndZhuyin, g_KbdBtnParamZhuyin},
        {"traditional pinyin", g_KbdWndTChinese, g_KbdBtnParamTChinese},
        {"simplified pinyin", g_KbdWndSChinese, g_KbdBtnParamSChinese},
    };
    const int menuX = 7, menuY = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DGContainerMenu* menu = nullptr;
        Captured([&] {
            menu = new DGContainerMenu(nullptr, menuX, menuY, 1280, 720, 4, KBD_CONTROL_COUNT,
                                       g_KbdNavDefault, c.table, nullptr);
        });
        int texts = 0, rolling = 0, boxes = 0;
        for (int i = 0; i < KBD_CONTROL_COUNT; ++i) {
            EXPECT_EQ(c.table[i].param, static_cast<void*>(c.records[i])) << i;
            EXPECT_EQ(c.table[i].childFactory, nullptr) << i;
            DGFocusControl* control = menu->GetContainedControlAt(i);
            ASSERT_NE(control, nullptr) << i;
            EXPECT_EQ(control->m_x, menuX + int(c.records[i][0])) << i;
            EXPECT_EQ(control->m_y, menuY + int(c.records[i][1])) << i;
            EXPECT_EQ(control->m_w, int(c.records[i][2])) << i;
            EXPECT_EQ(control->m_h, int(c.records[i][3])) << i;
            if (dynamic_cast<ExtraEditBox*>(control)) {
                ++boxes;
                EXPECT_EQ(i, KBD_EDITBOX_INDEX);
            } else if (dynamic_cast<DGRollingTextButton*>(control)) {
                ++rolling;
                EXPECT_TRUE(i >= 61 && i <= 65) << i;
            } else if (dynamic_cast<DGTextButton*>(control)) {
                ++texts;
            }
        }
        EXPECT_EQ(texts, 64);
        EXPECT_EQ(rolling, 5);
        EXPECT_EQ(boxes, 1);
        Captured([&] { delete menu; });
    }
}

TEST_F(KeyboardControlTables, StartMenuTableHoldsOnePlaceholder)
{
    DGContainerMenu* menu = nullptr;
    Captured([&] {
        menu = new DGContainerMenu(nullptr, 0, 0, 1280, 720, 0, 1, nullptr, 0, g_KbdStartWnd, 1,
                                   nullptr);
    });
    DGTextButton* button = dynamic_cast<DGTextButton*>(menu->GetContainedControlAt(0));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->m_w, 0);
    EXPECT_EQ(button->m_h, 0);
    EXPECT_FALSE(button->IsVisible()) << "no style: no drawers, no text";
    delete menu;
}

TEST(KeyboardHintTables, EveryRowIsATextButtonRecord)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_HintWndType1[i].factory, &DGTextButtonFactory::theFactory);
        EXPECT_EQ(g_HintWndType1[i].param, static_cast<void*>(g_HintParamType1[i]));
    }
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(g_HintWndType2[i].factory, &DGTextButtonFactory::theFactory);
        EXPECT_EQ(g_HintWndType2[i].param, static_cast<void*>(g_HintParamType2[i]));
        EXPECT_EQ(int(g_HintParamType2[i][4]), i % 2 ? 7 : 10) << "odd rows texts, even images";
    }
}
