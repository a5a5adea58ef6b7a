// Drawer chains and DGDrawerManager: draw order within a chain and across
// categories, the state-2 fall-back, colour and image passing, removal and
// the pool, and ownership (every registered drawer deleted exactly once;
// the ASan build checks for leaks too).
#include <gtest/gtest.h>

#include <limits.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "SetupClassFake.h"
#include "WidgetProbes.h"

namespace
{

std::vector<std::string> painted;
std::map<std::string, int> freed;

template <class Base> class Rec : public probes::DrawerKind<Base>
{
public:
    explicit Rec(std::string name, bool keepsColor = false)
        : m_name(std::move(name)), m_keepsColor(keepsColor)
    {
    }
    ~Rec() override { ++freed[m_name]; }
    HRESULT DrawImpl(SURFACEHANDLE) override
    {
        painted.push_back(m_name);
        return HR_FAIL; // ignored by the chain
    }
    int GetMainColor() override { return m_keepsColor ? m_color : Base::GetMainColor(); }
    void SetMainColor(int color) override
    {
        if (m_keepsColor)
            m_color = color;
        Base::SetMainColor(color);
    }
    void SetMainImage(int id) override
    {
        m_image = id;
        Base::SetMainImage(id);
    }
    std::string m_name;
    bool m_keepsColor;
    int m_color = 0;
    int m_image = -1;
};
typedef Rec<DGAbstractBackgroundDrawer> Bg;
typedef Rec<DGAbstractBorderDrawer> Border;
typedef Rec<DGAbstractTextDrawer> Text;

const DGDrawerManager::DrawerCategory BG = DGDrawerManager::DRAWER_BACKGROUND;
const DGDrawerManager::DrawerCategory BORDER = DGDrawerManager::DRAWER_BORDER;
const DGDrawerManager::DrawerCategory TEXT = DGDrawerManager::DRAWER_TEXT;

class Drawers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        painted.clear();
        freed.clear();
    }
    template <class D>
    D* Add(DGDrawerManager& m, int state, DGDrawerManager::DrawerCategory c,
           const std::string& name)
    {
        D* d = new D(name);
        DGAbstractDrawer* p = d;
        m.AddDrawer(state, c, &p);
        return d;
    }
    // Every drawer made was freed exactly once.
    void ExpectFreedOnce(const std::vector<std::string>& names)
    {
        for (const std::string& n : names)
            EXPECT_EQ(freed[n], 1) << n;
        EXPECT_EQ(freed.size(), names.size());
    }
};

TEST_F(Drawers, NewestDrawerOfAChainPaintsLast)
{
    {
        DGDrawerManager m;
        Add<Bg>(m, 0, BG, "A");
        Add<Bg>(m, 0, BG, "B");
        Add<Bg>(m, 0, BG, "C");
        EXPECT_EQ(m.Draw(nullptr, 0), HR_OK);
        EXPECT_EQ(painted, (std::vector<std::string>{"A", "B", "C"}));
    }
    ExpectFreedOnce({"A", "B", "C"});
}

TEST_F(Drawers, AddedChainIsHungInFrontOfTheOldOne)
{
    DGDrawerManager m;
    Add<Bg>(m, 1, BG, "old");
    Bg* head = new Bg("head");
    head->m_pNext = new Bg("tail");
    DGAbstractDrawer* p = head;
    m.AddDrawer(1, BG, &p);
    m.Draw(nullptr, 1);
    EXPECT_EQ(painted, (std::vector<std::string>{"old", "tail", "head"}));
}

struct StateCase {
    const char* name;
    std::vector<std::pair<int, int>> chains; // (category, state) that have a drawer
    int state;
    std::vector<std::string> painted;
};

TEST_F(Drawers, CategoriesInOrderAndTheStateTwoFallBack)
{
    const StateCase cases[] = {
        {"every category of the state",
         {{2, 0}, {1, 0}, {0, 0}, {0, 1}},
         0,
         {"c0s0", "c1s0", "c2s0"}},
        {"state 2 without chains draws state 1",
         {{0, 1}, {1, 1}, {2, 1}, {0, 0}},
         2,
         {"c0s1", "c1s1", "c2s1"}},
        {"state 2 with a text chain only",
         {{0, 1}, {1, 1}, {2, 1}, {2, 2}},
         2,
         {"c0s1", "c1s1", "c2s2"}},
        {"state 2 own chains win", {{0, 1}, {0, 2}, {1, 2}}, 2, {"c0s2", "c1s2"}},
        {"state 3 has no fall-back", {{0, 1}, {2, 3}}, 3, {"c2s3"}},
        {"state 1 has no fall-back", {{0, 0}, {1, 2}}, 1, {}},
        {"empty manager", {}, 0, {}},
        {"state out of range", {{0, 0}}, 4, {}},
        {"negative state", {{0, 0}}, -1, {}},
    };
    for (const StateCase& c : cases) {
        painted.clear();
        DGDrawerManager m;
        for (auto cs : c.chains) {
            std::string name = "c" + std::to_string(cs.first) + "s" + std::to_string(cs.second);
            DGAbstractDrawer* d = cs.first == 0   ? static_cast<DGAbstractDrawer*>(new Bg(name))
                                  : cs.first == 1 ? static_cast<DGAbstractDrawer*>(new Border(name))
                                                  : static_cast<DGAbstractDrawer*>(new Text(name));
            m.AddDrawer(cs.second, DGDrawerManager::DrawerCategory(cs.first), &d);
        }
        EXPECT_EQ(m.Draw(nullptr, c.state), HR_OK) << c.name;
        EXPECT_EQ(painted, c.painted) << c.name;
    }
}

TEST_F(Drawers, ColourAndImageReachTheWholeChain)
{
    Bg* a = new Bg("a", true);
    Bg* b = new Bg("b", false);
    Bg* c = new Bg("c", true);
    a->m_pNext = b;
    b->m_pNext = c;
    a->SetMainColor(int(0xFF0000FF));
    EXPECT_EQ(a->m_color, int(0xFF0000FF));
    EXPECT_EQ(c->m_color, int(0xFF0000FF));
    // b keeps no colour: it answers its successor's.
    c->m_color = 0x123;
    EXPECT_EQ(b->GetMainColor(), 0x123);
    EXPECT_EQ(c->m_pNext, nullptr);
    Bg* lone = new Bg("lone", false);
    EXPECT_EQ(lone->GetMainColor(), 0);
    a->SetMainImage(17);
    EXPECT_EQ(b->m_image, 17);
    EXPECT_EQ(c->m_image, 17);
    delete a;
    delete lone;
    ExpectFreedOnce({"a", "b", "c", "lone"});
}

TEST_F(Drawers, RemovedDrawerLeavesTheRestOfItsChainAndNoLinkBehind)
{
    {
        DGDrawerManager m;
        Add<Bg>(m, 0, BG, "A");
        Bg* b = Add<Bg>(m, 0, BG, "B");
        Add<Bg>(m, 0, BG, "C");
        DGAbstractDrawer* p = b;
        m.RemoveDrawer(0, BG, &p);
        EXPECT_EQ(b->m_pNext, nullptr);
        EXPECT_EQ(m.pool[BG][0], b);
        m.Draw(nullptr, 0);
        EXPECT_EQ(painted, (std::vector<std::string>{"A", "C"}));
        // Removing it again, or a drawer that is in no chain, changes nothing.
        m.RemoveDrawer(0, BG, &p);
        Bg stranger("stranger");
        DGAbstractDrawer* s = &stranger;
        m.RemoveDrawer(0, BG, &s);
        m.RemoveDrawer(1, BG, &s);
        EXPECT_EQ(m.pool[BG][1], nullptr);
        painted.clear();
        m.Draw(nullptr, 0);
        EXPECT_EQ(painted, (std::vector<std::string>{"A", "C"}));
    }
    freed.erase("stranger");
    ExpectFreedOnce({"A", "B", "C"});
}

TEST_F(Drawers, ReAddingTakesADrawerOutOfThePoolWhateverItsCategory)
{
    {
        DGDrawerManager m;
        Bg* a = Add<Bg>(m, 0, BG, "A");
        DGAbstractDrawer* p = a;
        m.RemoveDrawer(0, BG, &p);
        m.AddDrawer(2, TEXT, &p);
        EXPECT_EQ(m.pool[BG][0], nullptr);
        m.Draw(nullptr, 2);
        EXPECT_EQ(painted, (std::vector<std::string>{"A"}));
    }
    ExpectFreedOnce({"A"});
}

TEST_F(Drawers, NinthRemovedDrawerLeavesThePoolAsItWasAndIsStillFreed)
{
    std::vector<std::string> names;
    {
        DGDrawerManager m;
        std::vector<DGAbstractDrawer*> ds;
        for (int i = 0; i < 10; ++i) {
            names.push_back("d" + std::to_string(i));
            ds.push_back(Add<Bg>(m, i % 4, BG, names.back()));
        }
        for (int i = 0; i < 9; ++i)
            m.RemoveDrawer(i % 4, BG, &ds[i]);
        for (int slot = 0; slot < 8; ++slot)
            EXPECT_EQ(m.pool[BG][slot], ds[slot]);
        // Only d9 (state 1) was never removed; state 2 would fall back to it.
        for (int state : {0, 1, 3})
            m.Draw(nullptr, state);
        EXPECT_EQ(painted, (std::vector<std::string>{"d9"}));
    }
    ExpectFreedOnce(names);
}

TEST_F(Drawers, AddingARegisteredDrawerAgainChangesNothing)
{
    {
        DGDrawerManager m;
        Bg* a = Add<Bg>(m, 0, BG, "A");
        Bg* b = Add<Bg>(m, 0, BG, "B");
        Bg* c = Add<Bg>(m, 1, BG, "C");
        DGAbstractDrawer* p = b; // the head
        EXPECT_EQ(m.AddDrawer(0, BG, &p), HR_OK);
        testing::internal::CaptureStdout();
        p = a; // in the middle of a chain: would make a loop
        EXPECT_EQ(m.AddDrawer(0, BG, &p), HR_FAIL);
        p = c; // in another state's chain: would have two owners
        EXPECT_EQ(m.AddDrawer(0, BG, &p), HR_FAIL);
        EXPECT_EQ(m.AddDrawer(0, BORDER, &p), HR_FAIL);
        EXPECT_NE(testing::internal::GetCapturedStdout(), "") << "each refusal is reported";
        m.Draw(nullptr, 0);
        EXPECT_EQ(painted, (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(m.heads[BORDER][0], nullptr);
        // A new chain that leads into the old head is linked once.
        Bg* d = new Bg("D");
        d->m_pNext = b;
        p = d;
        m.AddDrawer(0, BG, &p);
        painted.clear();
        m.Draw(nullptr, 0);
        EXPECT_EQ(painted, (std::vector<std::string>{"A", "B", "D"}));
        // Null arguments and categories or states outside the manager.
        m.AddDrawer(0, BG, nullptr);
        DGAbstractDrawer* none = nullptr;
        m.AddDrawer(0, BG, &none);
        m.RemoveDrawer(0, BG, &none);
        Bg* e = new Bg("E");
        p = e;
        m.AddDrawer(4, BG, &p);
        m.AddDrawer(0, DGDrawerManager::DrawerCategory(3), &p);
        m.RemoveDrawer(-1, BG, &p);
        delete e;
    }
    ExpectFreedOnce({"A", "B", "C", "D", "E"});
}

TEST_F(Drawers, ChainsThatLoopAreRefused)
{
    // A loop made by hand, in the chain added or in the chain already
    // there: the manager refuses the drawer with a message, walks nothing
    // for ever and keeps its chains as they were.
    struct Case {
        const char* name;
        bool newChainLoops; // the added chain is n1 -> n2 -> n1
        bool oldChainLoops; // the registered chain o2 -> o1 is made to loop back to o2
    } cases[] = {
        {"a new chain that loops", true, false},
        {"a registered chain made to loop", false, true},
    };
    alarm(30); // ends the program should a chain be walked for ever
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freed.clear();
        painted.clear();
        {
            DGDrawerManager m;
            Bg* o1 = Add<Bg>(m, 0, BG, "o1");
            Bg* o2 = Add<Bg>(m, 0, BG, "o2");
            Bg* n1 = new Bg("n1");
            Bg* n2 = new Bg("n2");
            n1->m_pNext = n2;
            if (c.newChainLoops)
                n2->m_pNext = n1;
            if (c.oldChainLoops)
                o1->m_pNext = o2;
            DGAbstractDrawer* p = n1;
            testing::internal::CaptureStdout();
            EXPECT_EQ(m.AddDrawer(0, BG, &p), HR_FAIL);
            const std::string said = testing::internal::GetCapturedStdout();
            EXPECT_NE(said.find("DGDrawerManager::AddDrawer"), std::string::npos) << said;
            EXPECT_EQ(m.heads[BG][0], o2);
            o1->m_pNext = nullptr;
            n2->m_pNext = nullptr;
            m.Draw(nullptr, 0);
            EXPECT_EQ(painted, (std::vector<std::string>{"o1", "o2"}));
            delete n1;
        }
        ExpectFreedOnce({"o1", "o2", "n1", "n2"});
    }
    alarm(0);
}

TEST_F(Drawers, ComponentDeletesItsManagerAndEveryDrawer)
{
    {
        DGVisualComponent component;
        Add<Bg>(*component.m_pDrawerManager, 0, BG, "bg");
        Add<Border>(*component.m_pDrawerManager, 3, BORDER, "border");
        Add<Text>(*component.m_pDrawerManager, 2, TEXT, "text");
        Bg* pooled = Add<Bg>(*component.m_pDrawerManager, 1, BG, "pooled");
        DGAbstractDrawer* p = pooled;
        component.m_pDrawerManager->RemoveDrawer(1, BG, &p);
        component.SetDimension(1, 2, 3, 4);
        EXPECT_EQ(component.m_w, 3);
        EXPECT_EQ(component.DrawImpl(nullptr), HR_OK);
        EXPECT_TRUE(painted.empty());
    }
    ExpectFreedOnce({"bg", "border", "text", "pooled"});
}

TEST_F(Drawers, RefreshPassesValuesThroughWithOrWithoutSettings)
{
    ASSERT_EQ(SetupClass::m_ptr, nullptr);
    _rectangle_dimension r = DGAbstractDrawer::RefreshDimension(5, 6, 7, 8);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.h, 8);
    EXPECT_EQ(DGAbstractDrawer::RefreshFontSize(30), 30);
    SetupClassFake fake;
    fake.Install();
    for (int system : {0, 1, 7, 1000, -3}) {
        fake.tvSystem = video_system(system);
        r = DGAbstractDrawer::RefreshDimension(-1, 2, 300, 40);
        EXPECT_EQ(r.x, -1);
        EXPECT_EQ(r.y, 2);
        EXPECT_EQ(r.w, 300);
        EXPECT_EQ(r.h, 40);
        EXPECT_EQ(DGAbstractDrawer::RefreshFontSize(22), 22);
    }
    fake.Uninstall();
    DGAbstractDrawer::SetDefaultDimension(_rectangle_dimension{0, 0, 1280, 720});
    EXPECT_EQ(DGAbstractDrawer::m_defaultDimension.w, 1280);
}

// Settings that count what the drawers ask of them.
class CountingSetup : public SetupClassFake
{
public:
    video_system GetTvSystem() override
    {
        ++tvSystemCalls;
        return SetupClassFake::GetTvSystem();
    }
    _rectangle_dimension GetDimension(video_system system) override
    {
        dimensionSystems.push_back(int(system));
        return SetupClassFake::GetDimension(system);
    }
    int tvSystemCalls = 0;
    std::vector<int> dimensionSystems;
};

TEST_F(Drawers, RefreshLooksUpOnlyTvSystemsOfTheDimensionTable)
{
    // The table has a row for each TV system 0 to 13.
    const struct {
        int system;
        bool inTable;
    } cases[] = {{0, true},   {7, true},   {8, true},        {13, true},      {14, false},
                 {99, false}, {-1, false}, {INT_MAX, false}, {INT_MIN, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        CountingSetup setup;
        setup.Install();
        setup.tvSystem = video_system(c.system);
        const _rectangle_dimension r = DGAbstractDrawer::RefreshDimension(1, 2, 3, 4);
        EXPECT_EQ(DGAbstractDrawer::RefreshFontSize(22), 22);
        EXPECT_EQ(r.x + r.y + r.w + r.h, 10);
        EXPECT_EQ(setup.tvSystemCalls, 2);
        const std::vector<int> looked =
            c.inTable ? std::vector<int>{c.system, c.system} : std::vector<int>{};
        EXPECT_EQ(setup.dimensionSystems, looked);
    }
}

} // namespace
