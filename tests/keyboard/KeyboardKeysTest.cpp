// The keyboard's keys as a viewer with a remote reaches and uses them, through
// the entry functions: the input-method button, the edit box's window after a
// layout switch, and the arrows over every key each style draws.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "KbdHostSetup.h"
#include "KeyboardStartMenu.h"

namespace
{

using kbdhost::Key;
using kbdhost::LayoutText;

std::string Output()
{
    std::vector<char> out(KBD_TEXT_BUFFER_SIZE, 'x');
    outputKeyboardValue(out.data());
    return out.data();
}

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

class KeyboardKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(kbdhost::Host().surface, nullptr);
        kbdhost::Configure();
        unsetenv("User_Input");
    }
    void TearDown() override
    {
        if (m_pVKeyBoardMenu || keyboardText)
            closeKeyboard(true);
        kbdstyle_ = KBD_STYLE_FULL;
        lang_id = -1;
    }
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
        EXPECT_EQ(Key(CMD_PLAY), 1);
        EXPECT_EQ(Output(), c.typed);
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
    EXPECT_EQ(Key(CMD_PLAY), 1);
    EXPECT_EQ(Output(), expected);
}

// The bar's label (60) and the three placeholders under it (57-59, the same
// rectangle): hints, never keys.
bool IsHint(int control)
{
    return control >= 57 && control <= 60;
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

TEST_F(KeyboardKeys, ArrowsReachEveryKeyTheStyleShowsAndNoHint)
{
    const Scene scenes[] = {
        {0, -1, {}, 0}, {0, -1, {54}, 1}, {0, -1, {CMD_RED}, 2}, {0, 1, {}, 3},  {0, 2, {}, 4},
        {0, 3, {}, 5},  {3, -1, {}, 0},   {3, -1, {54}, 1},      {5, -1, {}, 0}, {5, -1, {54}, 1},
        {5, 1, {}, 3},  {5, 2, {}, 4},    {5, 3, {}, 5},
    };
    const int kDirections[] = {CMD_UP, CMD_DOWN, CMD_LEFT, CMD_RIGHT};
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(testing::Message() << "style " << scene.style << ", layout " << scene.layout);
        kbdhost::Configure();
        ASSERT_TRUE(Show(scene));

        // What the keyboard draws and lets the focus rest on.
        std::set<int> shown;
        KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
        for (int i = 0; i < KBD_LAYOUT_CONTROLS; ++i) {
            DGFocusControl* c = layout->GetContainedControlAt(i);
            if (c && c->IsVisible() && c->m_status != FOCUS_STATUS_DISABLED && c->m_w > 0 &&
                c->m_h > 0 && !IsHint(i))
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

} // namespace
