// The edit box's blinking underline cursor, pixel by pixel on DirectFB's
// dummy system: drawn under the character at the cursor, 15 pixels wide at
// the end, under the composed letters as they are drawn, and erased across
// the whole line, with the line's image under the host's scale too.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DfbFixture.h"
#include "ImageFiles.h"
#include "KbdEditCursor.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"
#include "Platform_Lib/Graphics/Scale.h"
#include "TestFiles.h"

namespace
{

const uint32_t kBlack = 0xFF000000u;
const uint32_t kCursor = 0xFFF5F5F5u;
const uint32_t kErase = 0xFF080C19u;
const int kLineX = 10, kLineWidth = 200, kUnderY = 40;

// ASCII 10 pixels wide but for the letters of widths, other characters 20.
class FixedText : public KbdEditText
{
public:
    explicit FixedText(int lineWidth = kLineWidth, std::map<char, int> widths = {})
        : KbdEditText(&m_head, kLineX, lineWidth), m_widths(widths)
    {
        m_head = STRING_INFOR();
        setInputStrLength(64);
    }
    ~FixedText() override { list_free(); }
    int GetStrWidth(char* text) override
    {
        int w = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
            const auto own = m_widths.find(char(*p));
            w += own != m_widths.end() ? own->second
                                       : (*p < 0x80 ? 10 : ((*p & 0xC0) == 0x80 ? 0 : 20));
        }
        return w;
    }
    void DisplayChanged(const char*) override {}
    STRING_INFOR m_head;
    std::map<char, int> m_widths;
};

// A line image of the line's width in widget pixels, 4 rows for a 1-row
// line, in the erase colour; null (and a failure) when it cannot be made.
DGIMAGEHDR* LineImage()
{
    const std::string path = testing_support::MakeTempDir("cursor") + "/line.png";
    if (!imagefiles::WritePng(
            path, imagefiles::RgbaPng(kLineWidth, 4, [](int, int) { return 0x080C19FFu; }))) {
        ADD_FAILURE() << "cannot write " << path;
        return nullptr;
    }
    DGIMAGEHDR* header = nullptr;
    testing::internal::CaptureStdout();
    const int got = DG_GetPngHeader(const_cast<char*>(path.c_str()), &header);
    testing::internal::GetCapturedStdout(); // the drawing layer's trace
    EXPECT_EQ(HR_OK, got);
    return got == HR_OK ? header : nullptr;
}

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
        const char* drawn;
    } cases[] = {
        {3, 0, "[50,64]"}, // end of text: 15 pixels after a(10) + 中(20) + b(10)
        {1, 0, "[20,39]"}, // under 中: its 20 pixels
        {0, 0, "[10,19]"}, // under a
        // The span under its characters as drawn, up to the cursor.
        {3, 2, "[20,49]"}, // 中b composed, at the end
        {3, 1, "[40,49]"}, // b
        {2, 1, "[20,39]"}, // 中 composed, cursor before b
        {2, 2, "[10,39]"}, // a中, cursor before b
        {1, 3, "[10,19]"}, // a span beyond the start: from the start
    };
    for (const auto& c : cases) {
        dfbtest::FillPixels(s, kBlack);
        text.SetCursorIndex(c.cursorIndex);
        cursor.m_nUnderlineSpan = c.span;
        ASSERT_TRUE(cursor.m_bCursorPhase);
        cursor.ToggleCursor(s, text);
        EXPECT_EQ(Runs(s, kCursor), c.drawn) << "cursor " << c.cursorIndex << " span " << c.span;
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

// The off phase with the layouts' line image (of the line's width in widget
// pixels, 4 rows for a 1-row line) erases what the on phase drew, at the
// widget scale and under the host's 1280x720-on-1920x1080 scale.
TEST_F(EditCursorDraw, LineImageErasesTheUnderlineAtEveryScale)
{
    DGIMAGEHDR* header = LineImage();
    ASSERT_NE(header, nullptr);
    const struct {
        int dstX, dstY; // the surface's size for a 1280x720 widget space
        int lineX0, lineX1, underY;
    } cases[] = {
        {1280, 720, 10, 209, kUnderY},
        {1920, 1080, 15, 314, kUnderY * 3 / 2},
    };
    for (const auto& c : cases) {
        Scale::SetCoeff(1280, c.dstX, 720, c.dstY);
        IDirectFBSurface* s = MakeSurface(400, 100);
        dfbtest::FillPixels(s, kBlack);
        FixedText text;
        text.InsertOneWord(const_cast<char*>("abcdefghijklmnop")); // cursor at 170
        KbdEditCursor cursor(int(kCursor), int(kErase), kUnderY);
        cursor.m_pImageHeader = header;
        cursor.ToggleCursor(s, text);
        const int drawn = dfbtest::ReadPixels(s).Count(0, 0, 400, 100, kCursor);
        testing::internal::CaptureStdout();
        cursor.ToggleCursor(s, text);
        testing::internal::GetCapturedStdout();
        dfbtest::Pixels off = dfbtest::ReadPixels(s);
        EXPECT_GT(drawn, 0) << c.dstX;
        EXPECT_EQ(0, off.Count(0, 0, 400, 100, kCursor)) << c.dstX << ": of " << drawn;
        EXPECT_TRUE(off.Solid(c.lineX0, c.underY, c.lineX1 - c.lineX0 + 1, 1, kErase)) << c.dstX;
        EXPECT_EQ(kBlack, off.at(c.lineX1 + 1, c.underY)) << c.dstX;
    }
    Scale::SetCoeff(1, 1, 1, 1);
    DG_FreePngHeader(header);
}

// The text window's underline row as a field in the erase colour on black,
// the caret's places reached by a walk from HOME: at the window's end (17 a
// and two i fill 176 of the 185 usable pixels; the W at the cursor, hidden
// past the window's end, is 26 wide: its cell ends 2 pixels beyond the
// line), at its start and in its middle; and a line narrower than the 15
// pixels the caret takes at the end. At the widget scale and under the
// host's 1280x720-on-1920x1080 scale, the on phase draws inside the text
// window only, and the off phase leaves the surface as it was before the on
// phase.
TEST_F(EditCursorDraw, OffPhaseTakesAwayWhatTheOnPhaseDrew)
{
    DGIMAGEHDR* header = LineImage();
    ASSERT_NE(header, nullptr);
    const struct {
        int dstX, dstY; // the surface's size for a 1280x720 widget space
    } scales[] = {{1280, 720}, {1920, 1080}};
    const struct {
        const char* where;
        int lineWidth;
        const char* text;
        int rights;      // CursorRight steps after CursorHome
        bool pastTheEnd; // the cursor's cell runs past the line
    } places[] = {
        {"the window's end", kLineWidth, "aaaaaaaaaaaaaaaaaiiWaaaaaaaaaaaaaaaaaaaa", 19, true},
        {"the start", kLineWidth, "aaaaaaaaaaaaaaaaaiiWaaaaaaaaaaaaaaaaaaaa", 0, false},
        {"the middle", kLineWidth, "aaaaaaaaaaaaaaaaaiiWaaaaaaaaaaaaaaaaaaaa", 9, false},
        {"a narrow line", 10, "", 0, true},
    };
    for (const auto& sc : scales) {
        for (const auto& p : places) {
            SCOPED_TRACE(testing::Message() << p.where << " at " << sc.dstX << "x" << sc.dstY);
            Scale::SetCoeff(1280, sc.dstX, 720, sc.dstY);
            IDirectFBSurface* s = MakeSurface(400, 100);
            dfbtest::FillPixels(s, kBlack);
            const int x0 = Scale::AdjustX(kLineX), x1 = Scale::AdjustX(kLineX + p.lineWidth);
            const int y0 = Scale::AdjustY(kUnderY), y1 = Scale::AdjustY(kUnderY + 1);
            dfbtest::FillPixels(s, x0, y0, x1 - x0, y1 - y0, kErase);
            FixedText text(p.lineWidth, {{'i', 3}, {'W', 26}});
            text.InsertOneWord(const_cast<char*>(p.text));
            text.CursorHome();
            for (int i = 0; i < p.rights; ++i)
                text.CursorRight(true);
            ASSERT_EQ(text.GetCursorIndex(), p.rights);
            text.ReflashCursorPos();
            const int cellEnd = text.CursorX() + text.CursorCellWidth();
            ASSERT_EQ(cellEnd > kLineX + p.lineWidth || text.CursorX() < kLineX, p.pastTheEnd)
                << "the cell " << text.CursorX() << "+" << text.CursorCellWidth();

            KbdEditCursor cursor(int(kCursor), int(kErase), kUnderY);
            cursor.m_pImageHeader = header;
            const dfbtest::Pixels before = dfbtest::ReadPixels(s);
            cursor.ToggleCursor(s, text);
            const dfbtest::Pixels on = dfbtest::ReadPixels(s);
            int drawn = 0, outside = 0;
            for (int y = 0; y < on.height; ++y)
                for (int x = 0; x < on.width; ++x)
                    if (on.at(x, y) != before.at(x, y)) {
                        ++drawn;
                        outside += x < x0 || x >= x1 || y < y0 || y >= y1;
                    }
            EXPECT_GT(drawn, 0);
            EXPECT_EQ(outside, 0) << "of " << drawn << " pixels drawn, outside [" << x0 << ","
                                  << x1 - 1 << "]";
            testing::internal::CaptureStdout();
            cursor.ToggleCursor(s, text);
            testing::internal::GetCapturedStdout();
            const dfbtest::Pixels off = dfbtest::ReadPixels(s);
            EXPECT_TRUE(off.words == before.words)
                << off.Count(0, 0, off.width, off.height, kCursor) << " pixels of the caret left";
        }
    }
    Scale::SetCoeff(1, 1, 1, 1);
    DG_FreePngHeader(header);
}
