// The keyboard's keys as a viewer with a remote reaches and uses them, through
// the entry functions: the input-method button, the edit box's window after a
// layout switch, and the arrows over every key each style draws.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "KbdHostFixture.h"
#include "KbdHostSetup.h"
#include "KbdQuickWord.h"
#include "KeyboardStartMenu.h"
#include "Platform_Lib/Graphics/TextButton.h"

namespace
{

using kbdhost::Confirmed;
using kbdhost::Key;
using kbdhost::LayoutText;
using kbdhost::StoreHistory;

int Focus()
{
    int* focus = outputCurrentFocusedCtrlIndex();
    return focus ? *focus : -1;
}

int Layout()
{
    return m_pVKeyBoardMenu ? m_pVKeyBoardMenu->CurrentChildIndex() : -1;
}

// Presses each code in turn; false when one of them ended the keyboard.
bool Press(const std::vector<int>& codes)
{
    for (int code : codes)
        if (Key(code) != 0)
            return false;
    return true;
}

std::vector<int> Times(int n, int code)
{
    return std::vector<int>(n, code);
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class KeyboardKeys : public kbdhost::KeyboardFixture
{
protected:
    // A keyboard of this style starting with this input-method language.
    static void Start(int style, int lang = -1)
    {
        kbdhost::Configure();
        readWritelangId(lang, true);
        _kbd_style_btn s = _kbd_style_btn(style);
        inputKbdstyle(&s);
        kbdhost::Start();
    }
};

// From the start focus (a, A or ?): that key and the one right of it, then down to the bar of
// function buttons under the keys and right to the input-method button (69).
const std::vector<int> kTypeAbThenToTheInputMethodKey = {CMD_SELECT, CMD_RIGHT, CMD_SELECT,
                                                         CMD_DOWN,   CMD_DOWN,  CMD_DOWN,
                                                         CMD_DOWN,   CMD_RIGHT, CMD_RIGHT};

TEST_F(KeyboardKeys, TheInputMethodKeyMovesOnAndKeepsTheText)
{
    const struct {
        const char* name;
        int style;
        std::vector<int> before; // from the first layout to the one the key is pressed in
        int from;
        int to; // -1: the key does nothing
        const char* typed;
    } cases[] = {
        {"lower case: the next input method", 0, {}, 0, 3, "ab"},
        {"upper case: the cycle's first", 0, {54}, 1, 0, "AB"},
        {"symbols: the cycle's first", 0, {CMD_RED}, 2, 0, "?!"},
        {"masked style: nothing, as green", 5, {}, 0, -1, "ab"},
        {"masked style 6: nothing", 6, {}, 0, -1, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.style);
        ASSERT_TRUE(Press(c.before));
        ASSERT_EQ(Layout(), c.from);
        ASSERT_TRUE(Press(kTypeAbThenToTheInputMethodKey));
        ASSERT_EQ(Focus(), 69);
        EXPECT_EQ(Key(CMD_SELECT), 0) << "the keyboard goes on";
        EXPECT_EQ(Layout(), c.to < 0 ? c.from : c.to);
        EXPECT_EQ(LayoutText(), c.typed);
        EXPECT_EQ(Confirmed(), c.typed);
        closeKeyboard(true);
    }
}

TEST_F(KeyboardKeys, TheBoxShowsWhereTypingGoesAfterALayoutSwitch)
{
    Start(0);
    // "www." (key 50, bottom row) twenty times: far wider than the box.
    ASSERT_TRUE(Press(Times(3, CMD_DOWN) + Times(5, CMD_RIGHT)));
    ASSERT_EQ(Focus(), 50);
    ASSERT_TRUE(Press(Times(20, CMD_SELECT)));
    ASSERT_TRUE(Press({CMD_HOME, 54}));
    ASSERT_EQ(Layout(), 1);

    ExtraEditBox* box = m_pVKeyBoardMenu->CurrentLayout()->m_pEditBox;
    ASSERT_NE(box, nullptr);
    const KbdEditText& edit = box->m_edit;
    EXPECT_EQ(box->GetCursorIndex(), 0);
    EXPECT_EQ(edit.FirstVisible(), 0) << "the window holds the cursor";
    EXPECT_EQ(std::string(edit.Display()).substr(0, 8), "www.www.");
    EXPECT_EQ(edit.CursorX(), edit.LineX());

    // Up to "Z", left to "W": typed where the caret stands, and seen there.
    ASSERT_TRUE(Press({CMD_UP, CMD_LEFT, CMD_LEFT, CMD_LEFT, CMD_SELECT}));
    EXPECT_EQ(box->GetCursorIndex(), 1);
    EXPECT_EQ(edit.FirstVisible(), 0);
    EXPECT_EQ(std::string(edit.Display()).substr(0, 5), "Wwww.");
    EXPECT_EQ(edit.CursorX(), edit.LineX() + box->GetStrWidth(const_cast<char*>("W")));

    std::string expected = "W";
    for (int i = 0; i < 20; ++i)
        expected += "www.";
    EXPECT_EQ(Confirmed(), expected);
}

// The bar's label (60) and the three placeholders under it (57-59, the same
// rectangle): hints, never keys.
bool IsHint(int control)
{
    return control >= 57 && control <= 60;
}

// The keyboard's surface as it stands, one ARGB word per pixel, row by row.
std::vector<uint32_t> Screen()
{
    IDirectFBSurface* s = kbdhost::Host().surface;
    int w = 0, h = 0;
    void* data;
    int pitch;
    std::vector<uint32_t> out;
    if (s->GetSize(s, &w, &h) != DFB_OK || s->Lock(s, DSLF_READ, &data, &pitch) != DFB_OK)
        return out;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(static_cast<const char*>(data) + y * pitch);
        out.insert(out.end(), row, row + w);
    }
    s->Unlock(s);
    return out;
}

// Whether a key of the grid (a text button; not the bar, not the edit box) shows
// the viewer nothing: its face inside the border (a corner's radius in from every
// side) is one colour on the screen, no label and no icon on it.
bool ShowsNothing(DGFocusControl* c, const std::vector<uint32_t>& screen, int width)
{
    if (dynamic_cast<DGTextButton*>(c) == nullptr || width <= 0)
        return false;
    const int inset = 8;
    if (c->m_w <= 2 * inset || c->m_h <= 2 * inset)
        return false;
    const size_t first = size_t(c->m_y + inset) * width + (c->m_x + inset);
    if (first >= screen.size())
        return false;
    for (int y = c->m_y + inset; y < c->m_y + c->m_h - inset; ++y)
        for (int x = c->m_x + inset; x < c->m_x + c->m_w - inset; ++x) {
            const size_t at = size_t(y) * width + x;
            if (at >= screen.size() || screen[at] != screen[first])
                return false;
        }
    return true;
}

int ScreenWidth()
{
    IDirectFBSurface* s = kbdhost::Host().surface;
    int w = 0, h = 0;
    return s->GetSize(s, &w, &h) == DFB_OK ? w : 0;
}

// One layout a style shows, and how a viewer brings it up: the style, the
// input-method language the keyboard starts with, the keys pressed then.
struct Scene {
    int style;
    int lang;
    std::vector<int> keys;
    int layout;
};

// Starts the keyboard and brings up the scene's layout; false when it
// cannot be shown.
bool Show(const Scene& s)
{
    readWritelangId(s.lang, true);
    _kbd_style_btn style = _kbd_style_btn(s.style);
    inputKbdstyle(&style);
    kbdhost::Start();
    if (!m_pVKeyBoardMenu)
        return false;
    return Press(s.keys) && Layout() == s.layout;
}

// The scenes the arrows are walked in, one case each (so shards share them
// out).
const Scene kArrowScenes[] = {
    {0, -1, {}, 0}, {0, -1, {54}, 1}, {0, -1, {CMD_RED}, 2}, {0, 1, {}, 3},  {0, 2, {}, 4},
    {0, 3, {}, 5},  {3, -1, {}, 0},   {3, -1, {54}, 1},      {4, -1, {}, 0}, {4, -1, {54}, 1},
    {5, -1, {}, 0}, {5, -1, {54}, 1}, {5, 1, {}, 3},         {5, 2, {}, 4},  {5, 3, {}, 5},
};

class KeyboardArrows : public KeyboardKeys, public testing::WithParamInterface<int>
{
};

TEST_P(KeyboardArrows, ReachEveryKeyTheStyleShowsAndNoHint)
{
    const int kDirections[] = {CMD_UP, CMD_DOWN, CMD_LEFT, CMD_RIGHT};
    const Scene& scene = kArrowScenes[GetParam()];
    {
        SCOPED_TRACE(testing::Message() << "style " << scene.style << ", layout " << scene.layout);
        kbdhost::Configure();
        ASSERT_TRUE(Show(scene));

        // What the keyboard draws and lets the focus rest on; a key whose face
        // shows nothing (a blank label, no icon) is no key to the viewer.
        std::set<int> shown;
        KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
        const std::vector<uint32_t> screen = Screen();
        const int width = ScreenWidth();
        for (int i = 0; i < KBD_LAYOUT_CONTROLS; ++i) {
            DGFocusControl* c = layout->GetContainedControlAt(i);
            if (c && c->IsVisible() && c->m_status != FOCUS_STATUS_DISABLED && c->m_w > 0 &&
                c->m_h > 0 && !IsHint(i) && !ShowsNothing(c, screen, width))
                shown.insert(i);
        }
        const int start = Focus();

        // Breadth first: each focus with the presses that first led to it
        // from the start. A node is expanded on the keyboard as it stands,
        // walked to over the moves seen so far; when the walk ends elsewhere
        // (the keys remember a column), on a keyboard started anew with the
        // node's presses replayed. Every press is a real command of a
        // session that began at the start focus (the keyboard shown above).
        std::map<int, std::vector<int>> pathTo = {{start, {}}};
        std::deque<int> queue = {start};
        std::vector<int> pressed;
        std::map<std::pair<int, int>, int> seen; // (focus, direction) -> focus
        // The shortest walk over the moves seen from the focus to a control.
        auto walk = [&](int to) {
            std::map<int, std::vector<int>> how = {{Focus(), {}}};
            std::deque<int> next = {Focus()};
            while (!next.empty() && !how.count(to)) {
                const int from = next.front();
                next.pop_front();
                for (int d = 0; d < 4; ++d) {
                    auto e = seen.find({from, d});
                    if (e == seen.end() || how.count(e->second))
                        continue;
                    how[e->second] = how[from];
                    how[e->second].push_back(kDirections[d]);
                    next.push_back(e->second);
                }
            }
            return how.count(to) ? how[to] : std::vector<int>{};
        };
        auto record = [&]() {
            const int now = Focus();
            if (pathTo.count(now) == 0) {
                pathTo[now] = pressed;
                queue.push_back(now);
            }
            return now;
        };
        while (!queue.empty()) {
            const int at = queue.front();
            queue.pop_front();
            for (int d = 0; d < 4; ++d) {
                if (Focus() != at) {
                    for (int code : walk(at)) {
                        const int from = Focus();
                        pressed.push_back(code);
                        ASSERT_EQ(Key(code), 0);
                        if (Focus() != seen[{from, code - CMD_UP}])
                            break;
                    }
                    record();
                }
                if (Focus() != at) {
                    closeKeyboard(false);
                    kbdhost::Configure();
                    ASSERT_TRUE(Show(scene));
                    pressed = pathTo[at];
                    ASSERT_TRUE(Press(pressed)) << "arrows never end the keyboard";
                    ASSERT_EQ(Focus(), at);
                }
                pressed.push_back(kDirections[d]);
                ASSERT_EQ(Key(kDirections[d]), 0) << "arrows never end the keyboard";
                const int now = record();
                seen[{at, d}] = now;
                if (now != at && !seen.count({now, d ^ 1})) {
                    // The opposite arrow, most often the way back.
                    pressed.push_back(kDirections[d ^ 1]);
                    ASSERT_EQ(Key(kDirections[d ^ 1]), 0);
                    seen[{now, d ^ 1}] = record();
                }
            }
        }
        closeKeyboard(false);

        std::set<int> reached;
        for (const auto& p : pathTo)
            reached.insert(p.first);
        std::vector<int> missed, extra;
        for (int i : shown)
            if (!reached.count(i))
                missed.push_back(i);
        for (int i : reached)
            if (!shown.count(i))
                extra.push_back(i);
        EXPECT_EQ(missed, std::vector<int>{}) << "keys the arrows never reach";
        EXPECT_EQ(extra, std::vector<int>{}) << "hints or undrawn controls the focus lands on";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, KeyboardArrows,
                         testing::Range(0, int(sizeof kArrowScenes / sizeof kArrowScenes[0])),
                         [](const testing::TestParamInfo<int>& info) {
                             const Scene& s = kArrowScenes[info.param];
                             return "style" + std::to_string(s.style) + "_layout" +
                                    std::to_string(s.layout) + "_" + std::to_string(info.param);
                         });

// Whether the focus rests on a key the viewer sees: drawn, enabled, and showing
// a label or an icon.
::testing::AssertionResult FocusOnAShownKey()
{
    KeyboardSubAbstractMenu* layout =
        m_pVKeyBoardMenu ? m_pVKeyBoardMenu->CurrentLayout() : nullptr;
    if (layout == nullptr)
        return ::testing::AssertionFailure() << "no layout";
    DGFocusControl* c = layout->GetContainedControlAt(Focus());
    if (c == nullptr || !c->IsVisible() || c->m_status == FOCUS_STATUS_DISABLED)
        return ::testing::AssertionFailure() << "focus on " << Focus() << ", no key to focus";
    if (ShowsNothing(c, Screen(), ScreenWidth()))
        return ::testing::AssertionFailure() << "focus on " << Focus() << ", a key showing nothing";
    return ::testing::AssertionSuccess() << "focus on " << Focus();
}

// From the start focus (a) down to the bottom row and right to ".com" (51).
const std::vector<int> kToKey51 = Times(3, CMD_DOWN) + Times(6, CMD_RIGHT);

// The number styles' case toggle (key 51, or the zoom codes) from each key of
// the upper case whose label the lower case leaves blank, and back; and the
// bar's way down to a remembered column those keys stand in.
TEST_F(KeyboardKeys, TheFocusNeverRestsOnABlankKey)
{
    const struct {
        const char* name;
        int style;
        std::vector<int> keys; // from the start focus on a (lower case)
        int layout;
        int focus;
        const char* typed; // then OK, on the focused key
    } cases[] = {
        {"key 51 toggles, the focus stays", 3, kToKey51 + std::vector<int>{CMD_SELECT}, 1, 51, ""},
        {"key 51 twice: back to lower case", 4, kToKey51 + std::vector<int>{CMD_SELECT, CMD_SELECT},
         0, 51, ""},
        {"upper Clear, then lower: on j", 3, {54, CMD_LEFT, 54}, 0, 20, "j"},
        {"upper Space, then lower: on t", 3, {54, CMD_DOWN, CMD_LEFT, 54}, 0, 31, "t"},
        {"upper history, then lower: on 0", 4, {54, CMD_UP, CMD_LEFT, 58}, 0, 9, "0"},
        {"upper Clear and Space keep their places", 3, {54, CMD_LEFT}, 1, 21, ""},
        {"style 4 too", 4, {54, CMD_DOWN, CMD_LEFT}, 1, 32, ""},
        {"from c-cedilla up to the bar and down again",
         3,
         {CMD_DOWN, CMD_DOWN, CMD_LEFT, CMD_LEFT, CMD_UP, CMD_DOWN},
         0,
         43,
         "ç"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.style);
        ASSERT_EQ(Layout(), 0);
        ASSERT_TRUE(Press(c.keys));
        EXPECT_EQ(Layout(), c.layout);
        EXPECT_EQ(Focus(), c.focus);
        EXPECT_TRUE(FocusOnAShownKey());
        if (c.typed[0] != '\0') {
            EXPECT_EQ(Key(CMD_SELECT), 0);
            EXPECT_EQ(LayoutText(), c.typed);
        }
        closeKeyboard(true);
    }
}

// A host that puts the focus on a key the lower case leaves blank (the focus
// index is exported): OK there changes nothing, neither the text nor a pixel,
// and the arrows lead on to keys the viewer sees.
TEST_F(KeyboardKeys, OkOnABlankKeyDoesNothing)
{
    for (int style : {3, 4}) {
        for (int key : {10, 21, 32}) {
            SCOPED_TRACE(testing::Message() << "style " << style << ", key " << key);
            Start(style);
            // "bc"
            ASSERT_TRUE(Press({CMD_RIGHT, CMD_SELECT, CMD_RIGHT, CMD_SELECT}));
            ASSERT_EQ(LayoutText(), "bc");
            *outputCurrentFocusedCtrlIndex() = key;
            const std::vector<uint32_t> before = Screen();
            EXPECT_EQ(Key(CMD_SELECT), 0);
            EXPECT_EQ(LayoutText(), "bc");
            EXPECT_EQ(Layout(), 0);
            EXPECT_TRUE(Screen() == before) << "nothing drawn anew";
            for (int arrow : {CMD_UP, CMD_DOWN, CMD_LEFT, CMD_RIGHT}) {
                *outputCurrentFocusedCtrlIndex() = key;
                EXPECT_EQ(Key(arrow), 0);
                EXPECT_TRUE(FocusOnAShownKey()) << "arrow " << arrow;
            }
            EXPECT_EQ(LayoutText(), "bc");
            closeKeyboard(true);
        }
    }
}

// The keys the lower case leaves blank in styles 3 and 4 still stand on the
// grid: their faces are drawn (another colour than the panel in the gap left
// of them), at the start and after every command.
TEST_F(KeyboardKeys, BlankKeysKeepTheirFaces)
{
    for (int style : {3, 4}) {
        SCOPED_TRACE(testing::Message() << "style " << style);
        Start(style);
        for (int step = 0; step < 2; ++step) {
            const std::vector<uint32_t> screen = Screen();
            const int width = ScreenWidth();
            ASSERT_GT(width, 0);
            KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
            for (int key : {10, 21, 32}) {
                DGFocusControl* c = layout->GetContainedControlAt(key);
                ASSERT_NE(c, nullptr);
                const uint32_t face =
                    screen[size_t(c->m_y + c->m_h / 2) * width + c->m_x + c->m_w / 2];
                const uint32_t gap = screen[size_t(c->m_y + c->m_h / 2) * width + c->m_x - 4];
                EXPECT_NE(face, gap) << "key " << key << (step ? " after a command" : "");
            }
            ASSERT_EQ(Key(CMD_RIGHT), 0);
        }
        closeKeyboard(true);
    }
}

// ---- The letters the full keyboard offers with accents, in every style ----

// The keys of those letters (a, e, i, n, o, s, u, y, z), and the letters.
const int kAccentKeys[] = {11, 15, 19, 25, 26, 30, 33, 37, 38};
const char kAccentLetters[] = "aeinosuyz";

// Arrow presses from the focus to the control, by where the two stand: to
// its row first, then along it. False when the arrows do not lead there.
bool ArrowTo(int control)
{
    for (int presses = 0; presses < 40; ++presses) {
        KeyboardSubAbstractMenu* layout =
            m_pVKeyBoardMenu ? m_pVKeyBoardMenu->CurrentLayout() : nullptr;
        if (layout == nullptr)
            return false;
        if (Focus() == control)
            return true;
        DGFocusControl* at = layout->GetContainedControlAt(Focus());
        DGFocusControl* to = layout->GetContainedControlAt(control);
        if (at == nullptr || to == nullptr)
            return false;
        const int code = to->m_y > at->m_y   ? CMD_DOWN
                         : to->m_y < at->m_y ? CMD_UP
                         : to->m_x > at->m_x ? CMD_RIGHT
                                             : CMD_LEFT;
        if (Key(code) != 0)
            return false;
    }
    return false;
}

// The key of the grid (0-56) of the layout now shown labelled text; -1 when none.
int KeyLabelled(const std::string& text)
{
    KeyboardSubAbstractMenu* layout =
        m_pVKeyBoardMenu ? m_pVKeyBoardMenu->CurrentLayout() : nullptr;
    for (int i = 0; layout != nullptr && i <= KeyboardSubAbstractMenu::KEY_GRID_LAST; ++i) {
        auto* button = dynamic_cast<DGAbstractTextButton*>(layout->GetContainedControlAt(i));
        const char* label = button ? button->GetTextString(FOCUS_STATUS_NORMAL) : nullptr;
        if (label != nullptr && text == label)
            return i;
    }
    return -1;
}

// The bar above the keys, its label (60) and quick buttons (61-65): the
// texts they hold, and the pixels the screen shows of them.
std::vector<std::string> BarTexts()
{
    std::vector<std::string> out;
    KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
    for (int i = KeyboardSubAbstractMenu::CTRL_BAR_LABEL;
         i <= KeyboardSubAbstractMenu::CTRL_QUICK_LAST; ++i) {
        auto* button = dynamic_cast<DGAbstractTextButton*>(layout->GetContainedControlAt(i));
        const char* text = button ? button->GetTextString(FOCUS_STATUS_NORMAL) : nullptr;
        out.push_back(text ? text : "(none)");
    }
    return out;
}

std::vector<uint32_t> BarPixels()
{
    KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
    const std::vector<uint32_t> screen = Screen();
    const int width = ScreenWidth();
    std::vector<uint32_t> out;
    for (int i = KeyboardSubAbstractMenu::CTRL_BAR_LABEL;
         i <= KeyboardSubAbstractMenu::CTRL_QUICK_LAST; ++i) {
        DGFocusControl* c = layout->GetContainedControlAt(i);
        if (c == nullptr || width <= 0)
            continue;
        for (int y = c->m_y; y < c->m_y + c->m_h; ++y)
            for (int x = c->m_x; x < c->m_x + c->m_w; ++x) {
                const size_t at = size_t(y) * width + x;
                if (at < screen.size())
                    out.push_back(screen[at]);
            }
    }
    return out;
}

std::string ValidWord()
{
    char out[KBD_VALID_WORD_SIZE] = {};
    return outputCurrentValidWord(out) == 0 ? out : "";
}

// Styles 3 and 4 draw no accent bar: OK on a letter the full keyboard offers
// with accents types that letter, as OK on any other letter, and the bar
// stays as it was.
TEST_F(KeyboardKeys, TheNumberStylesTypeTheLettersThatHaveAccents)
{
    for (int style : {3, 4}) {
        for (bool upper : {false, true}) {
            for (int n = 0; n < 9; ++n) {
                const std::string letter(1, upper ? char(kAccentLetters[n] - 'a' + 'A')
                                                  : kAccentLetters[n]);
                SCOPED_TRACE(testing::Message() << "style " << style << ", " << letter);
                Start(style);
                ASSERT_TRUE(Press(upper ? std::vector<int>{54} : std::vector<int>{}));
                ASSERT_EQ(Layout(), upper ? 1 : 0);
                ASSERT_TRUE(ArrowTo(kAccentKeys[n])) << "focus on " << Focus();
                const std::vector<std::string> texts = BarTexts();
                const std::vector<uint32_t> bar = BarPixels();
                EXPECT_EQ(Key(CMD_SELECT), 0);
                EXPECT_EQ(LayoutText(), letter);
                EXPECT_EQ(ValidWord(), letter);
                EXPECT_FALSE(m_pVKeyBoardMenu->CurrentLayout()->m_bEuropeLangShown);
                EXPECT_EQ(BarTexts(), texts);
                EXPECT_TRUE(BarPixels() == bar) << "the bar drawn anew";
                // STOP takes the letter back, OK types it again: the bar stays.
                EXPECT_EQ(Key(CMD_STOP), 0);
                EXPECT_EQ(LayoutText(), "");
                EXPECT_EQ(Key(CMD_SELECT), 0);
                EXPECT_EQ(LayoutText(), letter);
                EXPECT_EQ(BarTexts(), texts);
                EXPECT_TRUE(BarPixels() == bar) << "the bar drawn anew";
                EXPECT_EQ(Confirmed(), letter);
                closeKeyboard(true);
            }
        }
    }
}

// Whole words typed with arrows and OK, in the number styles (the bar keeps
// the history words it shows) and the masked ones (the box shows a star for
// each letter but the last). Right after the last letter (but for
// "password", one with accents): the remote's digits type nothing, a bar
// button types only what it shows, and PLAY confirms.
TEST_F(KeyboardKeys, WordsWithTheLettersThatHaveAccentsAreTyped)
{
    const struct {
        int style;
        bool upper;
        const char* word;
    } cases[] = {
        {3, false, "password"}, {3, false, "easy"},     {4, false, "piano"}, {3, true, "JAZZ"},
        {4, true, "MENU"},      {5, false, "password"}, {5, false, "easy"},  {6, false, "piano"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << ": " << c.word);
        const bool masked = c.style == 5 || c.style == 6;
        StoreHistory({"bbb", "cc"});
        Start(c.style);
        ASSERT_TRUE(Press(c.upper ? std::vector<int>{54} : std::vector<int>{}));
        const std::vector<std::string> texts = BarTexts();
        if (!masked) {
            ASSERT_EQ(texts, (std::vector<std::string>{" Delete", "1.cc", "2.bbb", " ", " ", " "}));
        }
        const std::vector<uint32_t> bar = BarPixels();
        std::string typed;
        for (const char* p = c.word; *p; ++p) {
            const std::string letter(1, *p);
            SCOPED_TRACE(letter);
            ASSERT_TRUE(ArrowTo(KeyLabelled(letter))) << "focus on " << Focus();
            ASSERT_EQ(Key(CMD_SELECT), 0);
            typed += letter;
            EXPECT_EQ(LayoutText(), typed);
            EXPECT_EQ(ValidWord(), letter);
            if (masked) {
                const KbdEditText& edit = m_pVKeyBoardMenu->CurrentLayout()->m_pEditBox->m_edit;
                EXPECT_EQ(std::string(edit.Display()), std::string(typed.size() - 1, '*') + letter);
            } else {
                EXPECT_EQ(BarTexts(), texts);
                EXPECT_TRUE(BarPixels() == bar) << "the bar drawn anew";
            }
        }
        for (int digit = CMD_DIGIT_0; digit <= CMD_DIGIT_9; ++digit) {
            EXPECT_EQ(Key(digit), 0);
            EXPECT_EQ(LayoutText(), typed) << "digit " << digit - CMD_DIGIT_0;
        }
        if (!masked) {
            // The focus index is exported: a host may put it on the bar.
            for (int i = 61; i <= 65; ++i) {
                const std::string shown = BarTexts()[i - 60];
                if (shown.find_first_not_of(' ') != std::string::npos)
                    typed += shown.substr(2);
                *outputCurrentFocusedCtrlIndex() = i;
                EXPECT_EQ(Key(CMD_SELECT), 0);
                EXPECT_EQ(LayoutText(), typed) << "button " << i << " shows [" << shown << "]";
            }
            EXPECT_EQ(typed, std::string(c.word) + "ccbbb");
        }
        EXPECT_EQ(Confirmed(), typed);
        closeKeyboard(true);
    }
}

// ---- The upper-case accents ----

// Ink rows of a bar button's text: the rows (from the button's top) of the
// first glyph (the digit) and of the last one (the letter), told apart by the
// blank columns between them. What is ink is what differs from the same
// button drawn blank. False when the button shows fewer than two glyphs.
bool GlyphTops(const std::vector<uint32_t>& screen, const std::vector<uint32_t>& blank,
               const DGFocusControl* c, int width, int* digitTop, int* letterTop)
{
    std::vector<int> top(size_t(c->m_w), -1); // topmost ink row of each column
    for (int x = 0; x < c->m_w; ++x)
        for (int y = c->m_h - 1; y >= 0; --y) {
            const size_t at = size_t(c->m_y + y) * width + c->m_x + x;
            if (at < screen.size() && screen[at] != blank[at])
                top[x] = y;
        }
    // Runs of inked columns: the first is the digit, the last the letter.
    std::vector<int> runTops;
    for (int x = 0; x < c->m_w; ++x) {
        if (top[x] < 0)
            continue;
        if (x == 0 || top[x - 1] < 0)
            runTops.push_back(top[x]);
        else
            runTops.back() = std::min(runTops.back(), top[x]);
    }
    if (runTops.size() < 2)
        return false;
    *digitTop = runTops.front();
    *letterTop = runTops.back();
    return true;
}

// OK on each letter with accents in the upper-case layout: the bar offers
// the capitals with their accents, each drawn with its mark above the
// capital's height (higher than the digit beside it: not a "?", a box or
// nothing), and OK on one puts that capital into the confirmed text in place
// of the plain letter.
TEST_F(KeyboardKeys, UpperCaseAccentsAreOfferedDrawnAndTyped)
{
    const struct {
        int key;
        const char* letter;
        std::vector<std::string> bar; // 61-65
    } cases[] = {
        {11, "A", {"À", "Á", "Ä", "Â", "Ã"}}, {15, "E", {"È", "É", "Ë", "Ê", " "}},
        {19, "I", {"Ì", "Í", "Ï", "Î", " "}}, {25, "N", {"Ñ", " ", " ", " ", " "}},
        {26, "O", {"Ò", "Ó", "Ö", "Ô", "Õ"}}, {30, "S", {"Š", " ", " ", " ", " "}},
        {33, "U", {"Ù", "Ú", "Ü", "Û", " "}}, {37, "Y", {"Ý", "Ÿ", " ", " ", " "}},
        {38, "Z", {"Ž", " ", " ", " ", " "}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> shown = {"1/1"};
        for (int j = 0; j < 5; ++j)
            shown.push_back(c.bar[j] == " " ? " " : std::to_string(j + 1) + "." + c.bar[j]);
        for (int j = 0; j < 5 && c.bar[j] != " "; ++j) {
            SCOPED_TRACE(testing::Message() << c.letter << ", button " << 61 + j);
            StoreHistory({});
            Start(KBD_STYLE_FULL);
            ASSERT_TRUE(Press({54}));
            ASSERT_EQ(Layout(), 1);
            ASSERT_TRUE(ArrowTo(c.key)) << "focus on " << Focus();
            const std::vector<uint32_t> blank = Screen();
            ASSERT_EQ(Key(CMD_SELECT), 0);
            EXPECT_EQ(LayoutText(), c.letter);
            ASSERT_EQ(BarTexts(), shown);
            const std::vector<uint32_t> screen = Screen();
            for (int k = 0; k < 5 && j == 0; ++k) {
                if (c.bar[k] == " ")
                    continue;
                const DGFocusControl* button =
                    m_pVKeyBoardMenu->CurrentLayout()->GetContainedControlAt(61 + k);
                int digitTop = -1, letterTop = -1;
                ASSERT_TRUE(GlyphTops(screen, blank, button, ScreenWidth(), &digitTop, &letterTop))
                    << c.bar[k] << " is not drawn beside its digit";
                EXPECT_LE(letterTop + 2, digitTop)
                    << c.bar[k] << ": no mark drawn above the capital (rows " << letterTop
                    << " and " << digitTop << ")";
            }
            ASSERT_TRUE(ArrowTo(61 + j)) << "focus on " << Focus();
            ASSERT_EQ(Key(CMD_SELECT), 0);
            EXPECT_EQ(LayoutText(), c.bar[j]);
            EXPECT_EQ(Confirmed(), c.bar[j]);
            closeKeyboard(true);
        }
    }
}

// ---- Readings filed where the layouts spell them ----

// Every candidate the bar offers for the input typed, page after page (the
// right arrow on the last candidate button turns the page).
std::vector<std::string> AllCandidates()
{
    std::vector<std::string> out;
    const std::string label = BarTexts()[0];
    const size_t slash = label.find('/');
    const int pages = slash == std::string::npos ? 0 : atoi(label.c_str() + slash + 1);
    for (int page = 0; page < pages; ++page) {
        for (int i = KeyboardSubAbstractMenu::CTRL_QUICK_FIRST;
             i <= KeyboardSubAbstractMenu::CTRL_QUICK_LAST; ++i) {
            const std::string text = BarTexts()[i - KeyboardSubAbstractMenu::CTRL_BAR_LABEL];
            const size_t dot = text.find('.');
            if (dot != std::string::npos)
                out.push_back(text.substr(dot + 1));
        }
        m_pVKeyBoardMenu->CurrentLayout()->setFocusBtnId(KeyboardSubAbstractMenu::CTRL_QUICK_LAST);
        if (Key(CMD_RIGHT) != 0)
            break;
    }
    return out;
}

// The readings the layouts cannot spell as the Rime data writes them are
// typed where the dictionaries file them: simplified 噷 (hm, which the
// lookup never finds) under h e n, Zhuyin 欸 (eh) under ㄝ and the erhua 兒
// (r) under ㄦ; 咯 (lo, which the layout refuses) under its other reading
// ㄍㄜ. The symbols of 啪 (pia) and 嗲 (dia4), typed one by one, come in
// without their 一 (ㄆㄚ, ㄉㄚˇ), where the characters are filed; 挼 (rua2,
// whose ㄚ the layout takes after ㄨ only behind ㄓ ㄔ ㄕ ㄍ ㄎ ㄏ) under its
// other reading ㄖㄨㄛˊ. ㄚ in the place of the ㄝ of ㄆ一ㄝ offers nothing.
TEST_F(KeyboardKeys, ReadingsTheLayoutsCannotSpellAreTypedWhereTheyAreFiled)
{
    const struct {
        int lang; // 1 Zhuyin, 3 simplified pinyin
        std::vector<std::string> keys;
        const char* pending; // what stands in the edit box
        const char* wanted;  // on a page of the candidates; null: none offered
    } cases[] = {
        {3, {"h", "m"}, "hm", nullptr},
        {3, {"h", "e", "n"}, "hen", "噷"},
        {1, {"ㄝ"}, "ㄝ", "欸"},
        {1, {"ㄦ"}, "ㄦ", "兒"},
        {1, {"ㄍ", "ㄜ"}, "ㄍㄜ", "咯"},
        {1, {"ㄆ", "一", "ㄚ"}, "ㄆㄚ", "啪"},
        {1, {"ㄉ", "一", "ㄚ", "ˇ"}, "ㄉㄚˇ", "嗲"},
        {1, {"ㄖ", "ㄨ", "ㄛ", "ˊ"}, "ㄖㄨㄛˊ", "挼"},
        {1, {"ㄆ", "一", "ㄝ", "ㄚ"}, "ㄆ一ㄚ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pending);
        Start(KBD_STYLE_FULL, c.lang);
        ASSERT_EQ(Layout(), c.lang == 1 ? 3 : 5);
        for (const std::string& key : c.keys)
            ASSERT_EQ(kbdhost::OkOnKey(m_pVKeyBoardMenu->CurrentLayout(), key), 0) << key;
        EXPECT_EQ(LayoutText(), c.pending);
        const std::vector<std::string> offered = AllCandidates();
        if (c.wanted == nullptr) {
            EXPECT_TRUE(offered.empty()) << offered.size() << " candidates offered";
        } else {
            EXPECT_TRUE(std::find(offered.begin(), offered.end(), c.wanted) != offered.end())
                << c.wanted << " is not among the " << offered.size() << " candidates";
        }
        closeKeyboard(true);
    }
}

} // namespace
