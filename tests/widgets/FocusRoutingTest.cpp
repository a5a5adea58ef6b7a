// Focus movement and command routing of DGContainerMenu over a small menu of
// eight probe controls: MSG_TABLE chains through disabled and missing
// controls, wrap rules, handlers, the menu's own handlers, defaults, and the
// signed low byte of the command word.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "WidgetProbes.h"

using namespace probes;

namespace
{

const DG_MSG_HANDLER A = static_cast<DG_MSG_HANDLER>(&ProbeMenu::HandlerA);
const DG_MSG_HANDLER B = static_cast<DG_MSG_HANDLER>(&ProbeMenu::HandlerB);

// up, down, left, right, select of controls 0-7: a static table, as the
// keyboard's are.
MSG_TABLE kMsg[8] = {
    {{{4, nullptr}, {2, nullptr}, {7, nullptr}, {1, nullptr}, {-1, A}}},
    {{{99, nullptr}, {-5, nullptr}, {0, nullptr}, {2, nullptr}, {5, B}}},
    {{{3, nullptr}, {3, nullptr}, {1, nullptr}, {3, nullptr}, {-1, nullptr}}},
    {{{2, nullptr}, {2, nullptr}, {2, nullptr}, {4, nullptr}, {-1, nullptr}}},
    {{{7, nullptr}, {5, nullptr}, {3, nullptr}, {5, nullptr}, {-1, nullptr}}},
    {{{-1, nullptr}, {-1, nullptr}, {4, nullptr}, {6, nullptr}, {-1, nullptr}}},
    {{{-1, nullptr}, {-1, nullptr}, {5, nullptr}, {7, nullptr}, {-1, nullptr}}},
    {{{-1, nullptr}, {-1, nullptr}, {6, nullptr}, {0, nullptr}, {-1, nullptr}}},
};

struct MenuUnderTest {
    ControlParam params[8];
    WND_DATA wnd[8];
    std::unique_ptr<ProbeMenu> menu;

    MenuUnderTest(int nullSlot, int msgRows, int wndRows = 8)
    {
        for (int i = 0; i < 8; ++i) {
            params[i] = ControlParam{i, 10 * i, 0, 10, 10, i == nullSlot};
            wnd[i] = WND_DATA{&ProbeControlFactory::theFactory, &params[i], nullptr, nullptr};
        }
        menu.reset(
            new ProbeMenu(nullptr, 100, 200, 80, 10, 0, 8, kMsg, msgRows, wnd, wndRows, nullptr));
    }
};

struct RouteCase {
    const char* name;
    int focus;
    std::vector<int> disabled;
    int nullSlot; // control whose factory returns null, -1 none
    int msgRows;  // rows the MSG_TABLE really has
    bool viaChar; // CmdExec(char) instead of CmdExec(_command_buffer*, void*)
    int word;     // command word (or char)
    int result;
    int focusAfter;
    bool menuFocusAfter;
    std::vector<std::string> log;
};

const std::vector<std::string> kMove(int from, int to)
{
    return {"begin", "draw " + std::to_string(from) + " s0", "after",
            "begin", "draw " + std::to_string(to) + " s1",   "after"};
}

const RouteCase kCases[] = {
    {"chain through a disabled control",
     0,
     {4},
     -1,
     8,
     false,
     CMD_UP,
     CM_HANDLED,
     7,
     true,
     kMove(0, 7)},
    {"chain through a missing control",
     0,
     {},
     4,
     8,
     false,
     CMD_UP,
     CM_HANDLED,
     7,
     true,
     kMove(0, 7)},
    {"chain looping through disabled controls",
     0,
     {2, 3},
     -1,
     8,
     false,
     CMD_DOWN,
     CM_HANDLED,
     0,
     true,
     {}},
    {"chain ending at -1", 0, {4, 7}, -1, 8, false, CMD_UP, CM_HANDLED, 0, true, {}},
    {"wrap to the last control", 0, {}, -1, 8, false, CMD_LEFT, CM_HANDLED, 7, true, kMove(0, 7)},
    {"wrap to the first control", 7, {}, -1, 8, false, CMD_RIGHT, CM_HANDLED, 0, true, kMove(7, 0)},
    {"target past the controls", 1, {}, -1, 8, false, CMD_UP, CM_HANDLED, 1, true, {}},
    {"negative target", 1, {}, -1, 8, false, CMD_DOWN, CM_HANDLED, 1, true, {}},
    {"next wins over the handler",
     1,
     {},
     -1,
     8,
     false,
     CMD_SELECT,
     CM_HANDLED,
     5,
     true,
     kMove(1, 5)},
    {"handler without next", 0, {}, -1, 8, false, CMD_SELECT, 50, 0, true, {"handler-a"}},
    {"menu's virtual handler",
     5,
     {},
     -1,
     8,
     false,
     CMD_UP,
     0,
     5,
     true,
     {"menu-up", "up 5", "draw 5 s1"}},
    {"menu's handler on a disabled focus", 5, {5}, -1, 8, false, CMD_UP, CM_HANDLED, 5, true, {}},
    {"menu's default handler", 5, {}, -1, 8, false, CMD_DOWN, 0, 5, true, {"down 5", "draw 5 s1"}},
    {"return closes the menu", 0, {}, -1, 8, false, CMD_RETURN, CM_CLOSE, 0, false, {}},
    {"return by char", 0, {}, -1, 8, true, CMD_RETURN, CM_CLOSE, 0, false, {}},
    {"0x117 is select", 0, {}, -1, 8, false, 0x117, 50, 0, true, {"handler-a"}},
    {"0x7F goes to the default", 0, {}, -1, 8, false, 0x7F, 41, 0, true, {"def-cmd 127"}},
    {"0xFF is -1", 0, {}, -1, 8, false, 0xFF, 41, 0, true, {"def-cmd -1"}},
    {"0x197 is not select", 0, {}, -1, 8, false, 0x197, 41, 0, true, {"def-cmd -105"}},
    {"0xEC is -20", 0, {}, -1, 8, false, 0x12345EC, 41, 0, true, {"def-cmd -20"}},
    {"char 0xEC is -20", 0, {}, -1, 8, true, 0xEC, 40, 0, true, {"def-char -20"}},
    {"char select", 0, {}, -1, 8, true, CMD_SELECT, 50, 0, true, {"handler-a"}},
    {"char move", 0, {}, -1, 8, true, CMD_RIGHT, CM_HANDLED, 1, true, kMove(0, 1)},
    {"row beyond a short table",
     7,
     {},
     -1,
     4,
     false,
     CMD_LEFT,
     0,
     7,
     true,
     {"left 7", "draw 7 s1"}},
    {"chain into rows beyond a short table",
     3,
     {4},
     -1,
     4,
     false,
     CMD_RIGHT,
     CM_HANDLED,
     3,
     true,
     {}},
};

class Route : public ::testing::TestWithParam<RouteCase>
{
protected:
    void SetUp() override { InstallHooks(); }
    void TearDown() override { RemoveHooks(); }
};

TEST_P(Route, FocusResultAndEvents)
{
    const RouteCase& c = GetParam();
    MenuUnderTest m(c.nullSlot, c.msgRows);
    ProbeMenu& menu = *m.menu;
    menu.SetCurrentFocusedIndex(c.focus);
    menu.SetFocus(true);
    for (int i : c.disabled)
        menu.GetContainedControlAt(i)->SetFocus(FOCUS_STATUS_DISABLED);
    ClearLog();

    int result;
    if (c.viaChar) {
        result = menu.CmdExec(static_cast<char>(c.word));
    } else {
        _command_buffer cmd = Command(c.word);
        result = menu.CmdExec(&cmd, nullptr);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(menu.GetCurrentFocusedIndex(), c.focusAfter);
    EXPECT_EQ(menu.GetFocus(), c.menuFocusAfter);
    EXPECT_EQ(Log(), c.log);
}

INSTANTIATE_TEST_SUITE_P(Menu, Route, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RouteCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(Menu, ConstructionMakesEveryControlInRowOrderAtTheMenuPosition)
{
    ClearLog();
    MenuUnderTest m(-1, 8);
    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i)
        expected.push_back("create control " + std::to_string(i));
    EXPECT_EQ(Log(), expected);
    DGFocusControl* c3 = m.menu->GetContainedControlAt(3);
    ASSERT_NE(c3, nullptr);
    EXPECT_EQ(c3->m_x, 130);
    EXPECT_EQ(c3->m_y, 200);
    EXPECT_EQ(m.menu->GetCurrentFocusedIndex(), 0);
    EXPECT_FALSE(m.menu->GetFocus());
}

TEST(Menu, MissingControlIsMadeAgainOnAccessAndRowsBeyondTheTableMakeNothing)
{
    MenuUnderTest m(2, 8, 6);
    ClearLog();
    // Rows 6 and 7 are not in the table: no factory is called for them.
    EXPECT_EQ(m.menu->GetContainedControlAt(6), nullptr);
    EXPECT_EQ(m.menu->GetContainedControlAt(2), nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"create control 2"}));
    m.params[2].failCreate = false;
    DGFocusControl* c2 = m.menu->GetContainedControlAt(2);
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2, m.menu->GetContainedControlAt(2));
    EXPECT_EQ(m.menu->GetContainedControlAt(8), nullptr);
    EXPECT_EQ(m.menu->GetContainedControlAt(-1), nullptr);
}

TEST(Menu, FocusedIndexOutsideTheControlsIsIgnored)
{
    MenuUnderTest m(-1, 8);
    m.menu->SetCurrentFocusedIndex(5);
    for (int bad : {8, 100, -1}) {
        m.menu->SetCurrentFocusedIndex(bad);
        EXPECT_EQ(m.menu->GetCurrentFocusedIndex(), 5) << bad;
    }
    m.menu->ResetCurrentFocusedCtrlIndex();
    EXPECT_EQ(m.menu->GetCurrentFocusedIndex(), 0);
}

TEST(Menu, NextFocusedIndexFollowsTheChainWithoutMoving)
{
    MenuUnderTest m(-1, 8);
    m.menu->GetContainedControlAt(4)->SetFocus(FOCUS_STATUS_DISABLED);
    ClearLog();
    EXPECT_EQ(m.menu->GetNextFocusedCtrlIndex(MSG_DIR_UP), 7);
    EXPECT_EQ(m.menu->GetNextFocusedCtrlIndex(MSG_DIR_RIGHT), 1);
    EXPECT_EQ(m.menu->GetNextFocusedCtrlIndex(MSG_DIR_SELECT), 0);
    EXPECT_EQ(m.menu->GetNextFocusedCtrlIndex(9), 0);
    EXPECT_EQ(m.menu->GetCurrentFocusedIndex(), 0);
    EXPECT_TRUE(Log().empty());
}

TEST(Menu, ReturnNeverReachesTheMessageTable)
{
    // Every entry of row 0 has a handler and no next: only CMD_RETURN's own
    // path may answer.
    MSG_TABLE row = {{{-1, A}, {-1, A}, {-1, A}, {-1, A}, {-1, A}}};
    ControlParam p{0, 0, 0, 1, 1, false};
    WND_DATA wnd = {&ProbeControlFactory::theFactory, &p, nullptr, nullptr};
    ProbeMenu menu(nullptr, 0, 0, 1, 1, 0, 1, &row, &wnd, nullptr);
    menu.SetFocus(true);
    ClearLog();
    EXPECT_EQ(menu.MenuProc(static_cast<char>(CMD_RETURN)), CM_CLOSE);
    _command_buffer cmd = Command(0x100 + CMD_RETURN);
    EXPECT_EQ(menu.MenuProc(&cmd), CM_CLOSE);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(menu.CmdExec(&cmd, nullptr), CM_CLOSE);
    EXPECT_FALSE(menu.GetFocus());
}

TEST(Menu, MenuWithoutControlsRoutesToDefaultsAndDrawsNothing)
{
    ProbeMenu menu(nullptr, 0, 0, 1, 1, 0, 0, nullptr, nullptr, nullptr);
    ClearLog();
    _command_buffer cmd = Command(CMD_DOWN);
    EXPECT_EQ(menu.CmdExec(&cmd, nullptr), CM_HANDLED);
    EXPECT_EQ(menu.CmdExec(static_cast<char>(CMD_UP)), CM_HANDLED);
    cmd = Command(0x55);
    EXPECT_EQ(menu.CmdExec(&cmd, nullptr), 41);
    EXPECT_EQ(menu.Draw(nullptr), HR_OK);
    EXPECT_EQ(Log(), (std::vector<std::string>{"def-cmd 85", "menu-draw 0"}));
}

TEST(Menu, ActiveChildGetsCommandsFirstAndClosingGivesTheFocusBack)
{
    ControlParam cp[2] = {{0, 0, 0, 1, 1, false}, {1, 0, 0, 1, 1, false}};
    MSG_TABLE childMsg[1] = {
        {{{-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}}}};
    WND_DATA childWnd[1] = {{&ProbeControlFactory::theFactory, &cp[1], nullptr, nullptr}};
    ChildParam child = {9, 1, childMsg, childWnd, false};
    WND_DATA wnd[1] = {
        {&ProbeControlFactory::theFactory, &cp[0], &ProbeMenuFactory::theFactory, &child}};
    MSG_TABLE msg[1] = {{{{-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, A}}}};
    InstallHooks();
    ProbeMenu menu(nullptr, 0, 0, 1, 1, 0, 1, msg, wnd, nullptr);
    menu.m_menuId = 1;
    DGContainerMenu* sub = menu.GetChildMenuAt(0);
    ASSERT_NE(sub, nullptr);
    menu.SetActiveChild(sub);
    sub->SetFocus(true);
    ClearLog();

    _command_buffer cmd = Command(0x55);
    EXPECT_EQ(menu.CmdExec(&cmd, nullptr), 41);
    EXPECT_EQ(Log(), (std::vector<std::string>{"def-cmd 85"}));

    ClearLog();
    EXPECT_EQ(menu.CmdExec(static_cast<char>(CMD_RETURN)), CM_HANDLED);
    EXPECT_EQ(menu.ActiveChild(), &menu);
    EXPECT_TRUE(menu.GetFocus());
    EXPECT_FALSE(sub->GetFocus());
    // The parent redraws itself once, in one guard, with its focused child.
    EXPECT_EQ(Log(), (std::vector<std::string>{"begin", "menu-draw 1", "draw 0 s1", "menu-draw 9",
                                               "draw 1 s0", "after"}));
    ClearLog();
    EXPECT_EQ(menu.CmdExec(&cmd, nullptr), 41);
    EXPECT_EQ(menu.CmdExec(static_cast<char>(CMD_SELECT)), 50);
    RemoveHooks();
}

} // namespace

namespace
{

class PlainControl : public DGFocusControl
{
public:
    HRESULT DrawImpl(void*) override { return HR_FALSE; }
    int IsVisible() override { return 1; }
};

TEST(FocusControl, DefaultHandlersPrintTheirLineAndReportHandled)
{
    typedef int (DGFocusControl::*Handler)();
    const struct {
        Handler handler;
        const char* line;
    } cases[] = {
        {&DGFocusControl::OnUp, "default impl: DGFocusControl::OnUp()\n"},
        {&DGFocusControl::OnDown, "default impl: DGFocusControl::OnDown()\n"},
        {&DGFocusControl::OnLeft, "default impl: DGFocusControl::OnLeft()\n"},
        {&DGFocusControl::OnRight, "default impl: DGFocusControl::OnRight()\n"},
        {&DGFocusControl::OnSelect, "default impl: DGFocusControl::OnSelect()\n"},
        {&DGFocusControl::OnReturn, "default impl: DGFocusControl::OnReturn()\n"},
    };
    PlainControl control;
    for (const auto& c : cases) {
        ::testing::internal::CaptureStdout();
        const int result = (control.*c.handler)();
        fflush(stdout);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
        EXPECT_EQ(result, 0) << c.line;
    }
}

TEST(FocusControl, StoresStatusAndTextRectangleAndDrawsThroughDrawImpl)
{
    PlainControl control;
    EXPECT_EQ(control.m_status, FOCUS_STATUS_NORMAL);
    control.SetFocus(FOCUS_STATUS_FOCUSED_IN_INACTIVE_MENU);
    EXPECT_EQ(control.m_status, 2);
    control.SetTextDimension(4, 5, 60, 20);
    EXPECT_EQ(control.m_textRect.x, 4);
    EXPECT_EQ(control.m_textRect.h, 20);
    EXPECT_EQ(control.Draw(nullptr), HR_FALSE);
}

} // namespace

namespace
{

TEST(Menu, SetFocusGivesTheFocusedControlOneOrZeroWhateverItsStatus)
{
    MenuUnderTest m(-1, 8);
    m.menu->SetCurrentFocusedIndex(2);
    DGFocusControl* c2 = m.menu->GetContainedControlAt(2);
    c2->SetFocus(FOCUS_STATUS_DISABLED);
    m.menu->SetFocus(true);
    EXPECT_TRUE(m.menu->GetFocus());
    EXPECT_EQ(c2->m_status, FOCUS_STATUS_FOCUSED);
    m.menu->SetFocus(false);
    EXPECT_FALSE(m.menu->GetFocus());
    EXPECT_EQ(c2->m_status, FOCUS_STATUS_NORMAL);
    EXPECT_EQ(m.menu->GetContainedControlAt(0)->m_status, FOCUS_STATUS_NORMAL);
    EXPECT_EQ(m.menu->SetButtonStatus(), 0);
}

} // namespace
