// Text buttons without a drawing layer: the shown text (own copy or the
// caller's pointer), drawing through the per-state chains (recorded by
// drawers that note what they paint and the text they see), chain order,
// once-only registration, the text rectangle under SetPosSize, the extra
// background list, and every drawer freed exactly once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Platform_Lib/Graphics/TextButton.h"
#include "SetupClassFake.h"
#include "WidgetProbes.h"

namespace
{

std::vector<std::string> painted;
std::map<std::string, int> freed;

template <class Base> class Rec : public probes::DrawerKind<Base>
{
public:
    explicit Rec(std::string name, char** text = nullptr) : m_name(std::move(name)), m_text(text) {}
    ~Rec() override { ++freed[m_name]; }
    HRESULT DrawImpl(SURFACEHANDLE) override
    {
        painted.push_back(m_text ? m_name + ":" + (*m_text ? *m_text : "(null)") : m_name);
        return HR_OK;
    }
    void SetMainImage(int) override {}
    std::string m_name;
    char** m_text;
};
typedef Rec<DGAbstractBackgroundDrawer> Bg;
typedef Rec<DGAbstractBorderDrawer> Border;
typedef Rec<DGAbstractTextDrawer> Text;

class TextButtons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        painted.clear();
        freed.clear();
    }
    // A button with a background, a border and a text drawer in states 0-2.
    DGTextButton* Make(bool ownText, int w = 200, int h = 40)
    {
        DGTextButton* b = new DGTextButton(10, 20, w, h, 7, ownText);
        for (int s = 0; s < 3; ++s) {
            std::string n = std::to_string(s);
            b->AddBackgroundDrawer(s, new Bg("bg" + n));
            b->AddBorderDrawer(s, new Border("border" + n));
            b->AddTextDrawer(s, new Text("text" + n, b->GetPointerToText(s)));
        }
        b->RegDrawers();
        return b;
    }
    std::vector<std::string> Drawn(DGTextButton* b, int status)
    {
        painted.clear();
        b->SetFocus(status);
        EXPECT_EQ(b->Draw(nullptr), HR_OK);
        return painted;
    }
};

TEST_F(TextButtons, OwnTextOrTheCallersPointer)
{
    for (bool own : {false, true}) {
        DGTextButton* b = Make(own);
        char text[] = "OK";
        b->SetText(0, text);
        text[0] = 'N';
        text[1] = 'O';
        EXPECT_EQ(Drawn(b, 1),
                  (std::vector<std::string>{"bg1", "border1", own ? "text1:OK" : "text1:NO"}))
            << "own text " << own;
        char out[8];
        EXPECT_EQ(b->GetText(3, out), HR_OK);
        EXPECT_STREQ(out, own ? "OK" : "NO");
        EXPECT_EQ(b->GetText(0, nullptr), HR_FALSE);
        delete b;
    }
}

TEST_F(TextButtons, LongNullAndEmptyTexts)
{
    DGTextButton* b = Make(true);
    std::string long600(600, 'z');
    b->SetText(2, &long600[0]);
    EXPECT_EQ(std::string(b->m_pTextBuffer), std::string(511, 'z'));
    EXPECT_EQ(b->m_pExternalText, &long600[0]) << "the external text is the whole string";

    struct Case {
        bool own;
        const char* text; // null: SetText(null)
        bool visible;
    } cases[] = {{true, "A", true},  {true, "", false},  {true, nullptr, false},
                 {false, "A", true}, {false, "", false}, {false, nullptr, false}};
    for (const Case& c : cases) {
        b->m_bOwnText = c.own;
        std::string t = c.text ? c.text : "";
        EXPECT_EQ(b->SetText(0, c.text ? &t[0] : nullptr), HR_OK);
        EXPECT_EQ(b->IsVisible() != 0, c.visible) << c.own << " " << (c.text ? c.text : "null");
        EXPECT_EQ(Drawn(b, 0).empty(), !c.visible)
            << "an empty text draws nothing, background included";
    }
    delete b;

    // An external-text button before any SetText shows nothing.
    DGTextButton* fresh = Make(false);
    EXPECT_FALSE(fresh->IsVisible());
    EXPECT_TRUE(Drawn(fresh, 1).empty());
    delete fresh;
}

TEST_F(TextButtons, LaterDrawersAreDrawnOnTop)
{
    DGTextButton* b = new DGTextButton(0, 0, 50, 20, 7, true);
    b->AddBackgroundDrawer(0, new Bg("first"));
    Bg* chain = new Bg("chainHead");
    chain->m_pNext = new Bg("chainTail");
    b->AddBackgroundDrawer(0, chain);
    b->AddBackgroundDrawer(0, nullptr);
    b->AddTextDrawer(0, new Text("t", b->GetPointerToText(0)));
    b->RegDrawers();
    char text[] = "x";
    b->SetText(0, text);
    EXPECT_EQ(Drawn(b, 0), (std::vector<std::string>{"first", "chainTail", "chainHead", "t:x"}));
    EXPECT_TRUE(Drawn(b, 3).empty()) << "no chains in state 3";
    delete b;
    EXPECT_EQ(freed, (std::map<std::string, int>{
                         {"first", 1}, {"chainHead", 1}, {"chainTail", 1}, {"t", 1}}));
}

TEST_F(TextButtons, RegistrationOnlyOnce)
{
    DGTextButton* b = Make(true);
    EXPECT_TRUE(b->m_DrawerRegistered);
    EXPECT_DEATH(b->RegDrawers(), "TextButton:1447: void DGTextButton::RegDrawers\\(\\): Assertion "
                                  "`m_DrawerRegistered == false' failed");
    delete b;
}

TEST_F(TextButtons, TextRectangleFollowsSetPosSize)
{
    struct Case {
        rect_t text;
        int w, h;
        rect_t expected;
    } cases[] = {
        {{10, 5, 180, 30}, 100, 40, {10, 5, 80, 30}},
        {{10, 5, 180, 30}, 5, 40, {0, 0, 0, 0}},       // narrower than the text's offset
        {{10, 5, 180, 30}, 300, 60, {10, 5, 280, 50}}, // grows with the button
        {{10, 5, 180, 30}, 15, 40, {10, 5, 0, 30}},    // shrinks to nothing, not below
        {{10, 5, 180, 30}, 200, 4, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        DGTextButton b(1, 2, 200, 40, 7, true);
        EXPECT_EQ(b.m_textDimension.w, 200);
        b.SetTextDimension(c.text.x, c.text.y, c.text.w, c.text.h);
        EXPECT_EQ(b.SetPosSize(30, 40, c.w, c.h), HR_OK);
        EXPECT_EQ(b.m_textDimension.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(b.m_textDimension.y, c.expected.y) << c.w << "x" << c.h;
        EXPECT_EQ(b.m_textDimension.w, c.expected.w) << c.w << "x" << c.h;
        EXPECT_EQ(b.m_textDimension.h, c.expected.h) << c.w << "x" << c.h;
        EXPECT_EQ(b.m_x, 30);
        EXPECT_EQ(b.m_w, c.w);
        EXPECT_EQ(b.m_h, c.h);
    }
}

TEST_F(TextButtons, ExtraBackgroundListShownAndHidden)
{
    DGTextButton* b = Make(true);
    char text[] = "x";
    b->SetText(0, text);
    for (int i = 0; i < 8; ++i)
        b->AddDGAbstractBackgroundDrawerList(1, new Bg("extra" + std::to_string(i)));
    Bg ninth("ninth");
    b->AddDGAbstractBackgroundDrawerList(1, &ninth);
    EXPECT_EQ(b->m_pExtraBackgroundDrawer[1][7]->m_pNext, nullptr);

    const std::vector<std::string> plain = {"bg1", "border1", "text1:x"};
    EXPECT_EQ(Drawn(b, 1), plain) << "stored, not shown";
    b->IsShowBackgroundDrawerList(true);
    b->IsShowBackgroundDrawerList(true); // already shown: not linked a second time
    std::vector<std::string> shown = Drawn(b, 1);
    ASSERT_EQ(shown.size(), 11u);
    EXPECT_EQ(shown.front(), "bg1");
    EXPECT_EQ(shown[1], "extra0") << "on top of the existing background";
    EXPECT_EQ(shown[8], "extra7");
    EXPECT_EQ(shown[9], "border1");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "ninth"), 0);
    b->IsShowBackgroundDrawerList(false);
    EXPECT_EQ(Drawn(b, 1), plain);
    EXPECT_EQ(Drawn(b, 0), (std::vector<std::string>{"bg0", "border0", "text0:x"}));
    b->IsShowBackgroundDrawerList(true);
    EXPECT_EQ(Drawn(b, 1).size(), 11u);
    delete b;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(freed["extra" + std::to_string(i)], 1) << i;
    EXPECT_EQ(freed["bg1"], 1);
}

TEST_F(TextButtons, NeverShownExtrasAndUnregisteredChainsAreFreed)
{
    DGTextButton* b = new DGTextButton(0, 0, 10, 10, 7, true);
    b->AddBackgroundDrawer(0, new Bg("a"));
    b->AddTextDrawer(0, new Text("t"));
    b->AddDGAbstractBackgroundDrawerList(0, new Bg("e"));
    delete b;
    EXPECT_EQ(freed, (std::map<std::string, int>{{"a", 1}, {"t", 1}, {"e", 1}}));
}

TEST_F(TextButtons, RemoveBackgroundDrawerBeforeRegistration)
{
    DGTextButton* b = new DGTextButton(0, 0, 10, 10, 7, true);
    Bg* bottom = new Bg("bottom");
    Bg* middle = new Bg("middle");
    Bg* top = new Bg("top");
    b->AddBackgroundDrawer(0, bottom);
    b->AddBackgroundDrawer(0, middle);
    b->AddBackgroundDrawer(0, top);
    b->RemoveBackgroundDrawer(0, middle);
    EXPECT_EQ(top->m_pNext, bottom);
    b->RemoveBackgroundDrawer(0, nullptr);
    b->RemoveBackgroundDrawer(1, top); // empty chain: nothing
    b->RegDrawers();
    char text[] = "x";
    b->SetText(0, text);
    EXPECT_EQ(Drawn(b, 0), (std::vector<std::string>{"bottom", "top"}));
    EXPECT_EQ(middle->m_pNext, nullptr);
    delete middle; // not the button's any more
    delete b;
    EXPECT_EQ(freed["bottom"], 1);
    EXPECT_EQ(freed["top"], 1);
}

TEST_F(TextButtons, RemoveBackgroundDrawerAfterRegistration)
{
    // Once registered, the removed drawer leaves the manager's chain too: it
    // is no longer drawn, the drawers behind it still are, and it is the
    // caller's to delete (each drawer freed exactly once).
    struct Case {
        const char* removed;
        bool extrasShown; // an extra drawer shown on top of the chain
        std::vector<std::string> drawn;
    } cases[] = {
        {"top", false, {"bottom", "middle", "text"}},
        {"middle", false, {"bottom", "top", "text"}},
        {"bottom", false, {"middle", "top", "text"}},
        {"top", true, {"bottom", "middle", "extra", "text"}},
        {"middle", true, {"bottom", "top", "extra", "text"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.removed) + (c.extrasShown ? " under a shown extra" : ""));
        freed.clear();
        DGTextButton* b = new DGTextButton(0, 0, 10, 10, 7, true);
        std::map<std::string, Bg*> bg;
        for (const char* n : {"bottom", "middle", "top"}) {
            bg[n] = new Bg(n);
            b->AddBackgroundDrawer(0, bg[n]);
        }
        b->AddTextDrawer(0, new Text("text"));
        b->AddDGAbstractBackgroundDrawerList(0, new Bg("extra"));
        b->RegDrawers();
        if (c.extrasShown)
            b->IsShowBackgroundDrawerList(true);
        char text[] = "x";
        b->SetText(0, text);
        b->RemoveBackgroundDrawer(0, bg[c.removed]);
        EXPECT_EQ(bg[c.removed]->m_pNext, nullptr);
        EXPECT_EQ(Drawn(b, 0), c.drawn);
        delete bg[c.removed];
        delete b;
        EXPECT_EQ(freed, (std::map<std::string, int>{
                             {"bottom", 1}, {"middle", 1}, {"top", 1}, {"extra", 1}, {"text", 1}}));
    }

    // An image layer kept in the extra list (as the factories' style 18) and
    // removed: the list lets it go as well.
    freed.clear();
    DGTextButton* b = new DGTextButton(0, 0, 10, 10, 7, true);
    b->AddBackgroundDrawer(0, new Bg("colour"));
    Bg* layer = new Bg("layer");
    b->AddBackgroundDrawer(0, layer);
    b->AddDGAbstractBackgroundDrawerList(0, layer);
    b->RegDrawers();
    b->RemoveBackgroundDrawer(0, layer);
    EXPECT_EQ(b->m_pExtraBackgroundDrawer[0][0], nullptr);
    b->IsShowBackgroundDrawerList(false);
    b->IsShowBackgroundDrawerList(true);
    char text[] = "x";
    b->SetText(0, text);
    EXPECT_EQ(Drawn(b, 0), (std::vector<std::string>{"colour"}));
    delete layer;
    delete b;
    EXPECT_EQ(freed, (std::map<std::string, int>{{"colour", 1}, {"layer", 1}}));
}

// A background that keeps the colour set on its chain.
class ColourBg : public Bg
{
public:
    using Bg::Bg;
    void SetMainColor(int colour) override
    {
        m_colour = colour;
        Bg::SetMainColor(colour);
    }
    int m_colour = 0;
};

TEST_F(TextButtons, ImageLayerOnTopOfTheOwnChainHiddenAndShown)
{
    // A layer added last to the state's chain and kept in the extra list
    // (the factories' image layers), hidden and shown again, before or after
    // registration: what is drawn, where the button's colour goes, and every
    // drawer freed exactly once.
    struct Case {
        const char* name;
        bool registerFirst;
        std::vector<bool> steps; // IsShowBackgroundDrawerList arguments
        std::vector<std::string> drawn;
    } cases[] = {
        {"registered, hidden", true, {false}, {"colour"}},
        {"registered, hidden and shown", true, {false, true}, {"colour", "layer"}},
        {"registered, hidden, shown, hidden", true, {false, true, false}, {"colour"}},
        {"shown before registration", false, {true}, {"colour", "layer"}},
        {"hidden before registration", false, {true, false}, {"colour"}},
        {"hidden and shown before registration", false, {true, false, true}, {"colour", "layer"}},
    };
    for (const Case& c : cases) {
        for (bool registerAtAll : {true, false}) {
            if (c.registerFirst && !registerAtAll)
                continue;
            SCOPED_TRACE(std::string(c.name) + (registerAtAll ? "" : ", never registered"));
            freed.clear();
            DGTextButton* b = new DGTextButton(0, 0, 10, 10, 7, true);
            ColourBg* colour = new ColourBg("colour");
            Bg* layer = new Bg("layer");
            b->AddBackgroundDrawer(0, colour);
            b->AddBackgroundDrawer(0, layer);
            b->AddDGAbstractBackgroundDrawerList(0, layer);
            if (c.registerFirst)
                b->RegDrawers();
            for (bool show : c.steps)
                b->IsShowBackgroundDrawerList(show);
            if (!c.registerFirst && registerAtAll)
                b->RegDrawers();
            char text[] = "x";
            b->SetText(0, text);
            EXPECT_EQ(Drawn(b, 0), c.drawn);
            EXPECT_EQ(b->SetButtonColor(0, 0x123456), HR_OK);
            EXPECT_EQ(colour->m_colour, 0x123456) << "the colour reaches the colour layer";
            delete b;
            EXPECT_EQ(freed, (std::map<std::string, int>{{"colour", 1}, {"layer", 1}}));
        }
    }
}

TEST_F(TextButtons, ExtrasHiddenBeyondTheManagersPoolAreFreed)
{
    // Ten extra drawers shown and hidden again: the manager parks eight of
    // them for deletion and keeps no reference to the other two; the button
    // frees those. Every drawer is freed exactly once.
    DGTextButton* b = Make(true);
    for (int i = 0; i < 8; ++i)
        b->AddDGAbstractBackgroundDrawerList(1, new Bg("one" + std::to_string(i)));
    for (int i = 0; i < 2; ++i)
        b->AddDGAbstractBackgroundDrawerList(0, new Bg("zero" + std::to_string(i)));
    b->IsShowBackgroundDrawerList(true);
    b->IsShowBackgroundDrawerList(false);
    char text[] = "x";
    b->SetText(0, text);
    EXPECT_EQ(Drawn(b, 0), (std::vector<std::string>{"bg0", "border0", "text0:x"}));
    delete b;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(freed["one" + std::to_string(i)], 1) << i;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(freed["zero" + std::to_string(i)], 1) << i;
    EXPECT_EQ(freed["bg0"], 1);
}

TEST_F(TextButtons, OwnTextHandedBackToSetText)
{
    // The button's own text (or a part of it) given to SetText again.
    struct Case {
        int from;
        const char* expected;
    } cases[] = {{0, "Hello world"}, {6, "world"}, {11, ""}};
    for (const Case& c : cases) {
        DGTextButton b(0, 0, 10, 10, 7, true);
        char hello[] = "Hello world";
        b.SetText(0, hello);
        EXPECT_EQ(b.SetText(0, b.GetTextString(0) + c.from), HR_OK);
        EXPECT_STREQ(b.GetTextString(0), c.expected) << c.from;
    }
}

// Ends the test program when a chain is walked for ever.
class LoopGuard
{
public:
    LoopGuard() { alarm(30); }
    ~LoopGuard() { alarm(0); }
};

TEST_F(TextButtons, DrawerAlreadyInTheChainOrClosingALoopIsRefused)
{
    // Background chains of a button and of a menu: a drawer already in the
    // chain, or a chain that loops or would make one, is refused with a
    // message and the chain stays as it was; a chain that leads into the
    // head goes in front of it. Then the chain is registered and drawn
    // (neither may walk for ever) and every drawer is freed once.
    struct Case {
        const char* name;
        std::vector<std::string> before; // added first, in this order
        std::vector<std::string> added;  // a chain, head first; "*x": the drawer x made before
        bool loop;                       // the added chain's last drawer links to its head
        bool refused;
        std::vector<std::string> drawn;
    } cases[] = {
        {"the head again", {"a"}, {"*a"}, false, true, {"a"}},
        {"a drawer further down", {"a", "b"}, {"*a"}, false, true, {"a", "b"}},
        {"a chain through the head", {"a", "b"}, {"c", "*b"}, false, false, {"a", "b", "c"}},
        {"a chain into the middle", {"a", "b"}, {"c", "*a"}, false, true, {"a", "b"}},
        {"a chain that loops", {"a"}, {"c", "d"}, true, true, {"a"}},
        {"a new chain", {"a"}, {"c", "d"}, false, false, {"a", "d", "c"}},
    };
    LoopGuard guard;
    for (const Case& c : cases) {
        for (bool menu : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (menu ? ", menu" : ", button"));
            freed.clear();
            painted.clear();
            DGTextButton* b = menu ? nullptr : new DGTextButton(0, 0, 10, 10, 7, true);
            DGContainerMenu* m =
                menu ? new DGContainerMenu(nullptr, 0, 0, 10, 10, 0, 0, nullptr, nullptr, nullptr)
                     : nullptr;
            std::map<std::string, Bg*> made;
            // What the adding printed; the button's result is HR_FAIL for a
            // refusal (the menu's adding has none).
            auto add = [&](Bg* d) {
                testing::internal::CaptureStdout();
                HRESULT hr = HR_OK;
                if (menu)
                    m->AddBackgroundDrawer(0, d);
                else
                    hr = b->AddBackgroundDrawer(0, d);
                const std::string said = testing::internal::GetCapturedStdout();
                if (!menu) {
                    EXPECT_EQ(hr == HR_FAIL, !said.empty()) << said;
                }
                return said;
            };
            for (const std::string& n : c.before) {
                made[n] = new Bg(n);
                EXPECT_EQ(add(made[n]), "") << n;
            }
            std::vector<Bg*> chain;
            for (const std::string& n : c.added)
                chain.push_back(n[0] == '*' ? made[n.substr(1)] : (made[n] = new Bg(n)));
            for (size_t i = 0; i + 1 < chain.size(); ++i)
                chain[i]->m_pNext = chain[i + 1];
            if (c.loop)
                chain.back()->m_pNext = chain.front();
            const std::string said = add(chain.front());
            EXPECT_EQ(said.find("AddBackgroundDrawer") != std::string::npos, c.refused) << said;
            // The refused new drawers are still the test's: cut from the
            // button's (and from their loop), they go.
            if (c.refused && c.added[0][0] != '*') {
                size_t own = 0;
                while (own + 1 < c.added.size() && c.added[own + 1][0] != '*')
                    ++own;
                chain[own]->m_pNext = nullptr;
                delete chain.front();
            }
            if (menu)
                m->RegDrawers();
            else
                b->RegDrawers();
            (menu ? m->m_pDrawerManager : b->m_pDrawerManager)->Draw(nullptr, 0);
            EXPECT_EQ(painted, c.drawn);
            delete b;
            delete m;
            for (const auto& d : made)
                EXPECT_EQ(freed[d.first], 1) << d.first;
        }
    }
}

} // namespace
