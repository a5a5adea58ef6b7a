// Background and border drawers, and the menu backgrounds made from a
// BasicBgImageParam, checked by pixel on dummy-system surfaces.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "DfbFixture.h"
#include "Platform_Lib/Graphics/ContainerMenu.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/TrivialDrawer.h"

using dfbtest::DfbTest;
using dfbtest::FillPixels;
using dfbtest::Pixels;
using dfbtest::ReadPixels;

namespace
{

const uint32_t kBack = 0xFF102030;
const uint32_t kC = 0xFF20A040; // main colour
const uint32_t kB = 0xFFC03010; // border colour
const uint32_t kWhite = 0xFFFFFFFF;
const uint32_t kBlack = 0xFF000000;
const uint32_t kDark = 0xFF404040;
const uint32_t kGrey = 0xFF808080;
const uint32_t kLight = 0xFFD4D0C8;
const uint32_t kBF = 0xFFBFBFBF, k9F = 0xFF9F9F9F, k5F = 0xFF5F5F5F, k3F = 0xFF3F3F3F,
               k1F = 0xFF1F1F1F;

// A colour as a parameter word (32-bit on the targets).
DG_PARAM_WORD Word(uint32_t colour)
{
    return DG_PARAM_WORD(int32_t(colour));
}

struct Px {
    int x, y; // relative to the component
    uint32_t value;
};

struct DrawerCase {
    const char* name;
    int w, h;
    std::function<DGAbstractDrawer*(DGVisualComponent*)> make;
    std::vector<Px> pixels;
};

const int kX = 5, kY = 6; // where the component sits

const DrawerCase kDrawers[] = {
    {"trivial fill",
     10,
     10,
     [](DGVisualComponent* o) { return new DGTrivialBackgroundDrawer(o, int(kC)); },
     {{0, 0, kC}, {9, 9, kC}, {-1, 0, kBack}, {0, -1, kBack}, {10, 9, kBack}, {9, 10, kBack}}},
    {"tab: corners and edges untouched",
     10,
     10,
     [](DGVisualComponent* o) { return new DGTabBackgroundDrawer(o, int(kC)); },
     {{0, 0, kBack},
      {9, 0, kBack},
      {0, 9, kBack},
      {9, 9, kBack},
      {5, 0, kBack},
      {0, 5, kBack},
      {1, 1, kC},
      {8, 8, kC},
      {8, 1, kC}}},
    {"raised button (unfocused)",
     20,
     10,
     [](DGVisualComponent* o) { return new DGTrivialButtonUnFocusBackgroundDrawer(o, int(kC)); },
     {{0, 0, kWhite},
      {18, 0, kWhite},
      {0, 8, kWhite},
      {19, 0, kDark},
      {19, 8, kDark},
      {0, 9, kDark},
      {19, 9, kDark},
      {2, 8, kGrey},
      {17, 8, kGrey},
      {18, 2, kGrey},
      {18, 7, kGrey},
      {1, 8, kC},
      {18, 1, kC},
      {1, 1, kC},
      {10, 5, kC},
      {20, 5, kBack}}},
    {"focused button",
     20,
     10,
     [](DGVisualComponent* o) { return new DGTrivialButtonFocusBackgroundDrawer(o, int(kC)); },
     {{0, 0, kBlack},
      {19, 0, kBlack},
      {0, 9, kBlack},
      {19, 9, kBlack},
      {1, 8, kGrey},
      {18, 1, kGrey},
      {18, 8, kGrey},
      {2, 7, kDark},
      {17, 2, kDark},
      {17, 7, kDark},
      {1, 1, kC},
      {10, 5, kC},
      {1, 7, kC}}},
    {"sunken input field",
     20,
     10,
     [](DGVisualComponent* o) { return new DGTrivialInputBackgroundDrawer(o, int(kC)); },
     {{0, 0, kGrey},
      {19, 0, kGrey},
      {0, 8, kGrey},
      {1, 1, kDark},
      {17, 1, kDark},
      {1, 6, kDark},
      {18, 1, kLight},
      {18, 8, kLight},
      {1, 8, kLight},
      {19, 1, kWhite},
      {19, 9, kWhite},
      {0, 9, kWhite},
      {1, 7, kDark},
      {2, 7, kC},
      {2, 2, kC},
      {10, 5, kC}}},
    {"frame inset by two",
     20,
     12,
     [](DGVisualComponent* o) {
         return new DGTrivialBackgroundWithBorderDrawer(o, int(kC), int(kB));
     },
     {{0, 0, kC},
      {1, 1, kC},
      {2, 2, kB},
      {17, 3, kB},
      {16, 4, kB},
      {17, 7, kB},
      {2, 4, kB},
      {3, 7, kB},
      {2, 8, kB},
      {17, 9, kB},
      {4, 4, kC},
      {15, 7, kC},
      {18, 2, kC},
      {2, 10, kC},
      {19, 11, kC}}},
    {"frame 8 high: no side bars",
     20,
     8,
     [](DGVisualComponent* o) {
         return new DGTrivialBackgroundWithBorderDrawer(o, int(kC), int(kB));
     },
     {{2, 2, kB}, {2, 4, kB}, {17, 5, kB}, {2, 6, kC}, {17, 6, kC}, {10, 7, kC}}},
    {"raised 3-D frame",
     12,
     10,
     [](DGVisualComponent* o) { return new DG3DBorderDrawer(o); },
     {{0, 0, kBF}, {0, 8, kBF},   {11, 0, kBF},  {11, 1, k3F}, {11, 9, k3F}, {0, 9, k3F},
      {1, 1, k9F}, {9, 1, k9F},   {1, 6, k9F},   {10, 2, k5F}, {10, 8, k5F}, {1, 8, k5F},
      {2, 2, k1F}, {8, 2, k1F},   {9, 3, k1F},   {9, 7, k1F},  {2, 7, k1F},  {8, 7, k1F},
      {2, 6, k1F}, {3, 3, kBack}, {8, 6, kBack}, {9, 8, k5F},  {10, 1, k9F}}},
    {"sunken 3-D frame",
     12,
     10,
     [](DGVisualComponent* o) { return new DGLower3DBorderDrawer(o); },
     {{0, 0, k3F},
      {11, 0, k3F},
      {0, 8, k3F},
      {11, 1, kBF},
      {11, 9, kBF},
      {0, 9, kBF},
      {1, 1, k1F},
      {10, 2, k1F},
      {1, 8, k1F},
      {9, 8, k1F},
      {2, 2, kBack},
      {9, 7, kBack}}},
};

class DrawerPixels : public DfbTest
{
};

TEST_F(DrawerPixels, EdgesAndInsides)
{
    IDirectFBSurface* s = MakeSurface(40, 30, DSPF_ARGB, "target");
    for (const DrawerCase& c : kDrawers) {
        SCOPED_TRACE(c.name);
        FillPixels(s, kBack);
        DGVisualComponent owner;
        owner.SetDimension(kX, kY, c.w, c.h);
        std::unique_ptr<DGAbstractDrawer> drawer(c.make(&owner));
        testing::internal::CaptureStdout(); // refused fills report themselves
        EXPECT_EQ(HR_OK, drawer->Draw(s));
        testing::internal::GetCapturedStdout();
        Pixels p = ReadPixels(s);
        for (const Px& px : c.pixels) {
            SCOPED_TRACE(testing::Message() << "at " << px.x << "," << px.y);
            EXPECT_EQ(px.value, p.at(kX + px.x, kY + px.y));
        }
        // Nothing outside the component.
        EXPECT_EQ(40 * 30 - c.w * c.h,
                  p.Count(0, 0, 40, 30, kBack) - p.Count(kX, kY, c.w, c.h, kBack));
    }
}

TEST_F(DrawerPixels, ColoursAlongAChain)
{
    IDirectFBSurface* s = MakeSurface(30, 20, DSPF_ARGB, "target");
    FillPixels(s, kBack);
    DGVisualComponent owner;
    owner.SetDimension(2, 2, 20, 10);
    DGTrivialBackgroundDrawer* head = new DGTrivialBackgroundDrawer(&owner, int(kC));
    DG3DBorderDrawer* frame = new DG3DBorderDrawer(&owner);
    DGTrivialButtonUnFocusBackgroundDrawer* button =
        new DGTrivialButtonUnFocusBackgroundDrawer(&owner, int(kC));
    head->m_pNext = frame;
    frame->m_pNext = button;
    std::unique_ptr<DGAbstractDrawer> chain(head);
    EXPECT_EQ(0, frame->GetMainColor()); // not set by the constructor
    head->SetMainColor(int(0xFF0000FFu));
    EXPECT_EQ(int(0xFF0000FFu), head->GetMainColor());
    EXPECT_EQ(int(0xFF0000FFu), frame->GetMainColor());
    EXPECT_EQ(int(0xFF0000FFu), button->GetMainColor());
    // The frame keeps the colour but does not paint with it; the head paints
    // last, over the others.
    chain->Draw(s);
    Pixels p = ReadPixels(s);
    EXPECT_TRUE(p.Solid(2, 2, 20, 10, 0xFF0000FFu));
}

TEST_F(DrawerPixels, UniversalFillTakesTheStateWord)
{
    IDirectFBSurface* s = MakeSurface(20, 20, DSPF_ARGB, "target");
    BasicBgImageParam param = {{0, 0, 0, 0, BG_TYPE_COLOR, Word(0xFF000011u), Word(0xFF000022u),
                                Word(0xFF000033u), Word(0xFF000044u), 0, 0, 0}};
    DGVisualComponent owner;
    owner.SetDimension(3, 4, 5, 6);
    for (int state = 0; state < 4; ++state) {
        SCOPED_TRACE(state);
        FillPixels(s, kBack);
        DGUniversalBackgroundDrawer d(&owner, state, &param);
        EXPECT_EQ(int(param.word[5 + state]), d.GetMainColor());
        d.Draw(s);
        Pixels p = ReadPixels(s);
        EXPECT_TRUE(p.Solid(3, 4, 5, 6, uint32_t(param.word[5 + state])));
        EXPECT_EQ(20 * 20 - 30, p.Count(0, 0, 20, 20, kBack));
    }
}

TEST_F(DrawerPixels, SurfaceCopyOfTheSameRectangle)
{
    IDirectFBSurface* target = MakeSurface(30, 20, DSPF_ARGB, "target");
    IDirectFBSurface* source = MakeSurface(30, 20, DSPF_ARGB, "source");
    FillPixels(source, 0x80FF0000); // half transparent: copied as it is
    FillPixels(source, 4, 3, 1, 1, 0xFF00FF00);
    DGVisualComponent owner;
    owner.SetDimension(4, 3, 10, 8);

    void* held = source;
    void* none = nullptr;
    const struct {
        const char* name;
        void** holder;
        bool copies;
    } cases[] = {{"surface", &held, true},
                 {"holder holds null", &none, false},
                 {"no holder", nullptr, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        FillPixels(target, kBack);
        DGSurfaceBackgroundDrawer d(&owner, COLORKEY_SRC, int(0xFF00FF00u), c.holder);
        EXPECT_EQ(HR_OK, d.Draw(target));
        Pixels p = ReadPixels(target);
        if (c.copies) {
            EXPECT_EQ(0xFF00FF00u, p.at(4, 3)); // the key is not used
            EXPECT_EQ(0x80FF0000u, p.at(13, 10));
            EXPECT_EQ(79, p.Count(4, 3, 10, 8, 0x80FF0000u));
            EXPECT_EQ(30 * 20 - 80, p.Count(0, 0, 30, 20, kBack));
        } else {
            EXPECT_EQ(30 * 20, p.Count(0, 0, 30, 20, kBack));
        }
    }
    // The holder is read at every draw.
    IDirectFBSurface* later = MakeSurface(30, 20, DSPF_ARGB, "later");
    FillPixels(later, 0xFF0000FF);
    DGSurfaceBackgroundDrawer d(&owner, COLORKEY_NONE, 0, &held);
    held = later;
    d.SetMainColor(int(kC)); // does nothing
    EXPECT_EQ(0, d.GetMainColor());
    d.Draw(target);
    EXPECT_TRUE(ReadPixels(target).Solid(4, 3, 10, 8, 0xFF0000FFu));
}

// Menu backgrounds: the state-0 look without focus, the state-1 look with it.
class MenuBackgroundPixels : public DfbTest
{
protected:
    std::unique_ptr<DGContainerMenu> Menu(SURFACEHANDLE s)
    {
        return std::unique_ptr<DGContainerMenu>(
            new DGContainerMenu(s, 4, 2, 16, 12, 0, 0, nullptr, nullptr, nullptr));
    }
};

TEST_F(MenuBackgroundPixels, KindsByState)
{
    IDirectFBSurface* s = MakeSurface(30, 20, DSPF_ARGB, "target");
    IDirectFBSurface* source = MakeSurface(30, 20, DSPF_ARGB, "source");
    FillPixels(source, 0xFF445566);
    void* holder = source;
    void** location = &holder; // word 11 points at the location of the holder
    const DG_PARAM_WORD colour0 = 0xFF000011, colour1 = 0xFF000022;
    const struct {
        const char* name;
        BasicBgImageParam param;
        uint32_t inside[2]; // per state, at (1, 1) of the menu
        uint32_t frame[2];  // per state, at (2, 2)
    } cases[] = {
        {"colour",
         {{0, 0, 0, 0, BG_TYPE_COLOR, colour0, colour1, 0, 0, 0, 0, 0}},
         {0xFF000011, 0xFF000022},
         {0xFF000011, 0xFF000022}},
        {"colour with border",
         {{0, 0, 0, 0, BG_TYPE_COLOR_BORDER, colour0, colour1, Word(0xFFAA0000u), Word(0xFFBB0000u),
           0, 0, 0}},
         {0xFF000011, 0xFF000022},
         {0xFFAA0000, 0xFFBB0000}},
        {"copy from a surface",
         {{0, 0, 0, 0, BG_TYPE_SURFACE, 0, 0, COLORKEY_NONE, 0, 0, 0,
           reinterpret_cast<DG_PARAM_WORD>(&location)}},
         {0xFF445566, 0xFF445566},
         {0xFF445566, 0xFF445566}},
        {"copy with no location",
         {{0, 0, 0, 0, BG_TYPE_SURFACE, 0, 0, 0, 0, 0, 0, 0}},
         {kBack, kBack},
         {kBack, kBack}},
        {"no background",
         {{0, 0, 0, 0, 7, colour0, colour1, 0, 0, 0, 0, 0}},
         {kBack, kBack},
         {kBack, kBack}},
        {"negative type",
         {{0, 0, 0, 0, -1, colour0, colour1, 0, 0, 0, 0, 0}},
         {kBack, kBack},
         {kBack, kBack}},
    };
    for (auto& c : cases) {
        for (int state = 0; state < 2; ++state) {
            SCOPED_TRACE(testing::Message() << c.name << " state " << state);
            FillPixels(s, kBack);
            auto menu = Menu(s);
            BasicBgImageParam param = c.param;
            menu->SetBackground(&param);
            menu->SetFocus(state == 1);
            EXPECT_EQ(HR_OK, menu->Draw(nullptr));
            Pixels p = ReadPixels(s);
            EXPECT_EQ(c.inside[state], p.at(4 + 1, 2 + 1));
            EXPECT_EQ(c.frame[state], p.at(4 + 2, 2 + 2));
            EXPECT_EQ(c.inside[state], p.at(4 + 15, 2 + 11));
            EXPECT_EQ(kBack, p.at(3, 2));
            EXPECT_EQ(kBack, p.at(20, 13));
        }
    }
}

TEST_F(MenuBackgroundPixels, LaterBackgroundsAndSetters)
{
    IDirectFBSurface* s = MakeSurface(30, 20, DSPF_ARGB, "target");
    FillPixels(s, kBack);
    auto menu = Menu(s);
    BasicBgImageParam framed = {{0, 0, 0, 0, BG_TYPE_COLOR_BORDER, Word(0xFF000011u),
                                 Word(0xFF000022u), Word(0xFFAA0000u), Word(0xFFBB0000u), 0, 0, 0}};
    menu->SetBackground(&framed);
    // Each chain takes the new colour; the frame keeps its border colour.
    EXPECT_EQ(HR_OK, menu->SetBackgroundColor(0, int(0xFF0000FFu)));
    menu->Draw(nullptr);
    Pixels p = ReadPixels(s);
    EXPECT_EQ(0xFF0000FFu, p.at(5, 3));
    EXPECT_EQ(0xFFAA0000u, p.at(6, 4));
    // A second background goes in front and is drawn last, over the first.
    BasicBgImageParam plain = {
        {0, 0, 0, 0, BG_TYPE_COLOR, Word(0xFF000033u), Word(0xFF000044u), 0, 0, 0, 0, 0}};
    menu->SetBackground(&plain);
    menu->Draw(nullptr);
    p = ReadPixels(s);
    EXPECT_TRUE(p.Solid(4, 2, 16, 12, 0xFF000033u));
    // The setter reaches the whole chain: both drawers now fill in it.
    menu->SetBackgroundColor(0, int(0xFF00FF00u));
    menu->Draw(nullptr);
    EXPECT_TRUE(ReadPixels(s).Solid(4, 2, 16, 12, 0xFF00FF00u));
}

} // namespace
