// The container menu's child list (AddChild, InsertChild, DelChild) with the
// focused index they move, a menu left without controls, the menu's own
// background chains, and the operations that walk the menu tree.
#include <gtest/gtest.h>

#include <memory>

#include "WidgetProbes.h"

using namespace probes;

namespace
{

// A background drawer that logs "bg <name>" when it paints.
class ProbeBackground : public DGAbstractBackgroundDrawer
{
public:
    explicit ProbeBackground(const char* name) : m_name(name) {}
    ~ProbeBackground() override { Log().push_back(std::string("delete bg ") + m_name); }
    HRESULT DrawImpl(SURFACEHANDLE) override
    {
        Log().push_back(std::string("bg ") + m_name + " " + std::to_string(m_color));
        return HR_OK;
    }
    void SetMainColor(int color) override
    {
        m_color = color;
        DGAbstractDrawer::SetMainColor(color);
    }
    void SetMainImage(int imageId) override
    {
        Log().push_back(std::string("image ") + m_name + " " + std::to_string(imageId));
        DGAbstractDrawer::SetMainImage(imageId);
    }
    const char* m_name;
    int m_color = 0;
};

struct MenuOf {
    ControlParam params[4];
    ChildParam childParams[4];
    WND_DATA wnd[4];
    std::unique_ptr<ProbeMenu> menu;

    // count controls with ids 0..count-1; with children, child menus 10..
    MenuOf(int count, int focus, bool children = false)
    {
        for (int i = 0; i < 4; ++i) {
            params[i] = ControlParam{i, 10 * i, 0, 10, 10, false};
            childParams[i] = ChildParam{10 + i, 0, nullptr, nullptr, false};
            wnd[i] = WND_DATA{&ProbeControlFactory::theFactory, &params[i],
                              children ? &ProbeMenuFactory::theFactory : nullptr, &childParams[i]};
        }
        menu.reset(new ProbeMenu(nullptr, 0, 0, 40, 10, 0, count, nullptr, 0, wnd, 4, nullptr));
        menu->SetCurrentFocusedIndex(focus);
    }
    std::vector<int> Ids()
    {
        std::vector<int> ids;
        for (int i = 0; i < menu->Count(); ++i)
            ids.push_back(static_cast<ProbeControl*>(menu->GetContainedControlAt(i))->m_id);
        return ids;
    }
};

enum Op { ADD, INSERT, INSERT_NULL, ADD_NULL, DEL };

struct ChildCase {
    const char* name;
    int count, focus;
    Op op;
    int index;
    HRESULT result;
    std::vector<int> ids; // 9: the new control
    int focusAfter;
    std::string printed;
    std::vector<std::string> deleted;
};

const ChildCase kChildCases[] = {
    {"insert before the focus", 3, 2, INSERT, 0, HR_OK, {9, 0, 1, 2}, 3, "", {}},
    {"insert at the focus", 3, 1, INSERT, 1, HR_OK, {0, 9, 1, 2}, 2, "", {}},
    {"insert after the focus", 3, 0, INSERT, 2, HR_OK, {0, 1, 9, 2}, 0, "", {}},
    {"insert at the end adds", 3, 2, INSERT, 3, HR_OK, {0, 1, 2, 9}, 2, "", {}},
    {"add", 3, 2, ADD, 0, HR_OK, {0, 1, 2, 9}, 2, "", {}},
    {"insert past the end", 3, 0, INSERT, 4, HR_FAIL, {0, 1, 2}, 0, "", {}},
    {"insert before the start", 3, 0, INSERT, -1, HR_FAIL, {0, 1, 2}, 0, "", {}},
    {"insert null",
     3,
     0,
     INSERT_NULL,
     1,
     HR_FAIL,
     {0, 1, 2},
     0,
     "Invalid child FocusControl in InsertFocusControl().\n",
     {}},
    {"insert null at the end",
     3,
     0,
     INSERT_NULL,
     3,
     HR_FAIL,
     {0, 1, 2},
     0,
     "Invalid child FocusControl in AddFocusControl().\n",
     {}},
    {"add null",
     3,
     0,
     ADD_NULL,
     0,
     HR_FAIL,
     {0, 1, 2},
     0,
     "Invalid child FocusControl in AddFocusControl().\n",
     {}},
    {"delete below the focus", 4, 3, DEL, 1, HR_OK, {0, 2, 3}, 2, "", {"delete control 1"}},
    {"delete the focus", 4, 1, DEL, 1, HR_OK, {0, 2, 3}, 1, "", {"delete control 1"}},
    {"delete above the focus", 4, 1, DEL, 2, HR_OK, {0, 1, 3}, 1, "", {"delete control 2"}},
    {"delete the focused last", 4, 3, DEL, 3, HR_OK, {0, 1, 2}, 2, "", {"delete control 3"}},
    {"delete the only control", 1, 0, DEL, 0, HR_OK, {}, 0, "", {"delete control 0"}},
    {"delete past the end", 4, 3, DEL, 4, HR_FAIL, {0, 1, 2, 3}, 3, "", {}},
    {"delete before the start", 4, 3, DEL, -1, HR_FAIL, {0, 1, 2, 3}, 3, "", {}},
};

TEST(ChildList, ChangesAndTheFocusedIndex)
{
    for (const ChildCase& c : kChildCases) {
        SCOPED_TRACE(c.name);
        MenuOf m(c.count, c.focus);
        ClearLog();
        ProbeControl* made = new ProbeControl(9);
        testing::internal::CaptureStdout();
        HRESULT r = HR_OK;
        switch (c.op) {
        case ADD:
            r = m.menu->AddChild(made, nullptr);
            break;
        case INSERT:
            r = m.menu->InsertChild(made, nullptr, c.index);
            break;
        case INSERT_NULL:
            r = m.menu->InsertChild(nullptr, nullptr, c.index);
            break;
        case ADD_NULL:
            r = m.menu->AddChild(nullptr, nullptr);
            break;
        case DEL:
            r = m.menu->DelChild(c.index);
            break;
        }
        EXPECT_EQ(c.printed, testing::internal::GetCapturedStdout());
        EXPECT_EQ(c.result, r);
        EXPECT_EQ(c.ids, m.Ids());
        EXPECT_EQ(c.focusAfter, m.menu->GetCurrentFocusedIndex());
        EXPECT_EQ(c.deleted, LogOf("delete"));
        // A control the menu refused (or never saw) stays the caller's.
        const bool taken = (c.op == ADD || c.op == INSERT) && r == HR_OK;
        if (!taken)
            delete made;
    }
}

TEST(ChildList, ChildMenusMoveWithTheirControls)
{
    MenuOf m(3, 0, true);
    DGContainerMenu* child2 = m.menu->GetChildMenuAt(2);
    ProbeMenu* extra = new ProbeMenu(nullptr, 0, 0, 1, 1, 0, 0, nullptr, nullptr, m.menu.get());
    extra->m_menuId = 19;
    ASSERT_EQ(HR_OK, m.menu->InsertChild(new ProbeControl(9), extra, 1));
    EXPECT_EQ(extra, m.menu->GetChildMenuAt(1));
    EXPECT_EQ(child2, m.menu->GetChildMenuAt(3));
    ClearLog();
    ASSERT_EQ(HR_OK, m.menu->DelChild(0));
    EXPECT_EQ((std::vector<std::string>{"delete control 0", "delete menu 10"}), LogOf("delete"));
    EXPECT_EQ(extra, m.menu->GetChildMenuAt(0));
    EXPECT_EQ(child2, m.menu->GetChildMenuAt(2));
}

TEST(ChildList, DeletingTheActiveChildResetsIt)
{
    MenuOf m(3, 1, true);
    m.menu->SetFocus(true);
    m.menu->SetActiveChild(m.menu->GetChildMenuAt(1));
    ASSERT_EQ(HR_OK, m.menu->DelChild(1));
    EXPECT_EQ(m.menu.get(), m.menu->ActiveChild());
    // Commands reach the menu itself again: the select key goes to control
    // 2, now focused at index 1.
    ClearLog();
    EXPECT_EQ(0, m.menu->CmdExec(static_cast<char>(CMD_SELECT)));
    EXPECT_EQ((std::vector<std::string>{"select 2", "draw 2 s0"}), Log());
    // Deleting another child leaves the active one in place.
    m.menu->SetActiveChild(m.menu->GetChildMenuAt(0));
    ASSERT_EQ(HR_OK, m.menu->DelChild(1));
    EXPECT_EQ(m.menu->GetChildMenuAt(0), m.menu->ActiveChild());
}

TEST(ChildList, MenuWithoutControlsHandlesKeysAndDrawsOnlyItsBackground)
{
    MenuOf m(2, 1);
    m.menu->SetFocus(true);
    m.menu->AddBackgroundDrawer(1, new ProbeBackground("A"));
    m.menu->RegDrawers();
    ASSERT_EQ(HR_OK, m.menu->DelChild(0));
    ASSERT_EQ(HR_OK, m.menu->DelChild(0));
    EXPECT_EQ(0, m.menu->Count());
    EXPECT_EQ(HR_FAIL, m.menu->DelChild(0));
    ClearLog();
    for (int code : {CMD_UP, CMD_DOWN, CMD_LEFT, CMD_RIGHT, CMD_SELECT}) {
        SCOPED_TRACE(code);
        _command_buffer cmd = Command(code);
        EXPECT_EQ(CM_HANDLED, m.menu->CmdExec(static_cast<char>(code)));
        EXPECT_EQ(CM_HANDLED, m.menu->CmdExec(&cmd, nullptr));
    }
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(HR_OK, m.menu->Draw(nullptr));
    EXPECT_EQ((std::vector<std::string>{"menu-draw 0", "bg A 0"}), Log());
    // Controls can come back.
    ASSERT_EQ(HR_OK, m.menu->AddChild(new ProbeControl(9), nullptr));
    EXPECT_EQ(std::vector<int>{9}, m.Ids());
    EXPECT_EQ(0, m.menu->GetCurrentFocusedIndex());
}

TEST(MenuBackground, NewDrawersGoInFrontAndAreDrawnLast)
{
    MenuOf m(1, 0);
    ProbeBackground* a = new ProbeBackground("A");
    ProbeBackground* b = new ProbeBackground("B");
    ProbeBackground* c = new ProbeBackground("C");
    m.menu->AddBackgroundDrawer(0, a);
    m.menu->RegDrawers();
    m.menu->AddBackgroundDrawer(0, nullptr); // ignored
    b->m_pNext = c;                          // a chain of two goes in front as one
    m.menu->AddBackgroundDrawer(0, b);
    m.menu->RegDrawers();
    m.menu->AddBackgroundDrawer(0, b); // the head again: no loop
    m.menu->RegDrawers();
    EXPECT_EQ(HR_OK, m.menu->SetBackgroundColor(0, 5));
    EXPECT_EQ(HR_OK, m.menu->SetBackgroundImage(0, 8));
    EXPECT_EQ(HR_OK, m.menu->SetBackgroundColor(1, 6)); // no state-1 drawer: nothing
    ClearLog();
    m.menu->Draw(nullptr);
    EXPECT_EQ((std::vector<std::string>{"menu-draw 0", "bg A 5", "bg C 5", "bg B 5", "draw 0 s0"}),
              Log());
    ClearLog();
    m.menu.reset();
    EXPECT_EQ(1u, LogOf("delete bg A").size());
    EXPECT_EQ(1u, LogOf("delete bg B").size());
    EXPECT_EQ(1u, LogOf("delete bg C").size());
}

TEST(MenuBackground, SetBackgroundImagePassesAlongTheChain)
{
    MenuOf m(1, 0);
    m.menu->AddBackgroundDrawer(1, new ProbeBackground("A"));
    m.menu->AddBackgroundDrawer(1, new ProbeBackground("B"));
    ClearLog();
    m.menu->SetBackgroundImage(1, 42);
    EXPECT_EQ((std::vector<std::string>{"image B 42", "image A 42"}), Log());
    m.menu->RegDrawers();
}

TEST(MenuTree, DrawAllByParentFirstAndSetDrawSurface)
{
    MenuOf m(3, 1, true);
    m.menu->m_menuId = 1;
    ProbeMenu* child = static_cast<ProbeMenu*>(m.menu->GetChildMenuAt(2));
    ClearLog();
    EXPECT_EQ(HR_OK, child->DrawAllByParentFirst());
    // The root is drawn, and with it the child of its focused control.
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ("menu-draw 1", Log().front());
    EXPECT_EQ(1u, LogOf("menu-draw 11").size());
    EXPECT_EQ(0u, LogOf("menu-draw 12").size());

    m.menu->SetDrawSurface(nullptr); // no surface anywhere: nothing
    EXPECT_EQ(nullptr, child->Surface());
    int target = 0;
    m.menu->SetDrawSurface(&target);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(&target, static_cast<ProbeMenu*>(m.menu->GetChildMenuAt(i))->Surface());
    int other = 0;
    m.menu->SetDrawSurface(&other);
    m.menu->SetDrawSurface(nullptr); // the stored one, again
    EXPECT_EQ(&other, child->Surface());
}

} // namespace
