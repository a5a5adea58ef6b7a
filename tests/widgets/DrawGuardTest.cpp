// Drawing of DGContainerMenu and its guard: the host's begin and after hooks
// run once around each outermost draw (a menu drawing its child included,
// each control a move redraws its own), never for a move that changes
// nothing; statuses given to the controls by full draws and by moves.
#include <gtest/gtest.h>

#include <memory>

#include "WidgetProbes.h"

using namespace probes;

namespace
{

class Guard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallHooks();
        for (int i = 0; i < 4; ++i) {
            params[i] = ControlParam{i, i * 10, 0, 10, 10, false};
            wnd[i] = WND_DATA{&ProbeControlFactory::theFactory, &params[i], nullptr, nullptr};
            msg[i] = MSG_TABLE{{{-1, nullptr},
                                {-1, nullptr},
                                {(i + 3) % 4, nullptr},
                                {(i + 1) % 4, nullptr},
                                {-1, nullptr}}};
        }
        childWnd[0] = WND_DATA{&ProbeControlFactory::theFactory, &childControl, nullptr, nullptr};
        childMsg[0] = msg[0];
    }
    void TearDown() override { RemoveHooks(); }

    std::unique_ptr<ProbeMenu> Make(int id = 1)
    {
        std::unique_ptr<ProbeMenu> m(new ProbeMenu(nullptr, 0, 0, 40, 10, 0, 4, msg, wnd, nullptr));
        m->m_menuId = id;
        return m;
    }

    ControlParam params[4];
    WND_DATA wnd[4];
    MSG_TABLE msg[4];
    ControlParam childControl{20, 0, 0, 5, 5, false};
    WND_DATA childWnd[1];
    MSG_TABLE childMsg[1];
    ChildParam child{2, 1, childMsg, childWnd, false};
};

TEST_F(Guard, FullDrawIsOneBracketAlsoWithTheChildMenu)
{
    wnd[1].childFactory = &ProbeMenuFactory::theFactory;
    wnd[1].childParam = &child;
    auto menu = Make();
    menu->SetCurrentFocusedIndex(1);
    menu->SetFocus(true);
    ClearLog();
    int surface = 0;
    EXPECT_EQ(menu->Draw(&surface), HR_OK);
    EXPECT_EQ(Log(), (std::vector<std::string>{"begin", "menu-draw 1", "draw 0 s0", "draw 1 s1",
                                               "draw 2 s0", "draw 3 s0", "menu-draw 2",
                                               "draw 20 s0", "after"}));
    // Drawing the child on its own is a bracket of its own.
    ClearLog();
    menu->GetChildMenuAt(1)->Draw(nullptr);
    EXPECT_EQ(LogOf("begin").size(), 1u);
    EXPECT_EQ(LogOf("after").size(), 1u);
    // The focused control without a child shows none.
    ClearLog();
    menu->SetCurrentFocusedIndex(2);
    menu->Draw(nullptr);
    EXPECT_TRUE(LogOf("menu-draw 2").empty());
}

TEST_F(Guard, MoveThatChangesNothingDrawsNothing)
{
    auto menu = Make();
    menu->SetFocus(true);
    ClearLog();
    menu->MenuMove(3, 3);
    menu->MenuMove(0, 4); // past the controls
    menu->MenuMove(0, -1);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(menu->GetCurrentFocusedIndex(), 0);
}

TEST_F(Guard, MoveBracketsEachRedrawnControl)
{
    auto menu = Make();
    menu->SetFocus(true);
    ClearLog();
    menu->MenuMove(0, 2);
    EXPECT_EQ(Log(), (std::vector<std::string>{"begin", "draw 0 s0", "after", "begin", "draw 2 s1",
                                               "after"}));
    EXPECT_EQ(menu->GetCurrentFocusedIndex(), 2);
}

TEST_F(Guard, MenuWithoutFocusDrawsItsFocusedControlUnfocusedAndMovesToStatusTwo)
{
    auto menu = Make();
    menu->SetCurrentFocusedIndex(1);
    ClearLog();
    menu->Draw(nullptr);
    EXPECT_EQ(LogOf("draw 1"), (std::vector<std::string>{"draw 1 s0"}));
    ClearLog();
    EXPECT_EQ(menu->CmdExec(static_cast<char>(CMD_RIGHT)), CM_HANDLED);
    EXPECT_EQ(LogOf("draw"), (std::vector<std::string>{"draw 1 s0", "draw 2 s2"}));
}

TEST_F(Guard, DisabledControlsAreDrawnAsTheyAreAndStopTheChild)
{
    wnd[0].childFactory = &ProbeMenuFactory::theFactory;
    wnd[0].childParam = &child;
    auto menu = Make();
    menu->SetFocus(true);
    menu->GetContainedControlAt(0)->SetFocus(FOCUS_STATUS_DISABLED);
    menu->GetContainedControlAt(3)->SetFocus(FOCUS_STATUS_DISABLED);
    ClearLog();
    menu->Draw(nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"begin", "menu-draw 1", "draw 0 s3", "draw 1 s0",
                                               "draw 2 s0", "draw 3 s3", "after"}));
    // A move onto a disabled control leaves its status and still draws it.
    ClearLog();
    menu->MenuMove(0, 3);
    EXPECT_EQ(LogOf("draw"), (std::vector<std::string>{"draw 0 s3", "draw 3 s3"}));
}

TEST_F(Guard, MissingControlIsNeverDrawnOrFocused)
{
    params[2].failCreate = true;
    auto menu = Make();
    menu->SetFocus(true);
    ClearLog();
    menu->Draw(nullptr);
    EXPECT_TRUE(LogOf("draw 2").empty());
    ClearLog();
    EXPECT_EQ(menu->CmdExec(static_cast<char>(CMD_RIGHT)), CM_HANDLED);
    EXPECT_EQ(menu->CmdExec(static_cast<char>(CMD_RIGHT)), CM_HANDLED);
    EXPECT_EQ(menu->GetCurrentFocusedIndex(), 3);
    EXPECT_TRUE(LogOf("draw 2").empty());
    // Focus set onto it by hand: nothing is drawn or sent there.
    menu->SetCurrentFocusedIndex(2);
    ClearLog();
    menu->SetFocus(true);
    EXPECT_EQ(menu->CmdExec(static_cast<char>(CMD_SELECT)), CM_HANDLED);
    EXPECT_TRUE(LogOf("select").empty());
}

TEST_F(Guard, ActiveChildIsDrawnInPlaceOfTheFocusedRowsChild)
{
    wnd[0].childFactory = &ProbeMenuFactory::theFactory;
    wnd[0].childParam = &child;
    ChildParam other{3, 1, childMsg, childWnd, false};
    auto menu = Make();
    std::unique_ptr<DGContainerMenu> active(
        ProbeMenuFactory::theFactory.Create(nullptr, &other, menu.get()));
    menu->SetActiveChild(active.get());
    ClearLog();
    menu->Draw(nullptr);
    EXPECT_EQ(LogOf("menu-draw"), (std::vector<std::string>{"menu-draw 1", "menu-draw 3"}));
    menu->SetActiveChild(menu.get());
}

DGContainerMenu::DrawingController* seenOuter = nullptr;
DGVisualComponent::VisualDrawingController* seenVisual = nullptr;
void RecordingBegin()
{
    seenOuter = DGContainerMenu::DrawingController::m_pController;
    seenVisual = DGVisualComponent::VisualDrawingController::m_pController;
    Log().push_back("begin");
}

TEST_F(Guard, NestedGuardsAndTheirStatics)
{
    DGContainerMenu::DrawingController::m_BeginDrawingHookFtn = RecordingBegin;
    ClearLog();
    {
        DGContainerMenu::DrawingController outer(nullptr);
        // The begin hook runs before the guard takes the slot; the visual
        // slot is already taken.
        EXPECT_EQ(seenOuter, nullptr);
        EXPECT_EQ(seenVisual, &outer);
        EXPECT_EQ(DGContainerMenu::DrawingController::m_pController, &outer);
        {
            rect_t area = {1, 2, 3, 4};
            DGContainerMenu::DrawingController inner(&area);
            EXPECT_EQ(DGContainerMenu::DrawingController::m_pController, &outer);
        }
        EXPECT_EQ(DGContainerMenu::DrawingController::m_pController, &outer);
        EXPECT_EQ(Log(), (std::vector<std::string>{"begin"}));
    }
    EXPECT_EQ(Log(), (std::vector<std::string>{"begin", "after"}));
    EXPECT_EQ(DGContainerMenu::DrawingController::m_pController, nullptr);
    EXPECT_EQ(DGVisualComponent::VisualDrawingController::m_pController, nullptr);
}

TEST_F(Guard, NoHooksSetStillDraws)
{
    RemoveHooks();
    auto menu = Make();
    ClearLog();
    EXPECT_EQ(menu->Draw(nullptr), HR_OK);
    EXPECT_EQ(LogOf("draw").size(), 4u);
    EXPECT_TRUE(LogOf("begin").empty());
}

TEST_F(Guard, DeletingAMenuDeletesItsControlsAndChildMenus)
{
    wnd[3].childFactory = &ProbeMenuFactory::theFactory;
    wnd[3].childParam = &child;
    auto menu = Make();
    ClearLog();
    menu.reset();
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"delete menu 1", "delete control 0", "delete control 1",
                                        "delete control 2", "delete control 3", "delete menu 2",
                                        "delete control 20"}));
}

} // namespace
