// The edit box's blinking underline cursor, pixel by pixel on DirectFB's
// dummy system: drawn under the character at the cursor, 15 pixels wide at
// the end, over the composed letters with an underline span (in cells, or
// under the characters as drawn), and erased across the whole line.
#include <gtest/gtest.h>

#include <string>

#include "DfbFixture.h"
#include "KbdEditCursor.h"

namespace
{

const uint32_t kBlack = 0xFF000000u;
const uint32_t kCursor = 0xFFF5F5F5u;
const uint32_t kErase = 0xFF080C19u;
const int kLineX = 10, kLineWidth = 200, kUnderY = 40;

class FixedText : public KbdEditText
{
public:
    FixedText() : KbdEditText(&m_head, kLineX, kLineWidth)
    {
        m_head = STRING_INFOR();
        setInputStrLength(64);
    }
    ~FixedText() override { list_free(); }
    int GetStrWidth(char* text) override
    {
        int w = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p)
            w += *p < 0x80 ? 10 : ((*p & 0xC0) == 0x80 ? 0 : 20);
        return w;
    }
    void DisplayChanged(const char*) override {}
    STRING_INFOR m_head;
};

class EditCursorDraw : public dfbtest::DfbTest
{
protected:
    // The underline row's pixels of colour value, as [first, last] runs.
    std::string Runs(IDirectFBSurface* s, uint32_t value)
    {
        dfbtest::Pixels px = dfbtest::ReadPixels(s);
        std::string out;
        for (int x = 0; x < px.width; ++x) {
            if (px.at(x, kUnderY) != value)
                continue;
            int start = x;
            while (x + 1 < px.width && px.at(x + 1, kUnderY) == value)
                ++x;
            out += "[" + std::to_string(start) + "," + std::to_string(x) + "]";
        }
        // Only the underline row is ever touched.
        EXPECT_TRUE(px.Solid(0, 0, px.width, kUnderY, kBlack));
        EXPECT_TRUE(px.Solid(0, kUnderY + 1, px.width, px.height - kUnderY - 1, kBlack));
        return out;
    }
};

} // namespace

TEST_F(EditCursorDraw, BlinkDrawsUnderCursorAndErasesLine)
{
    IDirectFBSurface* s = MakeSurface(240, 60);
    Track(s, "cursor");
    dfbtest::FillPixels(s, kBlack);
    FixedText text;
    text.InsertOneWord(const_cast<char*>("a\xE4\xB8\xAD"
                                         "b"));
    KbdEditCursor cursor(int(kCursor), int(kErase), kUnderY);

    const struct {
        int cursorIndex;
        int span;
        bool asDrawn;
        const char* drawn;
    } cases[] = {
        {3, 0, false, "[50,64]"}, // end of text: 15 pixels after a(10) + 中(20) + b(10)
        {1, 0, false, "[20,39]"}, // under 中: its 20 pixels
        {0, 0, false, "[10,19]"}, // under a
        {3, 2, false, "[20,49]"}, // composing two letters: from 2·15 back, 15 + 15 wide
        {2, 1, false, "[30,44]"}, // one letter composed, cursor before b (width 10)
        // The span under its characters as drawn, up to the cursor.
        {3, 1, true, "[40,49]"}, // b
        {2, 2, true, "[10,39]"}, // a中, cursor before b
        {1, 0, true, "[20,39]"}, // no span: the cursor as ever
        {1, 3, true, "[10,19]"}, // a span beyond the start: from the start
    };
    for (const auto& c : cases) {
        dfbtest::FillPixels(s, kBlack);
        text.SetCursorIndex(c.cursorIndex);
        cursor.m_nUnderlineSpan = c.span;
        cursor.m_bSpanAsDrawn = c.asDrawn;
        ASSERT_TRUE(cursor.m_bCursorPhase);
        cursor.ToggleCursor(s, text);
        EXPECT_EQ(Runs(s, kCursor), c.drawn)
            << "cursor " << c.cursorIndex << " span " << c.span << (c.asDrawn ? " as drawn" : "");
        cursor.ToggleCursor(s, text);
        EXPECT_EQ(Runs(s, kErase), "[10,209]");
        EXPECT_EQ(Runs(s, kCursor), "");
    }
}

TEST_F(EditCursorDraw, CursorStaysInsideTheLine)
{
    IDirectFBSurface* s = MakeSurface(240, 60);
    dfbtest::FillPixels(s, kBlack);
    FixedText text;
    text.InsertOneWord(const_cast<char*>("abcdefghijklmnopqrstuvwxyz"));
    KbdEditCursor cursor(int(kCursor), int(kErase), kUnderY);
    cursor.ToggleCursor(s, text);
    // The window ends at the cursor: 18 letters (180 pixels) fit below the
    // 185 usable ones, so the underline starts at 10 + 180.
    EXPECT_EQ(Runs(s, kCursor), "[190,204]");
}

TEST_F(EditCursorDraw, MaskedCursorIsOneStarWide)
{
    IDirectFBSurface* s = MakeSurface(240, 60);
    dfbtest::FillPixels(s, kBlack);
    FixedText text;
    text.setShowkeyIn(false);
    text.InsertOneWord(const_cast<char*>("\xE4\xB8\xAD\xE4\xB8\xAD"));
    text.SetCursorIndex(0);
    KbdEditCursor cursor(int(kCursor), int(kErase), kUnderY);
    cursor.ToggleCursor(s, text);
    EXPECT_EQ(Runs(s, kCursor), "[10,19]");
}
