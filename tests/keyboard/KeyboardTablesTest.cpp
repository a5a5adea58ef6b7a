// Properties of the keyboard's static tables that a wrong row would break:
// navigation stays within the 70 controls and left/right undo each other on
// the key rows, the buttons do not overlap, and the other layouts differ
// from the default only in their images and font sizes.
#include <gtest/gtest.h>

#include <set>

#include "KeyboardGlobals.h"
#include "KeyboardTables.h"

namespace
{

struct NavCase {
    const char* name;
    MSG_TABLE* table;
    int rowsGiven;
};

const NavCase kNavTables[] = {
    {"default", g_KbdNavDefault, 70},
};

struct Rect {
    long x, y, w, h;
};

Rect RectOf(DG_PARAM_WORD (*table)[KBD_RECORD_WORDS], int i)
{
    return {long(table[i][0]), long(table[i][1]), long(table[i][2]), long(table[i][3])};
}

bool Overlap(const Rect& a, const Rect& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

} // namespace

TEST(KeyboardTables, NavigationEntriesAreControlsOrNone)
{
    for (const NavCase& c : kNavTables) {
        for (int i = 0; i < KBD_CONTROL_COUNT; ++i) {
            for (int d = 0; d < MSG_DIR_COUNT; ++d) {
                const MSG_ITEM& e = c.table[i].item[d];
                EXPECT_TRUE(e.next >= -1 && e.next < KBD_CONTROL_COUNT) << c.name << " row " << i;
                EXPECT_EQ(e.handler, nullptr) << c.name << " row " << i;
                if (d == MSG_DIR_SELECT || i >= c.rowsGiven) {
                    EXPECT_EQ(e.next, -1) << c.name << " row " << i << " dir " << d;
                }
            }
        }
    }
}

TEST(KeyboardTables, DefaultKeyRowsWrapLeftAndRight)
{
    // Keys 0-56 form four rows that wrap: going left then right returns.
    MSG_TABLE* t = g_KbdNavDefault;
    for (int i = 0; i <= 56; ++i) {
        int left = t[i].item[MSG_DIR_LEFT].next;
        int right = t[i].item[MSG_DIR_RIGHT].next;
        ASSERT_GE(left, 0) << i;
        ASSERT_GE(right, 0) << i;
        EXPECT_EQ(t[left].item[MSG_DIR_RIGHT].next, i) << i;
        EXPECT_EQ(t[right].item[MSG_DIR_LEFT].next, i) << i;
    }
    // The quick bar (61-65) does not wrap and goes up to the edit box.
    EXPECT_EQ(t[61].item[MSG_DIR_LEFT].next, -1);
    EXPECT_EQ(t[65].item[MSG_DIR_RIGHT].next, -1);
    for (int i = 61; i <= 65; ++i)
        EXPECT_EQ(t[i].item[MSG_DIR_UP].next, KBD_EDITBOX_INDEX) << i;
}

TEST(KeyboardTables, ButtonsInsideScreenAndApart)
{
    DG_PARAM_WORD(*tables[])
    [KBD_RECORD_WORDS] = {g_KbdBtnParamDefault, g_KbdBtnParamZhuyin, g_KbdBtnParamTChinese,
                          g_KbdBtnParamSChinese};
    for (auto* table : tables) {
        for (int i = 0; i < KBD_CONTROL_COUNT; ++i) {
            Rect r = RectOf(table, i);
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= 1280 &&
                        r.y + r.h <= 720)
                << i;
            for (int j = i + 1; j < KBD_CONTROL_COUNT; ++j) {
                // 57-60 are alternatives shown in one place.
                if (i >= 57 && i <= 60 && j >= 57 && j <= 60)
                    continue;
                EXPECT_FALSE(Overlap(r, RectOf(table, j))) << i << " and " << j;
            }
        }
    }
}

TEST(KeyboardTables, OtherLayoutsDifferOnlyInImagesAndFontSize)
{
    const std::set<int> mayDiffer = {6, 11, 12, 16, 19};
    DG_PARAM_WORD(*tables[])
    [KBD_RECORD_WORDS] = {g_KbdBtnParamZhuyin, g_KbdBtnParamTChinese, g_KbdBtnParamSChinese};
    for (auto* table : tables) {
        int differing = 0;
        for (int i = 0; i < KBD_CONTROL_COUNT; ++i)
            for (int w = 0; w < KBD_RECORD_WORDS; ++w)
                if (table[i][w] != g_KbdBtnParamDefault[i][w]) {
                    EXPECT_TRUE(mayDiffer.count(w)) << "control " << i << " word " << w;
                    ++differing;
                }
        EXPECT_GT(differing, 0);
    }
    // Simplified and traditional pinyin share one table.
    for (int i = 0; i < KBD_CONTROL_COUNT; ++i)
        for (int w = 0; w < KBD_RECORD_WORDS; ++w)
            EXPECT_EQ(g_KbdBtnParamTChinese[i][w], g_KbdBtnParamSChinese[i][w]);
}

TEST(KeyboardTables, FactoryKinds)
{
    for (int i = 0; i < KBD_CONTROL_COUNT; ++i) {
        int want = i == KBD_EDITBOX_INDEX ? KBD_BTN_EDITBOX
                   : (i >= 61 && i <= 65) ? KBD_BTN_ROLLING
                                          : KBD_BTN_TEXT;
        EXPECT_EQ(g_KbdButtonKind[i], want) << i;
    }
    // Colours keep their 32-bit pattern on every target.
    EXPECT_EQ(uint32_t(g_KbdBtnParamDefault[KBD_EDITBOX_INDEX][4]), 0xFF080C19u);
}

TEST(KeyboardTables, HintBarRecords)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_HintParamType1[i][0], 100 + 370 * i);
        EXPECT_EQ(g_HintParamType1[i][4], 7);
    }
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(g_HintParamType2[i][4], i % 2 == 0 ? 10 : 7) << i;
}
