// HierarchyMenu: focus along a vertical or horizontal list with wrap-around
// over disabled controls, the first and last tests, the keys that go to the
// virtual handlers, and when DrawHint runs.
#include <gtest/gtest.h>

#include <memory>

#include "Platform_Lib/Graphics/HierarchyMenu.h"
#include "WidgetProbes.h"

using namespace probes;

namespace
{

// Logs the hook and the handlers the menu hands keys to.
class ProbeHierarchyMenu : public HierarchyMenu
{
public:
    using HierarchyMenu::HierarchyMenu;
    void DrawHint() override { Log().push_back("hint"); }
    int OnSelect() override
    {
        Log().push_back("menu-select");
        return 9;
    }
    int OnLeft() override
    {
        Log().push_back("menu-left");
        return HierarchyMenu::OnLeft();
    }
    int OnUp() override
    {
        Log().push_back("menu-up");
        return HierarchyMenu::OnUp();
    }
};

struct ListUnderTest {
    ControlParam params[6];
    WND_DATA wnd[6];
    std::unique_ptr<ProbeHierarchyMenu> menu;

    ListUnderTest(int count, int navigable, bool vertical, bool hintOnMove,
                  const std::vector<int>& disabled, int focus)
    {
        for (int i = 0; i < 6; ++i) {
            params[i] = ControlParam{i, 0, 10 * i, 10, 10, false};
            wnd[i] = WND_DATA{&ProbeControlFactory::theFactory, &params[i], nullptr, nullptr};
        }
        menu.reset(new ProbeHierarchyMenu(nullptr, 0, 0, 10, 60, 0, count, wnd, nullptr, navigable,
                                          hintOnMove, vertical));
        // The menu's SetFocus overwrites the focused control's status, so
        // controls are disabled after it.
        menu->SetFocus(true);
        for (int d : disabled)
            menu->GetContainedControlAt(d)->SetFocus(FOCUS_STATUS_DISABLED);
        menu->SetCurrentFocusedIndex(focus);
        ClearLog();
    }
};

struct NavCase {
    const char* name;
    bool vertical;
    std::vector<int> disabled;
    int count, navigable;
    int focus;
    int code;
    int result;
    int focusAfter;
    bool atFirst, atLast;
    std::vector<std::string> log; // without the hook, which hintOnMove adds
};

// The draws and the menu's handlers, in order.
std::vector<std::string> DrawsAndHandlers()
{
    std::vector<std::string> out;
    for (const std::string& e : Log())
        if (e.rfind("draw ", 0) == 0 || e.rfind("menu-", 0) == 0)
            out.push_back(e);
    return out;
}

std::vector<std::string> Move(int from, int to)
{
    return {"draw " + std::to_string(from) + " s0", "draw " + std::to_string(to) + " s1"};
}

const NavCase kNav[] = {
    // Five controls, all enabled.
    {"down wraps to the first",
     true,
     {},
     5,
     5,
     4,
     CMD_DOWN,
     CM_HANDLED,
     0,
     true,
     false,
     Move(4, 0)},
    {"up wraps to the last", true, {}, 5, 5, 0, CMD_UP, CM_HANDLED, 4, false, true, Move(0, 4)},
    {"down moves on", true, {}, 5, 5, 2, CMD_DOWN, CM_HANDLED, 3, false, false, Move(2, 3)},
    {"left in a vertical menu", true, {}, 5, 5, 2, CMD_LEFT, 0, 2, false, false, {"menu-left"}},
    {"right in a vertical menu", true, {}, 5, 5, 2, CMD_RIGHT, 0, 2, false, false, {}},
    // The first two disabled.
    {"down wraps over disabled",
     true,
     {0, 1},
     5,
     5,
     4,
     CMD_DOWN,
     CM_HANDLED,
     2,
     true,
     false,
     Move(4, 2)},
    {"up wraps over disabled",
     true,
     {0, 1},
     5,
     5,
     2,
     CMD_UP,
     CM_HANDLED,
     4,
     false,
     true,
     Move(2, 4)},
    {"up to the first enabled",
     true,
     {0, 1},
     5,
     5,
     3,
     CMD_UP,
     CM_HANDLED,
     2,
     true,
     false,
     Move(3, 2)},
    {"horizontal right wraps over disabled",
     false,
     {0, 1},
     5,
     5,
     4,
     CMD_RIGHT,
     CM_HANDLED,
     2,
     true,
     false,
     Move(4, 2)},
    {"horizontal left wraps over disabled",
     false,
     {0, 1},
     5,
     5,
     2,
     CMD_LEFT,
     CM_HANDLED,
     4,
     false,
     true,
     Move(2, 4)},
    {"horizontal right moves on",
     false,
     {0, 1},
     5,
     5,
     2,
     CMD_RIGHT,
     CM_HANDLED,
     3,
     false,
     false,
     Move(2, 3)},
    {"up in a horizontal menu", false, {0, 1}, 5, 5, 3, CMD_UP, 0, 3, false, false, {"menu-up"}},
    {"down in a horizontal menu", false, {0, 1}, 5, 5, 3, CMD_DOWN, 0, 3, false, false, {}},
    // One enabled control: the move to itself draws nothing.
    {"only one enabled", true, {0, 1, 2, 4}, 5, 5, 3, CMD_DOWN, CM_HANDLED, 3, true, true, {}},
    // Navigable count 3 of 6 controls.
    {"navigable part wraps down",
     true,
     {},
     6,
     3,
     2,
     CMD_DOWN,
     CM_HANDLED,
     0,
     true,
     false,
     Move(2, 0)},
    {"navigable part wraps up", true, {}, 6, 3, 0, CMD_UP, CM_HANDLED, 2, false, true, Move(0, 2)},
    // Select, return and the rest.
    {"select", true, {}, 5, 5, 3, CMD_SELECT, 9, 3, false, false, {"menu-select"}},
    {"select on a disabled focus", true, {3}, 5, 5, 3, CMD_SELECT, CM_HANDLED, 3, false, false, {}},
    {"return closes", true, {}, 5, 5, 3, CMD_RETURN, CM_CLOSE, 3, false, false, {}},
    {"other codes go to the default", true, {}, 5, 5, 3, 0x7F, CM_NOT_HANDLED, 3, false, false, {}},
};

TEST(HierarchyMenu, FocusAlongTheList)
{
    for (const NavCase& c : kNav) {
        for (bool viaChar : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (viaChar ? " (char)" : " (record)"));
            ListUnderTest t(c.count, c.navigable, c.vertical, false, c.disabled, c.focus);
            _command_buffer cmd = Command(c.code);
            const int r = viaChar ? t.menu->CmdExec(static_cast<char>(c.code))
                                  : t.menu->CmdExec(&cmd, nullptr);
            EXPECT_EQ(c.result, r);
            EXPECT_EQ(c.focusAfter, t.menu->GetCurrentFocusedIndex());
            EXPECT_EQ(c.atFirst, t.menu->IsAtFirst());
            EXPECT_EQ(c.atLast, t.menu->IsAtLast());
            EXPECT_EQ(c.log, DrawsAndHandlers());
        }
    }
}

TEST(HierarchyMenu, QueriesOverDisabledControls)
{
    const struct {
        std::vector<int> disabled;
        int navigable;
        int index, prev, next;
    } cases[] = {
        {{}, 5, 0, 4, 1},
        {{}, 5, 4, 3, 0},
        {{0, 1}, 5, 2, 4, 3},
        {{0, 1}, 5, 4, 3, 2},
        {{0, 1, 2, 3}, 5, 4, 4, 4},    // a full turn back to itself
        {{0, 1, 2, 3, 4}, 5, 2, 2, 2}, // none enabled
        {{}, 0, 2, 2, 2},
        {{}, 3, 5, 2, 0},
        {{}, 8, 0, 4, 1}, // past the controls
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " of " << c.navigable);
        ListUnderTest t(5, c.navigable, true, false, c.disabled, 0);
        EXPECT_EQ(c.prev, t.menu->QueryPrevFocusedCtrlIndex(c.index));
        EXPECT_EQ(c.next, t.menu->QueryNextFocusedCtrlIndex(c.index));
    }
}

TEST(HierarchyMenu, DrawHintAfterDrawsAndOnRequestAfterMoves)
{
    for (bool hintOnMove : {false, true}) {
        SCOPED_TRACE(hintOnMove);
        ListUnderTest t(3, 3, true, hintOnMove, {}, 0);
        t.menu->Draw(nullptr);
        ASSERT_FALSE(Log().empty());
        EXPECT_EQ("hint", Log().back()); // the draw ends with the hook
        EXPECT_EQ(1u, LogOf("hint").size());
        InstallHooks();
        ClearLog();
        t.menu->CmdExec(static_cast<char>(CMD_DOWN));
        RemoveHooks();
        std::vector<std::string> expected = {"begin", "draw 0 s0", "after",
                                             "begin", "draw 1 s1", "after"};
        if (hintOnMove)
            expected.push_back("hint");
        EXPECT_EQ(expected, Log());
        // A move to the same control draws nothing but still runs the hook
        // when asked, and the boundaries are checked again.
        ClearLog();
        t.menu->MenuMove(1, 1);
        EXPECT_EQ(hintOnMove ? std::vector<std::string>{"hint"} : std::vector<std::string>{},
                  Log());
    }
}

TEST(HierarchyMenu, SetCurrentFocusedIndexChecksTheBoundaries)
{
    ListUnderTest t(5, 5, true, false, {0}, 1);
    EXPECT_TRUE(t.menu->IsAtFirst()); // 0 disabled: nothing before 1
    EXPECT_FALSE(t.menu->IsAtLast());
    t.menu->SetCurrentFocusedIndex(4);
    EXPECT_FALSE(t.menu->IsAtFirst());
    EXPECT_TRUE(t.menu->IsAtLast());
    EXPECT_TRUE(Log().empty()); // storing draws nothing
}

} // namespace
