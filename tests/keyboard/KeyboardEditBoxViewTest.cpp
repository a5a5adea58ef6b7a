// The edit box as a viewer sees it, read from the drawn pixels through the
// entry functions: the text inside the field, the blinking caret inside it
// where the next character goes and gone again after the blink's off phase,
// and the Zhuyin layout's pending mark under the pending symbols only. The
// blink is the host's timer command.
// At 1280x720 only: under a host's coordinate scale the keyboard's images,
// the field among them, are drawn at their own size and place, so no text
// lines up with its field there.
#include <directfb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "KbdHostFixture.h"
#include "KbdHostSetup.h"
#include "KeyboardStartMenu.h"

namespace
{

using kbdhost::ButtonText;
using kbdhost::Key;
using kbdhost::LayoutText;

// A picture of the keyboard's surface, one ARGB word per pixel.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

Picture Take(IDirectFBSurface* s)
{
    Picture p;
    void* data;
    int pitch;
    if (s->GetSize(s, &p.w, &p.h) != DFB_OK || s->Lock(s, DSLF_READ, &data, &pitch) != DFB_OK)
        return p;
    for (int y = 0; y < p.h; ++y) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(static_cast<const char*>(data) + y * pitch);
        p.px.insert(p.px.end(), row, row + p.w);
    }
    s->Unlock(s);
    return p;
}

// A rectangle by its inclusive edges; empty when nothing was found.
struct Rect {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < x0; }
    bool Inside(const Rect& o) const
    {
        return !Empty() && x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1;
    }
    std::string Str() const
    {
        return Empty() ? "nothing"
                       : "[" + std::to_string(x0) + "," + std::to_string(x1) + "]x[" +
                             std::to_string(y0) + "," + std::to_string(y1) + "]";
    }
};

// The bounds of the pixels of `in` that differ between two pictures.
Rect Changed(const Picture& a, const Picture& b, const Rect& in)
{
    Rect r;
    bool any = false;
    for (int y = in.y0; y <= in.y1; ++y)
        for (int x = in.x0; x <= in.x1; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                r.x0 = any ? std::min(r.x0, x) : x;
                r.x1 = any ? std::max(r.x1, x) : x;
                r.y0 = any ? std::min(r.y0, y) : y;
                r.y1 = any ? std::max(r.y1, y) : y;
                any = true;
            }
    return r;
}

// The field's inside within its frame, in an empty box: the run of the
// field's own colour through the box's middle, across and down.
Rect Inside(const Picture& p, const Rect& box)
{
    const int cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
    const uint32_t fill = p.at(cx, cy);
    Rect r{cx, cy, cx, cy};
    while (r.x0 > box.x0 && p.at(r.x0 - 1, cy) == fill)
        --r.x0;
    while (r.x1 < box.x1 && p.at(r.x1 + 1, cy) == fill)
        ++r.x1;
    while (r.y0 > box.y0 && p.at(cx, r.y0 - 1) == fill)
        --r.y0;
    while (r.y1 < box.y1 && p.at(cx, r.y1 + 1) == fill)
        ++r.y1;
    return r;
}

class KeyboardEditBoxView : public kbdhost::KeyboardFixture
{
protected:
    // The keyboard in the layout of an input-method language.
    void StartIn(int lang)
    {
        kbdhost::Configure();
        m_surface = kbdhost::Host().surface;
        inputSuggest(nullptr);
        readWritelangId(lang, true);
        _kbd_style_btn style = KBD_STYLE_FULL;
        inputKbdstyle(&style);
        kbdhost::Start();
        ASSERT_NE(m_pVKeyBoardMenu, nullptr);
        ASSERT_NE(Box(), nullptr);
        // Where the box is drawn, frame and all, in surface pixels.
        const ExtraEditBox* b = Box();
        m_box = {b->m_x, b->m_y, b->m_x + b->m_w - 1, b->m_y + b->m_h - 1};
        m_empty = Take(m_surface);
        m_inside = Inside(m_empty, m_box);
        // A sane field: most of the box, a frame around it.
        ASSERT_GT(m_inside.x1 - m_inside.x0, (m_box.x1 - m_box.x0) * 9 / 10) << m_inside.Str();
        ASSERT_GT(m_inside.y1 - m_inside.y0, (m_box.y1 - m_box.y0) * 3 / 4) << m_inside.Str();
        ASSERT_GT(m_inside.x0, m_box.x0) << "no frame";
        ASSERT_LT(m_inside.y1, m_box.y1) << "no frame";
    }

    static ExtraEditBox* Box() { return m_pVKeyBoardMenu->CurrentLayout()->m_pEditBox; }

    // OK on the key of this label ("@n": control n).
    void Type(const std::string& key)
    {
        SCOPED_TRACE(key);
        ASSERT_EQ(kbdhost::OkOnKey(m_pVKeyBoardMenu->CurrentLayout(), key), 0);
    }

    // The text's ink as drawn now: what differs from the empty box.
    Rect Ink() { return Changed(m_empty, Take(m_surface), m_box); }

    // One blink through the host's timer command, its drawing phase then
    // its off phase (after an off phase first where that is due): what the
    // drawing phase drew within `in`; the pictures before it and after the
    // off phase.
    Rect Blink(const Rect& in, Picture* before, Picture* off)
    {
        if (!Box()->m_cursor.m_bCursorPhase) {
            EXPECT_EQ(Key(CMD_TIMER), 0); // the off phase first
        }
        *before = Take(m_surface);
        EXPECT_EQ(Key(CMD_TIMER), 0);
        const Rect drawn = Changed(*before, Take(m_surface), in);
        EXPECT_EQ(Key(CMD_TIMER), 0);
        *off = Take(m_surface);
        return drawn;
    }

    // One blink in its drawing phase: what it drew. It is blinked off
    // again; the off phase leaves the frame as it was.
    Rect Caret()
    {
        Picture before, off;
        const Rect drawn = Blink(m_box, &before, &off);
        for (const Rect& frame : {Rect{m_box.x0, m_box.y0, m_box.x1, m_inside.y0 - 1},
                                  Rect{m_box.x0, m_inside.y1 + 1, m_box.x1, m_box.y1},
                                  Rect{m_box.x0, m_box.y0, m_inside.x0 - 1, m_box.y1},
                                  Rect{m_inside.x1 + 1, m_box.y0, m_box.x1, m_box.y1}})
            EXPECT_TRUE(Changed(before, off, frame).Empty())
                << "the blink's off phase painted the frame at "
                << Changed(before, off, frame).Str();
        return drawn;
    }

    // The caret drawn: an underline inside the field, below the middle of
    // the text's ink.
    void ExpectUnderline(const Rect& caret, const Rect& ink, const char* what)
    {
        EXPECT_TRUE(caret.Inside(m_inside))
            << what << ": the caret " << caret.Str() << ", the field's inside " << m_inside.Str();
        EXPECT_LE(caret.y1 - caret.y0, 2) << what << ": " << caret.Str();
        EXPECT_GT(caret.y0, (ink.y0 + ink.y1) / 2)
            << what << ": the caret " << caret.Str() << ", the text " << ink.Str();
    }

    IDirectFBSurface* m_surface = nullptr;
    Rect m_box, m_inside;
    Picture m_empty;
};

// ".com" twice in each layout: the text inside the field, and the caret
// inside it at the cursor, at the end (where the next character's ink then
// appears) and at the start (under the first character).
TEST_F(KeyboardEditBoxView, TextAndCaretInsideTheField)
{
    const struct {
        int lang;
        int layout;
        const char* name;
    } layouts[] = {
        {-1, 0, "Latin"},
        {1, 3, "Zhuyin"},
        {2, 4, "pinyin (traditional)"},
        {3, 5, "pinyin (simplified)"},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        StartIn(l.lang);
        ASSERT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), l.layout);
        ASSERT_EQ(ButtonText(51), ".com");
        Type("@51");
        Type("@51");
        ASSERT_EQ(LayoutText(), ".com.com");
        const Rect ink = Ink();
        EXPECT_TRUE(ink.Inside(m_inside))
            << "the text's ink " << ink.Str() << ", the field's inside " << m_inside.Str();

        const Rect end = Caret();
        ExpectUnderline(end, ink, "at the end");
        EXPECT_GT(end.x0, ink.x1 - 2)
            << "at the end: the caret " << end.Str() << ", the text " << ink.Str();
        // The next character goes where the caret stood.
        const Picture before = Take(m_surface);
        ASSERT_EQ(ButtonText(46), ".");
        Type("@46");
        const Rect next = Changed(before, Take(m_surface), m_box);
        EXPECT_TRUE(next.x0 >= end.x0 && next.x0 <= end.x1)
            << "the next character's ink " << next.Str() << ", the caret " << end.Str();

        ASSERT_EQ(Key(CMD_HOME), 0);
        ASSERT_EQ(Box()->GetCursorIndex(), 0);
        const Rect all = Ink();
        const Rect start = Caret();
        ExpectUnderline(start, all, "at the start");
        EXPECT_TRUE(all.x0 >= start.x0 && all.x0 <= start.x1)
            << "at the start: the caret " << start.Str() << ", the first ink " << all.x0;
        closeKeyboard(true);
    }
}

// Forty m typed, HOME, then the cursor moved right a character at a time
// until the text window ends at it: the m at the cursor is then hidden past
// the window's end, and its cell runs beyond it. At every place of that
// walk the blink's on phase draws inside the text window, and its off phase
// leaves the keyboard as it was before the on phase.
TEST_F(KeyboardEditBoxView, BlinkOffLeavesTheFieldAsItWas)
{
    StartIn(-1);
    for (int i = 0; i < 40; ++i)
        Type("m");
    ASSERT_EQ(LayoutText(), std::string(40, 'm'));
    ASSERT_EQ(Key(CMD_HOME), 0);
    KbdEditText& edit = Box()->m_edit;
    const Rect window{edit.LineX(), m_inside.y0, edit.LineX() + edit.LineWidth() - 1, m_inside.y1};
    const Rect all{0, 0, m_empty.w - 1, m_empty.h - 1};
    for (;;) {
        const int cursor = edit.GetCursorIndex();
        SCOPED_TRACE(testing::Message() << "cursor " << cursor);
        Picture before, off;
        const Rect drawn = Blink(all, &before, &off);
        EXPECT_TRUE(drawn.Inside(window))
            << "the caret " << drawn.Str() << ", the text window " << window.Str();
        const Rect left = Changed(before, off, all);
        EXPECT_TRUE(left.Empty()) << "the off phase left " << left.Str();
        // The window ends at the cursor, with characters after it.
        if (edit.FirstVisible() + int(strlen(edit.Display())) == cursor) {
            EXPECT_GT(edit.CursorX() + edit.CursorCellWidth(), edit.LineX() + edit.LineWidth())
                << "the hidden m's cell runs past the window's end";
            break;
        }
        ASSERT_LT(cursor, 40);
        ASSERT_EQ(Key(CMD_PAGE_DOWN), 0);
        ASSERT_EQ(edit.GetCursorIndex(), cursor + 1);
    }
    closeKeyboard(true);
}

// A character confirmed, a spelling pending after it (他 and ㄏ ㄠ ˇ in
// Zhuyin, 嗎 or 吗 and "m a" in pinyin): the mark runs under the pending
// symbols, from the first one's ink to the last one's, and not under the
// confirmed character.
TEST_F(KeyboardEditBoxView, PendingMarkUnderThePendingSymbolsOnly)
{
    const struct {
        int lang;
        int layout;
        std::vector<std::string> first; // spelled, then chosen
        const char* chosen;
        std::vector<std::string> pending;
        const char* text;
    } cases[] = {
        {1, 3, {"ㄊ", "ㄚ"}, "他", {"ㄏ", "ㄠ", "ˇ"}, "他ㄏㄠˇ"},
        {2, 4, {"m", "a"}, "嗎", {"m", "a"}, "嗎ma"},
        {3, 5, {"m", "a"}, "吗", {"m", "a"}, "吗ma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StartIn(c.lang);
        ASSERT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), c.layout);
        for (const std::string& k : c.first)
            Type(k);
        int candidate = 0;
        for (int b = 61; b <= 65 && !candidate; ++b)
            if (ButtonText(b).find(c.chosen) != std::string::npos)
                candidate = b;
        ASSERT_NE(candidate, 0) << c.chosen << " among the candidates";
        Type("@" + std::to_string(candidate));
        ASSERT_EQ(LayoutText(), c.chosen);
        const Rect confirmed = Ink();
        const Picture before = Take(m_surface);
        for (const std::string& k : c.pending)
            Type(k);
        ASSERT_EQ(LayoutText(), c.text);
        const Rect pending = Changed(before, Take(m_surface), m_box);
        ASSERT_GT(pending.x0, confirmed.x1);

        const Rect mark = Caret();
        ExpectUnderline(mark, Ink(), "the pending mark");
        EXPECT_GT(mark.x0, confirmed.x1)
            << "the mark " << mark.Str() << " under " << c.chosen << " " << confirmed.Str();
        EXPECT_LE(mark.x0, pending.x0)
            << "the mark " << mark.Str() << ", pending " << pending.Str();
        EXPECT_GE(mark.x1, pending.x1)
            << "the mark " << mark.Str() << ", pending " << pending.Str();
        // It ends with the last symbol's cell: no further than a narrow
        // character beyond its ink.
        EXPECT_LE(mark.x1, pending.x1 + (pending.x1 - pending.x0) / 6)
            << "the mark " << mark.Str() << ", pending " << pending.Str();
        closeKeyboard(true);
    }
}

} // namespace
