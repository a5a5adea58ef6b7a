// The marquee's measuring with a real font: which texts scroll in a given
// width and roll switch, and the text styles that go with scrolling or not.
#include <gtest/gtest.h>
#include <string.h>

#include "RollingMeasure.h"
#include "render.h"

namespace
{

TEST(RollingMeasure, TextsThatDoNotFitScrollWhenTheSwitchIsOn)
{
    char path[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    FontRenderer font(path);
    const int wide = font.TextWidth(const_cast<char*>("WWWWWWWWWW"), 3, 24, 0, 0, nullptr);
    ASSERT_GT(wide, 50);
    struct Case {
        const char* text;
        int width;
        int rollSwitch;
        int rolling;
    } cases[] = {
        {"WWWWWWWWWW", 1000, 1, 0}, // fits: still
        {"WWWWWWWWWW", 40, 1, 1},   // too wide: scrolls
        {"WWWWWWWWWW", 40, 0, 0},   // too wide, switch off: still
        {"WWWWWWWWWW", 40, 7, 7},   // the switch's value
        {"", 1, 1, 0},
        {"\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87", 1000, 1, 0}, // characters, not bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(DGRollingMeasure(&font, c.text, 3, c.width, 24, c.rollSwitch), c.rolling)
            << c.text << " in " << c.width;
}

TEST(RollingMeasure, NothingToMeasureIsStill)
{
    char path[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    FontRenderer font(path);
    EXPECT_EQ(DGRollingMeasure(nullptr, "W", 3, 1, 24, 1), 0);
    EXPECT_EQ(DGRollingMeasure(&font, nullptr, 3, 1, 24, 1), 0);
    EXPECT_EQ(DGRollingMeasure(&font, "", 3, 1, 24, 1), 0);
}

TEST(RollingMeasure, TextStyles)
{
    struct Case {
        int style;
        bool scrolls;
        int expected;
    } cases[] = {
        {0x10, false, 0x50}, {0x10, true, 0x10},  {0x50, true, 0x10},  {0x90, true, 0x10},
        {0xD0, true, 0x10},  {0x90, false, 0x90}, {0x50, false, 0x50}, {0x100010, false, 0x100050},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DGRollingTextStyle(c.style, c.scrolls), c.expected) << std::hex << c.style;
    EXPECT_EQ(DGRollingDrawStyle(0x43), 0x40);
    EXPECT_EQ(DGRollingDrawStyle(0x104), 0x104);
}

} // namespace
