// The keyboard's edit box made by its factory from the layout table's row,
// set up as the layouts set it up, on DirectFB's dummy system with the
// assembled resource directory (its background and cursor images, its
// font): typing, deleting and clearing at the cursor, the maximum length,
// masked mode and the sideways window, read back from the drawn pixels, and
// the blinking underline pixel by pixel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DfbFixture.h"
#include "ExtraEditBox.h"
#include "KeyboardGlobals.h"
#include "KeyboardTables.h"
#include "ResourceFixture.h"
#include "render.h"
#include "resource.h"

using dfbtest::FillPixels;
using dfbtest::Pixels;
using dfbtest::ReadPixels;

using testing_support::Captured;

namespace
{

const uint32_t kPaper = 0xFF203040;
// The row's colours: the text and the underline, and the erase colour.
const uint32_t kInk = 0xFF080C19;
const uint32_t kEraseColour = 0xFF000000;
// The cursor image (128) is the edit box's fill colour.
const uint32_t kCursorImage = 0xFFF5F5F5;
const uint32_t kEditBorder = 0xFF8C94A4;
// The factory places the box at menu position + (185, 247); this menu
// position puts it at (10, 10) of a small surface.
const int kMenuX = 10 - 185, kMenuY = 10 - 247;
const int kBoxX = 10, kBoxY = 10, kBoxW = 904, kBoxH = 57;
// Text rectangle (16, 10, 700, 36) as the layouts set it.
const int kLineX = kBoxX + 16, kLineW = 700, kUnderY = kBoxY + 10 + 36 - 1;
const int kUsable = kLineW - 15;
const int kSurfaceW = 930, kSurfaceH = 80;

char* C(const char* s)
{
    return const_cast<char*>(s);
}

// Runs of one colour on one pixel row, as "[first,last]".
std::string Runs(const Pixels& p, int y, uint32_t value, int x0 = 0, int x1 = -1)
{
    if (x1 < 0)
        x1 = p.width;
    std::string out;
    for (int x = x0; x < x1; ++x) {
        if (p.at(x, y) != value)
            continue;
        int start = x;
        while (x + 1 < x1 && p.at(x + 1, y) == value)
            ++x;
        out += "[" + std::to_string(start) + "," + std::to_string(x) + "]";
    }
    return out;
}

// Pixels that differ between two pictures, outside row skipY.
int DiffOutsideRow(const Pixels& a, const Pixels& b, int skipY)
{
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            n += y != skipY && a.at(x, y) != b.at(x, y) ? 1 : 0;
    return n;
}

class ExtraEditBoxDraw : public testing_support::ResourceTest
{
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(OpenFont());
        g_pFont = font_;
    }
    void TearDown() override
    {
        for (ExtraEditBox* box : boxes_) {
            box->list_free();
            delete box;
        }
        g_pFont = nullptr;
        ResourceTest::TearDown();
    }

    // The edit box of a layout: made from row 66 of the layout table, then
    // set up as the Latin layouts set it up.
    ExtraEditBox* Box(unsigned max = 255, bool setLength = true)
    {
        DGFocusControl* control = ExtraEditBoxFactory::theFactory.Create(nullptr, kMenuX, kMenuY,
                                                                         g_KbdBtnParamDefault[66]);
        ExtraEditBox* box = static_cast<ExtraEditBox*>(control);
        boxes_.push_back(box);
        box->m_imageId = 127;
        box->SetTextDimension(16, 10, 700, 36);
        box->SetCursorImage(128);
        box->SetCharFlag(0x100010);
        box->SetTextHeight(29);
        if (setLength)
            box->setInputStrLength(max);
        return box;
    }
    void Release(ExtraEditBox* box)
    {
        for (size_t i = 0; i < boxes_.size(); ++i)
            if (boxes_[i] == box)
                boxes_.erase(boxes_.begin() + long(i));
        delete box;
    }
    IDirectFBSurface* Surface(const char* name)
    {
        IDirectFBSurface* s = MakeSurface(kSurfaceW, kSurfaceH, DSPF_ARGB, name);
        FillPixels(s, kPaper);
        Track(s, name);
        return s;
    }
    Pixels Drawn(ExtraEditBox* box, const char* name)
    {
        IDirectFBSurface* s = Surface(name);
        Captured([&] { EXPECT_EQ(HR_OK, box->DrawImpl(s)); });
        return ReadPixels(s);
    }
    // What a box shows when its visible text is this text. (It sets no
    // length, so the library's one character list stays as it is.)
    Pixels Showing(const char* text)
    {
        ExtraEditBox* box = Box(0, false);
        box->DGEditBox::SetText(C(text));
        Pixels p = Drawn(box, "reference");
        Release(box);
        return p;
    }
    int Width(const std::string& s)
    {
        return font_->TextWidth(C(s.c_str()), 3, 29, 0, 0x4000, nullptr);
    }

    std::vector<ExtraEditBox*> boxes_;
};

enum Op { INSERT, DEL_AFTER, DEL_BEFORE, CLEAR, LEFT, RIGHT, HOME, END, AT };
struct Step {
    Op op;
    const char* word = nullptr; // INSERT: the word
    int index = 0;              // AT: the cursor index
};

void RunSteps(ExtraEditBox* box, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        switch (s.op) {
        case INSERT:
            box->InsertOneWord(C(s.word));
            break;
        case DEL_AFTER:
            box->ClearOneWord(EDITBOX_DEL_AFTER_CURSOR);
            break;
        case DEL_BEFORE:
            box->ClearOneWord(EDITBOX_DEL_BEFORE_CURSOR);
            break;
        case CLEAR:
            box->Clear();
            break;
        case LEFT:
            box->CursorLeft();
            break;
        case RIGHT:
            box->CursorRight(true);
            break;
        case HOME:
            box->CursorHome();
            break;
        case END:
            box->CursorEnd();
            break;
        case AT:
            box->SetCursorIndex(s.index);
            break;
        }
    }
}

} // namespace

TEST_F(ExtraEditBoxDraw, FactoryMakesTheLayoutsBox)
{
    ExtraEditBox* box = Box();
    EXPECT_EQ(box->m_x, kBoxX);
    EXPECT_EQ(box->m_y, kBoxY);
    EXPECT_EQ(box->m_w, kBoxW);
    EXPECT_EQ(box->m_h, kBoxH);
    EXPECT_EQ(box->m_pFont, font_);
    EXPECT_EQ(box->m_charset, 3);
    EXPECT_EQ(uint32_t(box->m_textColour), kInk);
    EXPECT_EQ(uint32_t(box->m_cursor.m_nCursorColour), kInk);
    EXPECT_EQ(uint32_t(box->m_cursor.m_nEraseColour), kEraseColour);
    EXPECT_EQ(box->m_cursor.m_nUnderlineY, kUnderY);
    EXPECT_EQ(box->GetCursorStartPos(), kLineX);

    // The background image (127) at the box's place, nothing outside it.
    Pixels p = Drawn(box, "empty");
    EXPECT_EQ(p.at(kBoxX + kBoxW / 2, kBoxY + 1), kEditBorder);
    EXPECT_TRUE(p.Solid(kLineX, kBoxY + 10, kLineW, 36, kCursorImage)) << "empty text: no ink";
    EXPECT_TRUE(p.Solid(0, 0, kSurfaceW, kBoxY, kPaper));
    EXPECT_TRUE(p.Solid(kBoxX + kBoxW, 0, kSurfaceW - kBoxX - kBoxW, kSurfaceH, kPaper));
}

TEST_F(ExtraEditBoxDraw, EditsAtTheCursorShowTheTextAsTyped)
{
    const char* zhong = "\xE4\xB8\xAD"; // a three-byte character
    const struct {
        const char* name;
        std::vector<Step> steps;
        const char* text;
        int cursor;
    } cases[] = {
        {"typed", {{INSERT, "ab"}, {INSERT, "c"}}, "abc", 3},
        {"typed in the middle", {{INSERT, "ab"}, {LEFT}, {INSERT, "X"}}, "aXb", 2},
        {"at the start", {{INSERT, "xy"}, {HOME}, {INSERT, zhong}}, "\xE4\xB8\xADxy", 1},
        {"delete after the cursor", {{INSERT, "abc"}, {AT, nullptr, 1}, {DEL_AFTER}}, "ac", 1},
        {"delete before the cursor", {{INSERT, "abc"}, {AT, nullptr, 1}, {DEL_BEFORE}}, "bc", 0},
        {"delete after, at the end", {{INSERT, "ab"}, {DEL_AFTER}}, "a", 1},
        {"delete at the start", {{INSERT, "ab"}, {HOME}, {DEL_BEFORE}}, "b", 0},
        {"a whole character", {{INSERT, "a"}, {INSERT, zhong}, {DEL_BEFORE}}, "a", 1},
        {"clear", {{INSERT, "abc"}, {LEFT}, {CLEAR}}, "", 0},
        {"clear, then type", {{INSERT, "abc"}, {CLEAR}, {INSERT, "z"}}, "z", 1},
        {"moves stop at the ends",
         {{INSERT, "ab"}, {RIGHT}, {HOME}, {LEFT}, {INSERT, "-"}},
         "-ab",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExtraEditBox* box = Box();
        Captured([&] { RunSteps(box, c.steps); });
        EXPECT_STREQ(box->GetText(), c.text);
        EXPECT_STREQ(box->m_text, c.text) << "a short text is shown whole";
        EXPECT_EQ(box->GetCursorIndex(), c.cursor);
        Pixels drawn = Drawn(box, "edited");
        Release(box);
        Pixels reference = Showing(c.text);
        EXPECT_EQ(DiffOutsideRow(drawn, reference, -1), 0) << "the drawn text is the text";
        if (c.text[0] != '\0') {
            EXPECT_FALSE(drawn.Solid(kLineX, kBoxY + 10, kLineW, 36, kCursorImage)) << "ink";
        }
    }
}

TEST_F(ExtraEditBoxDraw, MaximumLengthRefusesWholeWords)
{
    const std::string refused =
        "has beening reached the MAX_STRING_LENGTH[5],can not input anymore \n";
    const struct {
        const char* name;
        std::vector<const char*> words;
        const char* text;
        std::string printed;
    } cases[] = {
        {"four bytes fit", {"abcd"}, "abcd", ""},
        {"the fifth is refused", {"abcd", "e"}, "abcd", refused},
        {"a word too long is refused whole", {"abcdef"}, "", refused},
        {"a character is not cut", {"a", "\xE4\xB8\xAD", "\xE4\xB8\xAD"}, "a\xE4\xB8\xAD", refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExtraEditBox* box = Box(5);
        std::string out;
        for (const char* w : c.words)
            out += Captured([&] { box->InsertOneWord(C(w)); });
        EXPECT_STREQ(box->GetText(), c.text);
        EXPECT_EQ(out, c.printed);
        Pixels drawn = Drawn(box, "limited");
        Release(box);
        EXPECT_EQ(DiffOutsideRow(drawn, Showing(c.text), -1), 0);
    }
}

TEST_F(ExtraEditBoxDraw, MaskedModeShowsStarsAndTheLastCharacter)
{
    ExtraEditBox* box = Box();
    box->setShowkeyIn(false);
    std::vector<std::string> shown;
    Captured([&] {
        for (const char* key : {"p", "w", "1"}) {
            box->InsertOneWord(C(key));
            shown.push_back(box->m_text);
        }
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"p", "*w", "**1"}));
    EXPECT_STREQ(box->GetText(), "pw1") << "the text itself is kept";
    EXPECT_EQ(DiffOutsideRow(Drawn(box, "masked"), Showing("**1"), -1), 0);
}

TEST_F(ExtraEditBoxDraw, LongTextScrollsSideways)
{
    // Letters of different widths, more than the line holds.
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "Wide iMM lll ";
    ASSERT_GT(Width(text), 2 * kUsable);
    ExtraEditBox* box = Box();
    Captured([&] { box->InsertOneWord(C(text.c_str())); });
    EXPECT_EQ(box->GetText(), text);

    auto fits = [&](const std::string& shown) { return Width(shown) < kUsable; };
    // At the end: the last characters, as many as fit.
    std::string tail = box->m_text;
    ASSERT_FALSE(tail.empty());
    EXPECT_TRUE(fits(tail));
    EXPECT_EQ(text.compare(text.size() - tail.size(), tail.size(), tail), 0) << tail;
    EXPECT_FALSE(fits(text.substr(text.size() - tail.size() - 1))) << "one more would not fit";
    EXPECT_EQ(box->GetCursorStartPos(), kLineX + Width(tail));
    Pixels end = Drawn(box, "scrolled-end");
    EXPECT_EQ(DiffOutsideRow(end, Showing(tail.c_str()), -1), 0);

    // Home: the first characters again.
    Captured([&] { box->CursorHome(); });
    std::string head = box->m_text;
    EXPECT_EQ(text.compare(0, head.size(), head), 0) << head;
    EXPECT_TRUE(fits(head));
    EXPECT_FALSE(fits(text.substr(0, head.size() + 1)));
    EXPECT_EQ(box->GetCursorStartPos(), kLineX);

    // Walking right keeps the cursor inside the window.
    for (size_t i = 1; i <= text.size(); ++i) {
        Captured([&] { box->CursorRight(true); });
        const std::string shown = box->m_text;
        ASSERT_TRUE(fits(shown)) << i;
        ASSERT_LE(box->GetCursorStartPos(), kLineX + kUsable) << i;
        ASSERT_GE(box->GetCursorStartPos(), kLineX) << i;
    }
    EXPECT_EQ(std::string(box->m_text), tail) << "the walk ends where the end shows";
}

TEST_F(ExtraEditBoxDraw, CursorBlinksUnderTheCharacterAtTheCursor)
{
    ExtraEditBox* box = Box();
    Captured([&] { box->InsertOneWord(C("aW\xE4\xB8\xAD")); });
    const struct {
        const char* name;
        int index;
        int span;
        int from;
        int width;
    } cases[] = {
        {"at the end: 15 pixels", 3, 0, kLineX + Width("aW\xE4\xB8\xAD"), 15},
        {"under W", 1, 0, kLineX + Width("a"), Width("W")},
        {"under the first", 0, 0, kLineX, Width("a")},
        {"under the wide one", 2, 0, kLineX + Width("aW"), Width("\xE4\xB8\xAD")},
        // Two characters being composed before the cursor at the end: under
        // them as they are drawn.
        {"composed", 3, 2, kLineX + Width("a"), Width("W\xE4\xB8\xAD")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IDirectFBSurface* s = Surface("cursor");
        box->SetCursorIndex(c.index);
        box->m_cursor.m_nUnderlineSpan = c.span;
        Captured([&] { box->DrawImpl(s); });
        const Pixels before = ReadPixels(s);
        ASSERT_TRUE(box->m_cursor.m_bCursorPhase);

        box->ToggleCursor();
        const Pixels on = ReadPixels(s);
        EXPECT_EQ(Runs(on, kUnderY, kInk, kLineX, kLineX + kLineW),
                  "[" + std::to_string(c.from) + "," + std::to_string(c.from + c.width - 1) + "]");
        EXPECT_EQ(DiffOutsideRow(before, on, kUnderY), 0) << "only the underline row";

        // The erase phase draws the cursor image over the whole line.
        box->ToggleCursor();
        const Pixels off = ReadPixels(s);
        EXPECT_EQ(Runs(off, kUnderY, kCursorImage, kLineX, kLineX + kLineW),
                  "[" + std::to_string(kLineX) + "," + std::to_string(kLineX + kLineW - 1) + "]");
        EXPECT_EQ(DiffOutsideRow(before, off, kUnderY), 0);
        EXPECT_EQ(off.at(kLineX - 1, kUnderY), before.at(kLineX - 1, kUnderY));
        EXPECT_EQ(off.at(kLineX + kLineW, kUnderY), before.at(kLineX + kLineW, kUnderY));
    }
    box->m_cursor.m_nUnderlineSpan = 0;

    // Without a cursor image the erase colour fills the line.
    box->SetCursorImage(0);
    IDirectFBSurface* s = Surface("cursor-colour");
    Captured([&] { box->DrawImpl(s); });
    box->ToggleCursor();
    box->ToggleCursor();
    EXPECT_EQ(Runs(ReadPixels(s), kUnderY, kEraseColour),
              "[" + std::to_string(kLineX) + "," + std::to_string(kLineX + kLineW - 1) + "]");
}

TEST_F(ExtraEditBoxDraw, TheCharacterListOutlivesTheBox)
{
    ExtraEditBox* first = Box();
    Captured([&] { first->InsertOneWord(C("abc")); });
    Release(first);
    EXPECT_NE(ExtraEditBox::listheader.next, nullptr) << "the characters stay in the list";
    ExtraEditBox* second = Box();
    EXPECT_EQ(second->list_number(), 0) << "setting the length empties the list";
    Captured([&] { second->SetText(C("xy")); });
    EXPECT_EQ(second->list_number(), 2);
    EXPECT_STREQ(second->GetText(), "xy");
}
