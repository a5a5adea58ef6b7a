// The text-button factories on DirectFB's dummy system: buttons of a table
// of styles by pixel (backgrounds and text per focus state, empty texts,
// scaled places, the text rectangle under SetPosSize), a record of the
// keyboard's button table made into its exact drawers, the drawers and
// record words of every style of both factories, the theme factory's
// colours, and the per-state setters.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "DfbFixture.h"
#include "DrawerProbes.h"
#include "KeyboardTables.h"
#include "Platform_Lib/Graphics/ButtonParam.h"
#include "Platform_Lib/Graphics/EditBox.h"
#include "Platform_Lib/Graphics/RollingTextButton.h"
#include "Platform_Lib/Graphics/Scale.h"
#include "Platform_Lib/Graphics/TextButton.h"
#include "Platform_Lib/Graphics/TrivialDrawer.h"
#include "ResourceFixture.h"
#include "render.h"
#include "resource.h"

using dfbtest::FillPixels;
using dfbtest::Pixels;
using dfbtest::ReadPixels;

namespace
{

const uint32_t kPaper = 0xFF000000;
const int kRed = int(0xFFFF0000u), kGreen = int(0xFF00FF00u), kBlue = int(0xFF0000FFu);
const int kWhite = int(0xFFFFFFFFu), kYellow = int(0xFFFFFF00u), kCyan = int(0xFF00FFFFu);
const int kSurfaceW = 400, kSurfaceH = 200;

// Pixels of the colour's hue (the renderer scales a colour by the glyph's
// coverage: channels that are 0 stay 0, the others are lit).
int Tinted(const Pixels& p, int x0, int y0, int w, int h, uint32_t colour)
{
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint32_t px = p.at(x, y);
            bool same = true;
            for (int shift : {16, 8, 0})
                same = same && (((colour >> shift) & 0xFF) != 0) == (((px >> shift) & 0xFF) != 0);
            n += same ? 1 : 0;
        }
    return n;
}

class TextButtonFactories : public testing_support::ResourceTest
{
protected:
    void TearDown() override
    {
        buttons_.clear();
        ResourceTest::TearDown();
    }
    IDirectFBSurface* Target()
    {
        IDirectFBSurface* s = MakeSurface(kSurfaceW, kSurfaceH, DSPF_ARGB, "target");
        FillPixels(s, kPaper);
        return s;
    }
    char* String(int id)
    {
        char* s = nullptr;
        EXPECT_TRUE(ResourceMgr::GetInstance()->GetString(id, &s));
        return s;
    }
    DGTextButton* Make(DGAbstractFocusControlFactory& f, std::vector<DG_PARAM_WORD>& record,
                       int menuX = 0, int menuY = 0)
    {
        record.resize(26, 0);
        DGFocusControl* c = f.Create(nullptr, menuX, menuY, record.data());
        DGTextButton* b = dynamic_cast<DGTextButton*>(c);
        EXPECT_NE(nullptr, b);
        buttons_.emplace_back(c);
        return b;
    }
    Pixels Drawn(DGTextButton* b, int status)
    {
        IDirectFBSurface* s = Target();
        b->SetFocus(status);
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_OK, b->Draw(s));
        testing::internal::GetCapturedStdout();
        return ReadPixels(s);
    }

    std::vector<std::unique_ptr<DGFocusControl>> buttons_;
};

TEST_F(TextButtonFactories, StylesByPixels)
{
    // Button at (20, 10), 200 x 40; text colour words 9/10, backgrounds
    // 11/12, state 3 text 13 and background 14 (styles 9, 19, 20).
    static char text[] = "Mm";
    struct Case {
        const char* name;
        int style;
        int status;
        uint32_t background; // at the button's corner; kPaper: untouched
        int textColour;      // 0: no text of its own hue
    } cases[] = {
        {"default look, normal", 0, 0, 0xFF585040, kWhite},
        {"default look, focused: text in the background's colour", 0, 1, 0xFFB09010, 0},
        {"default look, disabled: nothing", 0, 3, kPaper, 0},
        {"style 3 normal", 3, 0, uint32_t(kRed), kWhite},
        {"style 3 focused draws nothing", 3, 1, kPaper, 0},
        {"style 6 normal", 6, 0, uint32_t(kRed), kWhite},
        {"style 6 focused", 6, 1, uint32_t(kBlue), kYellow},
        {"style 6 focused, menu without focus", 6, 2, uint32_t(kBlue), kYellow},
        {"style 6 disabled: none", 6, 3, kPaper, 0},
        {"style 7: text only", 7, 1, kPaper, kYellow},
        {"style 9 disabled", 9, 3, uint32_t(kGreen), kCyan},
        {"style 21: no look", 21, 0, kPaper, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool byAddress = c.style == 0;
        std::vector<DG_PARAM_WORD> r = {
            20,    10,    200,    40,     c.style, byAddress ? DG_PARAM_WORD(text) : 2,
            20,    20,    0,      kWhite, kYellow, kRed,
            kBlue, kCyan, kGreen, 20};
        DGTextButton* b = Make(DGTextButtonFactory::theFactory, r);
        const Pixels p = Drawn(b, c.status);
        EXPECT_EQ(p.at(21, 11), c.background);
        EXPECT_EQ(p.at(218, 48), c.background);
        EXPECT_EQ(p.Count(0, 0, kSurfaceW, 10, kPaper), kSurfaceW * 10) << "nothing above";
        EXPECT_EQ(p.Count(220, 0, kSurfaceW - 220, kSurfaceH, kPaper),
                  (kSurfaceW - 220) * kSurfaceH)
            << "nothing right of the button";
        if (c.textColour != 0) {
            EXPECT_GT(Tinted(p, 20, 10, 200, 40, uint32_t(c.textColour)), 0);
            EXPECT_LT(p.Count(20, 10, 200, 40, c.background), 200 * 40) << "text over it";
        } else if (c.background != kPaper) {
            EXPECT_TRUE(p.Solid(20, 10, 200, 40, c.background));
        } else {
            EXPECT_EQ(p.Count(0, 0, kSurfaceW, kSurfaceH, kPaper), kSurfaceW * kSurfaceH);
        }
    }
}

// The drawers of a state as "backgrounds/borders;text", each chain listed
// in the order its drawers were added (the head is the last one).
std::string Look(DGTextButton* b, int s, std::set<const void*>* seen)
{
    struct Kind {
        const std::type_info& type;
        const char* name;
    } kinds[] = {
        {typeid(DGTrivialBackgroundDrawer), "Trivial"},
        {typeid(DGTabBackgroundDrawer), "Tab"},
        {typeid(DGTrivialButtonUnFocusBackgroundDrawer), "UnFocus"},
        {typeid(DGTrivialButtonFocusBackgroundDrawer), "Focus"},
        {typeid(DGTrivialInputBackgroundDrawer), "Input"},
        {typeid(DGBmpBackgroundDrawer), "Bmp"},
        {typeid(DGPartialBmpBackgroundDrawer), "Partial"},
        {typeid(DGUniversalBackgroundDrawer), "UBg"},
        {typeid(DGUniversalBmpBackgroundDrawer), "UBmp"},
        {typeid(DG3DBorderDrawer), "3D"},
        {typeid(DGLower3DBorderDrawer), "Lower3D"},
        {typeid(DGTrivialTextDrawer), "Text"},
        {typeid(DGProgramTitleDrawer), "Title"},
        {typeid(DGUniversalTextDrawer), "UText"},
    };
    auto chain = [&](DGAbstractDrawer* head) {
        std::string out;
        for (DGAbstractDrawer* d = head; d != nullptr; d = d->m_pNext) {
            std::string name = "?";
            for (const Kind& k : kinds)
                if (typeid(*d) == k.type)
                    name = k.name;
            if (!seen->insert(d).second)
                name += "(shared)";
            out = out.empty() ? name : name + "+" + out;
        }
        return out;
    };
    std::string look = chain(b->m_pBackgroundDrawer[s]);
    const std::string border = chain(b->m_pBorderDrawer[s]);
    if (!border.empty())
        look += "/" + border;
    const std::string text = chain(b->m_pTextDrawer[s]);
    return look.empty() && text.empty() ? "-" : look + ";" + text;
}

TEST_F(TextButtonFactories, DrawersOfEveryStyle)
{
    // Per style, the drawers of states 0 to 3 as listed for each factory;
    // "as state 1" means new drawers of the same kinds.
    struct Row {
        int style;
        const char* states[4];
    };
    const Row plain[] = {
        {0, {"Trivial;Text", "Trivial;Text", "Trivial;Text", "-"}},
        {1, {"UBg;UText", "UBg;UText", "UBg;UText", "UBg;UText"}},
        {2, {"UBmp;UText", "UBmp;UText", "UBmp;UText", "UBmp;UText"}},
        {3, {"Trivial;Text", "-", "-", "-"}},
        {4, {"Trivial/3D;Text", "Tab/3D;Text", "Tab/3D;Text", "-"}},
        {5, {"Trivial/Lower3D;Text", "Tab/Lower3D;Text", "Tab/Lower3D;Text", "-"}},
        {6, {"Trivial;Text", "Trivial;Text", "Trivial;Text", "-"}},
        {7, {";Text", ";Text", ";Text", "-"}},
        {8, {";Text", ";Text", ";Text", "-"}},
        {9, {"Trivial;Text", "Trivial;Text", "Trivial;Text", "Trivial;Text"}},
        {10, {"Bmp;Text", "Bmp;Text", "Bmp;Text", "-"}},
        {11, {"Bmp;Text", "Bmp;Text", "Bmp;Text", "-"}},
        {12, {"Bmp;Text", "Bmp;Text", "Bmp;Text", "Bmp;Text"}},
        {13, {"Bmp;Text", "Bmp;Text", "Bmp;Text", "Bmp;Text"}},
        {14, {"Partial+Bmp;Text", "Bmp+Bmp;Text", "Bmp+Bmp;Text", "Bmp+Bmp;Text"}},
        {15, {"Trivial;Title", "Bmp;Title", "Bmp;Title", "-"}},
        {16, {"Bmp;Text", "Bmp+Bmp;Text", "Bmp+Bmp;Text", "-"}},
        {17, {"Bmp;Text", "Bmp;Text", "Bmp;Text", "Bmp;Text"}},
        {18, {"Trivial+Bmp;Text", "Trivial+Bmp;Text", "Trivial+Bmp;Text", "-"}},
        {19, {"UnFocus;Text", "Focus;Text", "Focus;Text", "Trivial;Text"}},
        {20, {"Input;Text", "Input;Text", "Input;Text", "Trivial;Text"}},
        {21, {"-", "-", "-", "-"}},
    };
    const Row theme[] = {
        {0, {"Trivial;Text", "Trivial;Text", "Trivial;Text", "-"}},
        {1, {"Trivial;Text", "-", "-", "-"}},
        {2, {"Trivial/3D;Text", "Tab/3D;Text", "Tab/3D;Text", "-"}},
        {3, {"Trivial/Lower3D;Text", "Tab/Lower3D;Text", "Tab/Lower3D;Text", "-"}},
        {4, {"Trivial;Text", "Trivial;Text", "Trivial;Text", "-"}},
        {5, {";Text", ";Text", ";Text", "-"}},
        {6, {"Trivial;Text", "Trivial;Text", "Trivial;Text", "Trivial;Text"}},
        {7, {"Bmp;Text", "Bmp;Text", "Bmp;Text", "-"}},
        {8, {"Bmp;Text", "Bmp;Text", "Bmp;Text", "Bmp;Text"}},
        {9, {"Partial+Bmp;Text", "Bmp+Bmp;Text", "Bmp+Bmp;Text", "Bmp+Bmp;Text"}},
        {10, {"Trivial;Title", "Bmp;Title", "Bmp;Title", "-"}},
        {11, {"Bmp;Text", "Bmp+Bmp;Text", "Bmp+Bmp;Text", "-"}},
        {12, {"Bmp;Text", "Bmp+Bmp;Text", "Bmp;Text", "-"}},
        {13, {"Trivial+Bmp;Text", "Trivial+Bmp;Text", "Trivial+Bmp;Text", "-"}},
        {14, {"UnFocus;Text", "Focus;Text", "Focus;Text", "Trivial;Text"}},
        {15, {"Input;Text", "Input;Text", "Input;Text", "Trivial;Text"}},
        {16, {"-", "-", "-", "-"}},
    };
    static char text[] = "Mm";
    struct Factory {
        const char* name;
        DGAbstractFocusControlFactory& factory;
        const Row* rows;
        size_t count;
    } factories[] = {
        {"plain", DGTextButtonFactory::theFactory, plain, sizeof plain / sizeof plain[0]},
        {"theme", DGThemeTextButtonFactory::theFactory, theme, sizeof theme / sizeof theme[0]},
    };
    for (const Factory& f : factories) {
        for (size_t i = 0; i < f.count; ++i) {
            const Row& row = f.rows[i];
            SCOPED_TRACE(std::string(f.name) + " style " + std::to_string(row.style));
            // Image words -1 (no image); the text by address for the styles
            // that take it so, else string 0.
            std::vector<DG_PARAM_WORD> r(26, -1);
            r[0] = r[1] = 0;
            r[2] = 60;
            r[3] = 30;
            r[4] = row.style;
            r[5] = DG_PARAM_WORD(text);
            r[14] = 0;
            DGTextButton* b = Make(f.factory, r);
            std::set<const void*> seen;
            for (int s = 0; s < 4; ++s) {
                EXPECT_EQ(Look(b, s, &seen), row.states[s]) << "state " << s;
                // Registered: the manager draws the button's own chains.
                if (b->m_DrawerRegistered) {
                    EXPECT_EQ(b->m_pDrawerManager->heads[DGDrawerManager::DRAWER_BACKGROUND][s],
                              b->m_pBackgroundDrawer[s]);
                    EXPECT_EQ(b->m_pDrawerManager->heads[DGDrawerManager::DRAWER_TEXT][s],
                              b->m_pTextDrawer[s]);
                }
            }
            EXPECT_EQ(b->m_DrawerRegistered, std::string(row.states[0]) != "-");
        }
    }
}

TEST_F(TextButtonFactories, WordsEachStyleReads)
{
    // Per state "size text secondary inset": the record words of the text
    // drawer's font size, text colour, secondary colour and inset ("t": a
    // theme colour, 0 here as the theme table is empty; inset "-": none).
    // Every word k of the record holds 1000 + k.
    struct Row {
        int style;
        const char* states[4];
    };
    const Row plain[] = {
        {1, {"15 19 5 -", "16 20 6 -", "17 21 7 -", "18 22 8 -"}},
        {2, {"15 19 5 -", "16 20 6 -", "17 21 7 -", "18 22 8 -"}},
        {3, {"6 9 11 -", "", "", ""}},
        {4, {"6 9 11 -", "7 10 12 -", "7 10 12 -", ""}},
        {5, {"6 9 11 -", "7 10 12 -", "7 10 12 -", ""}},
        {6, {"6 9 11 -", "7 10 12 -", "7 10 12 -", ""}},
        {7, {"6 9 11 -", "7 10 12 -", "7 10 12 -", ""}},
        {8, {"6 9 11 13", "7 10 12 13", "7 10 12 13", ""}},
        {9, {"6 9 11 -", "7 10 12 -", "7 10 12 -", "15 13 14 -"}},
        {10, {"6 9 11 -", "7 10 11 -", "6 9 11 -", ""}},
        {11, {"6 9 11 17", "7 10 11 17", "6 9 11 17", ""}},
        {12, {"6 9 11 -", "7 10 11 -", "6 9 11 -", "17 18 11 -"}},
        {13, {"6 9 11 22", "7 10 11 22", "6 9 11 22", "17 18 11 22"}},
        {14, {"6 9 11 -", "7 10 11 -", "7 10 11 -", "17 18 11 -"}},
        {16, {"6 9 11 -", "7 10 12 -", "7 10 12 -", ""}},
        {17, {"6 9 11 -", "7 10 11 -", "7 10 11 -", "7 18 11 -"}},
        {18, {"6 9 11 19", "7 10 12 19", "7 10 12 19", ""}},
        {19, {"6 9 11 -", "7 10 12 -", "7 10 12 -", "15 13 14 -"}},
        {20, {"6 9 11 -", "7 10 12 -", "7 10 12 -", "15 13 14 -"}},
    };
    const Row theme[] = {
        {1, {"6 t t -", "", "", ""}},
        {2, {"6 t t -", "7 t t -", "7 t t -", ""}},
        {4, {"6 t t -", "7 t t -", "7 t t -", ""}},
        {5, {"6 t t -", "7 t t -", "7 t t -", ""}},
        {6, {"6 t t -", "7 t t -", "7 t t -", "15 t t -"}},
        {7, {"6 t 11 -", "7 t 11 -", "7 t 11 -", ""}},
        {8, {"6 t 11 -", "7 t 11 -", "7 t 11 -", "17 t 11 -"}},
        {9, {"6 t 11 -", "7 t 11 -", "7 t 11 -", "17 t 11 -"}},
        {11, {"6 t 11 -", "7 t 12 -", "7 t 12 -", ""}},
        {12, {"6 t 11 -", "7 t 11 -", "7 t 11 -", ""}},
        {13, {"6 t t 19", "7 t t 19", "7 t t 19", ""}},
        {14, {"6 t t -", "7 t t -", "7 t t -", "15 t t -"}},
        {15, {"6 t t -", "7 t t -", "7 t t -", "15 t t -"}},
    };
    struct UniversalProbe : DGUniversalTextDrawer {
        static int DGUniversalTextDrawer::*Secondary() { return &UniversalProbe::m_secondaryColor; }
    };
    struct Factory {
        const char* name;
        DGAbstractFocusControlFactory& factory;
        const Row* rows;
        size_t count;
    } factories[] = {
        {"plain", DGTextButtonFactory::theFactory, plain, sizeof plain / sizeof plain[0]},
        {"theme", DGThemeTextButtonFactory::theFactory, theme, sizeof theme / sizeof theme[0]},
    };
    for (const Factory& f : factories) {
        for (size_t i = 0; i < f.count; ++i) {
            const Row& row = f.rows[i];
            SCOPED_TRACE(std::string(f.name) + " style " + std::to_string(row.style));
            std::vector<DG_PARAM_WORD> r(26);
            for (int k = 0; k < 26; ++k)
                r[k] = 1000 + k;
            r[0] = r[1] = 0;
            r[2] = 60;
            r[3] = 30;
            r[4] = row.style;
            static char text[] = "Mm";
            const bool byAddress = f.rows == plain ? row.style == 16 || row.style == 17
                                                   : row.style == 11 || row.style == 12;
            if (byAddress)
                r[5] = DG_PARAM_WORD(text);
            DGTextButton* b = Make(f.factory, r);
            for (int s = 0; s < 4; ++s) {
                DGAbstractTextDrawer* t = b->m_pTextDrawer[s];
                std::string got;
                if (t != nullptr) {
                    auto word = [](int v) {
                        return v == 0 ? std::string("t") : std::to_string(v - 1000);
                    };
                    int secondary = 0, inset = 0;
                    if (auto* u = dynamic_cast<DGUniversalTextDrawer*>(t)) {
                        secondary = u->*UniversalProbe::Secondary();
                    } else if (auto* trivial = dynamic_cast<DGTrivialTextDrawer*>(t)) {
                        secondary = trivial->*TrivialTextProbe::Secondary();
                        inset = trivial->*TrivialTextProbe::Inset();
                    }
                    got = std::to_string(t->GetFontSize() - 1000) + " " + word(t->GetMainColor()) +
                          " " + word(secondary) + " " + (inset == 0 ? "-" : word(inset));
                }
                EXPECT_EQ(got, row.states[s]) << "state " << s;
            }
        }
    }
}

TEST_F(TextButtonFactories, EmptyTextLeavesPixelsUntouched)
{
    // A null text (as from SetText or an unset text word) is empty: nothing
    // drawn, background included, whatever the state.
    static char empty[] = "";
    std::vector<DG_PARAM_WORD> r = {20, 10, 200, 40, 6, 2, 20, 20, 0, kWhite, kYellow, kRed, kBlue};
    DGTextButton* b = Make(DGTextButtonFactory::theFactory, r);
    for (char* t : {static_cast<char*>(nullptr), empty}) {
        b->SetText(0, t);
        EXPECT_FALSE(b->IsVisible());
        for (int status : {0, 1}) {
            const Pixels p = Drawn(b, status);
            EXPECT_EQ(p.Count(0, 0, kSurfaceW, kSurfaceH, kPaper), kSurfaceW * kSurfaceH);
        }
    }
    std::vector<DG_PARAM_WORD> none = {20, 10, 200, 40, 0, 0, 20, 20, 0};
    DGTextButton* z = Make(DGTextButtonFactory::theFactory, none);
    EXPECT_FALSE(z->IsVisible()) << "style 0 with no text address";
    const Pixels p = Drawn(z, 0);
    EXPECT_EQ(p.Count(0, 0, kSurfaceW, kSurfaceH, kPaper), kSurfaceW * kSurfaceH);
}

TEST_F(TextButtonFactories, PlaceIsTheMenusPlusTheRecordsAndScaled)
{
    std::vector<DG_PARAM_WORD> r = {10, 5, 60, 20, 3, 2, 12, 12, 0, kWhite, kYellow, kRed};
    DGTextButton* b = Make(DGTextButtonFactory::theFactory, r, 30, 40);
    EXPECT_EQ(b->m_x, 40);
    EXPECT_EQ(b->m_y, 45);
    EXPECT_EQ(b->m_w, 60);
    EXPECT_EQ(b->m_h, 20);
    // Design coordinates 2:3 wide, 1:2 high: the background covers
    // (60, 90, 90, 40) on the surface.
    Scale::SetCoeff(2, 3, 1, 2);
    const Pixels p = Drawn(b, 0);
    Scale::SetCoeff(1, 1, 1, 1);
    EXPECT_EQ(p.at(149, 90), uint32_t(kRed));
    EXPECT_EQ(p.at(149, 129), uint32_t(kRed));
    EXPECT_EQ(p.at(60, 129), uint32_t(kRed));
    EXPECT_EQ(p.at(59, 90), kPaper);
    EXPECT_EQ(p.at(150, 129), kPaper);
    EXPECT_EQ(p.at(60, 89), kPaper);
    EXPECT_EQ(p.at(149, 130), kPaper);
}

TEST_F(TextButtonFactories, TextRectangleFollowsSetPosSize)
{
    // Style 8: text only, inset word 13. The ink stays inside the text
    // rectangle as the button moves and shrinks; narrower than its inset
    // offset the rectangle is empty and no text is drawn.
    std::vector<DG_PARAM_WORD> r = {0, 0, 300, 40, 7, 2, 20, 20, 0, kWhite, kWhite, kRed, kRed};
    DGTextButton* b = Make(DGTextButtonFactory::theFactory, r);
    b->SetTextDimension(30, 5, 260, 30);
    struct Case {
        int x, y, w, h;
        rect_t text;
    } cases[] = {
        {10, 20, 200, 40, {30, 5, 160, 30}},
        {50, 100, 120, 40, {30, 5, 80, 30}},
        {50, 100, 25, 40, {0, 0, 0, 0}}, // narrower than the text's offset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        b->SetPosSize(c.x, c.y, c.w, c.h);
        EXPECT_EQ(b->m_textDimension.x, c.text.x);
        EXPECT_EQ(b->m_textDimension.y, c.text.y);
        EXPECT_EQ(b->m_textDimension.w, c.text.w);
        EXPECT_EQ(b->m_textDimension.h, c.text.h);
        const Pixels p = Drawn(b, 0);
        const int outside = p.Count(0, 0, kSurfaceW, kSurfaceH, kPaper) -
                            p.Count(c.x + c.text.x, c.y + c.text.y, c.text.w, c.text.h, kPaper);
        EXPECT_EQ(outside, kSurfaceW * kSurfaceH - c.text.w * c.text.h) << "no ink outside";
        if (c.text.w > 0) {
            EXPECT_GT(Tinted(p, c.x + c.text.x, c.y + c.text.y, c.text.w, c.text.h, kWhite), 0);
        }
    }
}

TEST_F(TextButtonFactories, KeyboardRecordMakesItsButton)
{
    // Control 0 of the keyboard's default table: style 12 at (185, 359),
    // 68 x 44, images 102 / 101 / 102, keys magenta, text colours
    // 0xFFF5F5F5 / black / 0xFFF5F5F5, size 30, style 0x100011.
    DG_PARAM_WORD* w = g_KbdBtnParamDefault[0];
    ASSERT_EQ(w[4], 12);
    DGFocusControl* c = DGTextButtonFactory::theFactory.Create(nullptr, 0, 0, w);
    std::unique_ptr<DGFocusControl> owner(c);
    DGTextButton* b = dynamic_cast<DGTextButton*>(c);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(b->m_x, 185);
    EXPECT_EQ(b->m_y, 359);
    EXPECT_EQ(b->m_w, 68);
    EXPECT_EQ(b->m_h, 44);
    EXPECT_TRUE(b->m_DrawerRegistered);
    EXPECT_EQ(b->GetTextString(0), String(0)) << "the resource string itself, not a copy";
    struct State {
        int image, mode, key;
        uint32_t textColour;
        int size;
    } states[] = {
        {102, 0, int(0xFFFF00FFu), 0xFFF5F5F5, 30},
        {101, 0, int(0xFFFF00FFu), 0xFF000000, 30},
        {102, 0, int(0xFFFF00FFu), 0xFFF5F5F5, 30}, // state 2 looks like state 0
        {102, 0, int(0xFFFF00FFu), 0xFFF5F5F5, 30},
    };
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        DGBmpBackgroundDrawer* bg = dynamic_cast<DGBmpBackgroundDrawer*>(b->m_pBackgroundDrawer[s]);
        ASSERT_NE(nullptr, bg);
        EXPECT_EQ(nullptr, bg->m_pNext);
        EXPECT_EQ(bg->*BmpProbe::Image(), states[s].image);
        EXPECT_EQ(int(bg->*BmpProbe::Mode()), states[s].mode);
        EXPECT_EQ(bg->*BmpProbe::Key(), states[s].key);
        EXPECT_EQ(nullptr, b->m_pBorderDrawer[s]);
        DGTrivialTextDrawer* t = dynamic_cast<DGTrivialTextDrawer*>(b->m_pTextDrawer[s]);
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(uint32_t(t->GetMainColor()), states[s].textColour);
        EXPECT_EQ(t->*TrivialTextProbe::Secondary(), 102) << "word 11 in every state";
        EXPECT_EQ(t->*TrivialTextProbe::Inset(), 0);
        EXPECT_EQ(t->GetFontSize(), states[s].size);
        EXPECT_EQ(t->GetTextStyle(), 0x100011);
        EXPECT_FALSE(t->getTextCharSetByDefaultSetting());
        EXPECT_EQ(b->m_pDrawerManager->heads[DGDrawerManager::DRAWER_BACKGROUND][s], bg);
        EXPECT_EQ(b->m_pDrawerManager->heads[DGDrawerManager::DRAWER_TEXT][s], t);
    }

    // The start menu's placeholder {0, 0, 0, 0, -1}: a zero-sized button
    // with no drawers, no text and no registration.
    DG_PARAM_WORD placeholder[5] = {0, 0, 0, 0, -1};
    std::unique_ptr<DGFocusControl> p(
        DGTextButtonFactory::theFactory.Create(nullptr, 0, 0, placeholder));
    DGTextButton* pb = dynamic_cast<DGTextButton*>(p.get());
    ASSERT_NE(nullptr, pb);
    EXPECT_FALSE(pb->m_DrawerRegistered);
    EXPECT_FALSE(pb->IsVisible());
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(nullptr, pb->m_pTextDrawer[s]);
}

TEST_F(TextButtonFactories, TextDrawersOnlyRecordOfStyle7)
{
    std::vector<DG_PARAM_WORD> r = {100,
                                    8,
                                    370,
                                    44,
                                    7,
                                    0,
                                    30,
                                    30,
                                    0x100010,
                                    int(0xFFEFEFEFu),
                                    int(0xFFEFEFEFu),
                                    int(0xFFA5C6E6u),
                                    int(0xFFA5C6E6u)};
    DGTextButton* b = Make(DGTextButtonFactory::theFactory, r, 185, 626);
    EXPECT_EQ(b->m_x, 285);
    EXPECT_EQ(b->m_y, 634);
    EXPECT_EQ(b->GetTextString(0), String(0));
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(nullptr, b->m_pBackgroundDrawer[s]);
        DGTrivialTextDrawer* t = dynamic_cast<DGTrivialTextDrawer*>(b->m_pTextDrawer[s]);
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(uint32_t(t->GetMainColor()), 0xFFEFEFEFu);
        EXPECT_EQ(uint32_t(t->*TrivialTextProbe::Secondary()), 0xFFA5C6E6u);
        EXPECT_EQ(t->GetFontSize(), 30);
        EXPECT_EQ(t->GetTextStyle(), 0x100010);
    }
    EXPECT_EQ(nullptr, b->m_pTextDrawer[3]);
}

TEST_F(TextButtonFactories, ThemeFactoryTakesTheThemesColours)
{
    // Without a theme table every theme colour is 0: the theme factory's
    // colours are the table's, never the record's words.
    std::vector<DG_PARAM_WORD> r = {0, 0, 50, 20, 4, 2, 20, 20, 0, kWhite, kYellow, kRed, kBlue};
    DGTextButton* plain = Make(DGTextButtonFactory::theFactory, r);
    r[4] = 4;
    DGTextButton* theme = Make(DGThemeTextButtonFactory::theFactory, r);
    // Plain style 4 is Trivial + 3D; theme style 4 is plain style 6's look.
    EXPECT_NE(nullptr, plain->m_pBorderDrawer[0]);
    EXPECT_EQ(nullptr, theme->m_pBorderDrawer[0]);
    for (int s = 0; s < 3; ++s) {
        ASSERT_NE(nullptr, theme->m_pBackgroundDrawer[s]);
        EXPECT_EQ(theme->m_pBackgroundDrawer[s]->GetMainColor(), 0);
        EXPECT_EQ(theme->m_pTextDrawer[s]->GetMainColor(), 0);
    }
    EXPECT_EQ(plain->m_pBackgroundDrawer[0]->GetMainColor(), kRed);
    EXPECT_EQ(plain->m_pTextDrawer[1]->GetMainColor(), kYellow);
    r[4] = 16;
    DGTextButton* outside = Make(DGThemeTextButtonFactory::theFactory, r);
    EXPECT_FALSE(outside->m_DrawerRegistered) << "the theme factory has styles 0 to 15";
    EXPECT_FALSE(outside->IsVisible());
}

TEST_F(TextButtonFactories, Style18ImageLayerHidesAndShows)
{
    // Trivial colour under an image layer kept in the extra lists: hidden,
    // only the colour remains; shown again, the image is drawn on top.
    std::vector<DG_PARAM_WORD> r = {0,      0,    60,    30, 18, 2, 20, 20, 0, kWhite,
                                    kWhite, kRed, kBlue, -1, -1, 0, 0,  0,  0, 0};
    DGTextButton* b = Make(DGTextButtonFactory::theFactory, r);
    for (int s = 0; s < 3; ++s) {
        EXPECT_NE(nullptr, b->m_pExtraBackgroundDrawer[s][0]);
        EXPECT_EQ(b->m_pExtraBackgroundDrawer[s][0], b->m_pBackgroundDrawer[s]) << "on top";
    }
    b->IsShowBackgroundDrawerList(false);
    for (int s = 0; s < 3; ++s) {
        DGAbstractDrawer* head = b->m_pDrawerManager->heads[DGDrawerManager::DRAWER_BACKGROUND][s];
        ASSERT_NE(nullptr, head);
        EXPECT_NE(nullptr, dynamic_cast<DGTrivialBackgroundDrawer*>(head));
        EXPECT_EQ(nullptr, head->m_pNext);
    }
    EXPECT_EQ(Drawn(b, 0).at(1, 1), uint32_t(kRed));
    b->IsShowBackgroundDrawerList(true);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(b->m_pDrawerManager->heads[DGDrawerManager::DRAWER_BACKGROUND][s],
                  b->m_pExtraBackgroundDrawer[s][0]);
    b->IsShowBackgroundDrawerList(true); // twice: no loop, no second link
    EXPECT_EQ(Drawn(b, 1).at(1, 1), uint32_t(kBlue)) << "an image of id -1 draws nothing";
}

TEST_F(TextButtonFactories, PerStateSetters)
{
    std::vector<DG_PARAM_WORD> r = {0, 0, 100, 30, 6, 2, 20, 22, 0, kWhite, kYellow, kRed, kBlue};
    DGTextButton* b = Make(DGTextButtonFactory::theFactory, r);
    DGTrivialTextDrawer* t1 = dynamic_cast<DGTrivialTextDrawer*>(b->m_pTextDrawer[1]);
    ASSERT_NE(nullptr, t1);
    EXPECT_EQ(HR_OK, b->SetTextColor(1, kCyan));
    EXPECT_EQ(t1->GetMainColor(), kCyan);
    EXPECT_EQ(b->m_pTextDrawer[0]->GetMainColor(), kWhite) << "other states keep theirs";
    EXPECT_EQ(HR_OK, b->SetButtonColor(1, kGreen));
    EXPECT_EQ(b->m_pBackgroundDrawer[1]->GetMainColor(), kGreen);
    EXPECT_EQ(t1->*TrivialTextProbe::Secondary(), kGreen);
    EXPECT_EQ(HR_OK, b->SetFontSize(1, 40));
    EXPECT_EQ(t1->GetFontSize(), 40);
    EXPECT_EQ(HR_OK, b->SetTextStyle(1, 0x11));
    EXPECT_EQ(t1->GetTextStyle(), 0x11);
    EXPECT_EQ(HR_OK, b->SetFontStyle(1, ENUM_FONT_STYLE(5)));
    EXPECT_EQ(int(t1->GetFontStyle()), 5);
    EXPECT_EQ(HR_OK, b->SetFontId(1, ENUM_FONT(3)));
    EXPECT_EQ(int(t1->GetFontID()), 3);
    EXPECT_EQ(HR_OK, b->SetTextCharSetBySetting(1, true));
    EXPECT_TRUE(t1->getTextCharSetByDefaultSetting());
    // DGTextButton's sized SetText hands even negative values on.
    static char hello[] = "Hello";
    EXPECT_EQ(HR_OK, b->SetText(1, hello, -1, -1));
    EXPECT_EQ(t1->GetFontSize(), -1);
    EXPECT_EQ(t1->GetTextStyle(), -1);
    EXPECT_STREQ(b->GetTextString(1), "Hello");
    EXPECT_EQ(HR_OK, b->SetText(1, hello, 26));
    EXPECT_EQ(t1->GetFontSize(), 26);
    EXPECT_EQ(HR_OK, b->SetText(1, hello, 24, 0x10, osd_language(0)));
    EXPECT_EQ(t1->GetFontSize(), 24);
    EXPECT_EQ(t1->GetTextStyle(), 0x10);

    // A state without a text drawer (style 6 has none in state 3), or no
    // state at all: the text is set, the drawer skipped, HR_OK.
    static char bye[] = "Bye";
    for (int state : {3, 7, -1}) {
        SCOPED_TRACE(state);
        EXPECT_EQ(HR_OK, b->SetText(state, bye, 30, 1));
        EXPECT_EQ(HR_OK, b->SetText(state, bye, 30));
        EXPECT_EQ(HR_OK, b->SetText(state, bye, 30, 1, osd_language(0)));
        EXPECT_EQ(HR_OK, b->SetTextColor(state, kRed));
        EXPECT_EQ(HR_OK, b->SetButtonColor(state, kRed));
        EXPECT_EQ(HR_OK, b->SetButtonImage(state, 5));
        EXPECT_EQ(HR_OK, b->SetLanguage(state, osd_language(0)));
        EXPECT_EQ(HR_OK, b->SetTextStyle(state, 1));
        EXPECT_EQ(HR_OK, b->SetFontId(state, ENUM_FONT(1)));
        EXPECT_EQ(HR_OK, b->SetFontStyle(state, ENUM_FONT_STYLE(1)));
        EXPECT_EQ(HR_OK, b->SetFontSize(state, 30));
        EXPECT_EQ(HR_OK, b->SetTextCharSetBySetting(state, true));
        EXPECT_STREQ(b->GetTextString(0), "Bye");
    }
    EXPECT_EQ(b->m_pTextDrawer[0]->GetMainColor(), kWhite);
    EXPECT_EQ(b->m_pBackgroundDrawer[0]->GetMainColor(), kRed);

    // DGAbstractTextButton's sized SetText leaves negative values alone.
    DGAbstractTextButton* a = b;
    t1->SetFontSize(18);
    t1->SetTextStyle(0x20);
    EXPECT_EQ(HR_OK, a->DGAbstractTextButton::SetText(1, hello, -1, -1));
    EXPECT_EQ(t1->GetFontSize(), 18);
    EXPECT_EQ(t1->GetTextStyle(), 0x20);
    EXPECT_EQ(HR_OK, a->DGAbstractTextButton::SetText(1, hello, 21));
    EXPECT_EQ(t1->GetFontSize(), 21);
}

TEST_F(TextButtonFactories, NoParameterRecordMakesNoControl)
{
    // Every control factory of the toolkit answers a missing record with
    // null and a message naming itself.
    const struct {
        const char* name;
        DGAbstractFocusControlFactory* factory;
    } cases[] = {
        {"DGTextButtonFactory", &DGTextButtonFactory::theFactory},
        {"DGThemeTextButtonFactory", &DGThemeTextButtonFactory::theFactory},
        {"DGRollingTextButtonFactory", &DGRollingTextButtonFactory::theFactory},
        {"DGEditBoxFactory", &DGEditBoxFactory::theFactory},
    };
    IDirectFBSurface* surface = MakeSurface(kSurfaceW, kSurfaceH, DSPF_ARGB, "target");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        DGFocusControl* control = c.factory->Create(surface, 10, 20, nullptr);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(control, nullptr);
        delete control;
        EXPECT_NE(said.find(std::string(c.name) + "::Create"), std::string::npos) << said;
    }
}

} // namespace
