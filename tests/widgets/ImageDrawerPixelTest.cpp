// Image drawers (whole, partial, framed, pre-drawn into a surface) over
// images the resource manager loads from a directory of this test, checked
// by pixel. The references they hold are seen by removing a file: a held
// image stays cached, a released one is read again (and fails, saying so).
#include <gtest/gtest.h>

#include <memory>

#include "DfbFixture.h"
#include "ImageFiles.h"
#include "Platform_Lib/Graphics/ContainerMenu.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/TrivialDrawer.h"
#include "SetupClassFake.h"
#include "TestFiles.h"
#include "resource.h"

using dfbtest::DfbTest;
using dfbtest::FillPixels;
using dfbtest::Pixels;
using dfbtest::ReadPixels;

namespace
{

const uint32_t kBack = 0xFF102030;
const uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kKey = 0xFF38220C;
const uint32_t kGreen = 0xFF00FF00, kYellow = 0xFFFFFF00;

enum { IMG_COLUMNS, IMG_SCREEN, IMG_MISSING, IMG_SWAP, IMG_GREEN, IMG_COUNT };

// Screen image: every pixel its own colour.
uint32_t ScreenPixel(int x, int y)
{
    return 0xFF000080u | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8;
}

class ImageDrawers : public DfbTest
{
protected:
    void SetUp() override
    {
        DfbTest::SetUp();
        dir_ = testing_support::MakeTempDir("images");
        path_.assign(dir_.begin(), dir_.end());
        path_.push_back('\0');
        settings_.Install();
        // 6 x 4: red columns 0-2, blue 3-5, the layer's key colour at (0, 0).
        WriteImage("columns.png", 6, 4, [](int x, int y) {
            return x == 0 && y == 0 ? 0x38220CFFu : x < 3 ? 0xFF0000FFu : 0x0000FFFFu;
        });
        WriteImage("screen.png", 16, 12,
                   [](int x, int y) { return (ScreenPixel(x, y) << 8) | 0xFF; });
        WriteSwap(0x00FF00FF);
        WriteImage("green.png", 6, 4, [](int, int) { return 0x00FF00FFu; });
        testing_support::WriteFile(dir_ + "/ENGLISH.str", "OK\n");
        ResourceMgr::Init(path_.data(), 1, kNames, IMG_COUNT, nullptr);
        testing::internal::CaptureStdout();
        ASSERT_NE(nullptr, ResourceMgr::GetInstance());
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        delete ResourceMgr::p.m_p;
        ResourceMgr::p.m_p = nullptr;
        DfbTest::TearDown();
    }
    void WriteImage(const char* name, int w, int h, std::function<uint32_t(int, int)> rgba)
    {
        ASSERT_TRUE(imagefiles::WritePng(dir_ + "/" + name, imagefiles::RgbaPng(w, h, rgba)));
    }
    // The image whose file the tests replace: 2 x 2 of one colour.
    void WriteSwap(uint32_t rgba)
    {
        WriteImage("swap.png", 2, 2, [rgba](int, int) { return rgba; });
    }
    IDirectFBSurface* Target()
    {
        IDirectFBSurface* s = MakeSurface(32, 24, DSPF_ARGB, "target");
        FillPixels(s, kBack);
        return s;
    }
    // Draws quietly (the drawing layer reports refused calls on stdout).
    static void Draw(DGAbstractDrawer* d, IDirectFBSurface* s)
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_OK, d->Draw(s));
        testing::internal::GetCapturedStdout();
    }

    static const char* kNames[IMG_COUNT];
    std::string dir_;
    std::vector<char> path_;
    SetupClassFake settings_;
};

const char* ImageDrawers::kNames[IMG_COUNT] = {"columns.png", "screen.png", "missing.png",
                                               "swap.png", "green.png"};

TEST_F(ImageDrawers, WholeImageIntoTheRectangle)
{
    const struct {
        const char* name;
        int w, h; // the component's size; the image is 6 x 4
        std::function<DGAbstractDrawer*(DGVisualComponent*)> make;
        uint32_t corner; // at (0, 0) of the component
        bool drawn;
    } cases[] = {
        {"no key", 6, 4,
         [](DGVisualComponent* o) {
             return new DGBmpBackgroundDrawer(o, IMG_COLUMNS, COLORKEY_NONE, 0);
         },
         kKey, true},
        {"universal", 6, 4,
         [](DGVisualComponent* o) {
             static BasicBgImageParam param = {
                 {0, 0, 0, 0, BG_TYPE_IMAGE, -1, IMG_COLUMNS, 0, 0, 0, 0, 0}};
             return new DGUniversalBmpBackgroundDrawer(o, 1, &param);
         },
         kKey, true},
        {"no image", 6, 4,
         [](DGVisualComponent* o) { return new DGBmpBackgroundDrawer(o, -1, COLORKEY_NONE, 0); },
         kBack, false},
        {"universal: negative id", 6, 4,
         [](DGVisualComponent* o) {
             static BasicBgImageParam param = {
                 {0, 0, 0, 0, BG_TYPE_IMAGE, -2, IMG_COLUMNS, 0, 0, 0, 0, 0}};
             return new DGUniversalBmpBackgroundDrawer(o, 0, &param);
         },
         kBack, false},
        {"image that did not load", 6, 4,
         [](DGVisualComponent* o) {
             return new DGBmpBackgroundDrawer(o, IMG_MISSING, COLORKEY_NONE, 0);
         },
         kBack, false},
        {"id outside the table", 6, 4,
         [](DGVisualComponent* o) {
             return new DGBmpBackgroundDrawer(o, IMG_COUNT, COLORKEY_NONE, 0);
         },
         kBack, false},
    };
    IDirectFBSurface* s = Target();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        FillPixels(s, kBack);
        DGVisualComponent owner;
        owner.SetDimension(5, 6, c.w, c.h);
        testing::internal::CaptureStdout(); // a missing file is reported
        std::unique_ptr<DGAbstractDrawer> d(c.make(&owner));
        testing::internal::GetCapturedStdout();
        Draw(d.get(), s);
        Pixels p = ReadPixels(s);
        EXPECT_EQ(c.corner, p.at(5, 6));
        if (c.drawn) {
            EXPECT_EQ(kRed, p.at(5 + 1, 6));
            EXPECT_EQ(kRed, p.at(5, 6 + c.h - 1));
            EXPECT_EQ(kBlue, p.at(5 + c.w - 1, 6));
            EXPECT_EQ(kBlue, p.at(5 + c.w - 1, 6 + c.h - 1));
            EXPECT_EQ(c.w * c.h / 2, p.Count(5 + c.w / 2, 6, c.w / 2, c.h, kBlue));
        }
        const int inside = c.drawn ? 0 : c.w * c.h;
        EXPECT_EQ(32 * 24 - c.w * c.h + inside, p.Count(0, 0, 32, 24, kBack));
    }
}

TEST_F(ImageDrawers, PartialTakesTheComponentsOwnRectangle)
{
    IDirectFBSurface* s = Target();
    // A component the size of the screen image at its origin: the image
    // itself, pixel for pixel.
    DGVisualComponent whole;
    whole.SetDimension(0, 0, 16, 12);
    DGPartialBmpBackgroundDrawer d(&whole, IMG_SCREEN, COLORKEY_NONE, 0);
    Draw(&d, s);
    Pixels p = ReadPixels(s);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(x < 16 && y < 12 ? ScreenPixel(x, y) : kBack, p.at(x, y)) << x << "," << y;
    // A component beyond the image: the source rectangle (its own) lies
    // outside the image and the drawing layer refuses it; the whole-image
    // drawer at the same place has a source.
    DGVisualComponent beyond;
    beyond.SetDimension(20, 14, 4, 4);
    DGPartialBmpBackgroundDrawer partial(&beyond, IMG_SCREEN, COLORKEY_NONE, 0);
    DGBmpBackgroundDrawer plain(&beyond, IMG_SCREEN, COLORKEY_NONE, 0);
    testing::internal::CaptureStdout();
    partial.Draw(s);
    const std::string partialSaid = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    plain.Draw(s);
    const std::string plainSaid = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, partialSaid.find("Invalid source rectangle!"));
    EXPECT_EQ(std::string::npos, plainSaid.find("Invalid source rectangle!"));
}

TEST_F(ImageDrawers, ClippedAtTheSurfaceEdge)
{
    // The screen image over a component that runs past the bottom right
    // corner of the target: the part inside is drawn from the image's top
    // left, nothing beyond.
    IDirectFBSurface* s = Target();
    DGVisualComponent owner;
    owner.SetDimension(26, 19, 16, 12);
    DGBmpBackgroundDrawer d(&owner, IMG_SCREEN, COLORKEY_NONE, 0);
    Draw(&d, s);
    Pixels p = ReadPixels(s);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 26 && y >= 19;
            ASSERT_EQ(inside ? ScreenPixel(x - 26, y - 19) : kBack, p.at(x, y)) << x << "," << y;
        }
}

TEST_F(ImageDrawers, ImageWithFrame)
{
    IDirectFBSurface* s = Target();
    DGVisualComponent owner;
    owner.SetDimension(1, 1, 16, 12);
    DGBmpBackgroundWithBorderDrawer d(&owner, IMG_SCREEN, COLORKEY_NONE, 0, int(kGreen));
    Draw(&d, s);
    Pixels p = ReadPixels(s);
    EXPECT_EQ(ScreenPixel(0, 0), p.at(1, 1));
    EXPECT_EQ(ScreenPixel(15, 11), p.at(16, 12));
    EXPECT_EQ(ScreenPixel(1, 1), p.at(2, 2));
    EXPECT_EQ(kGreen, p.at(3, 3)); // the frame inset by two, over the image
    EXPECT_EQ(kGreen, p.at(14, 10));
    EXPECT_EQ(kGreen, p.at(4, 6));
    EXPECT_EQ(ScreenPixel(4, 4), p.at(5, 5)); // the image inside the frame
    EXPECT_EQ(ScreenPixel(11, 7), p.at(12, 8));
    EXPECT_EQ(32 * 24 - 16 * 12, p.Count(0, 0, 32, 24, kBack));
}

TEST_F(ImageDrawers, ReferencesHeldAndReleased)
{
    DGVisualComponent owner;
    owner.SetDimension(0, 0, 2, 2);
    const std::string reload = "Loading Png File [3] Failed.";
    // Runs step with stdout captured; true when the manager read the
    // (removed) file again, that is when nobody held the image.
    auto readAgain = [&](const std::function<void()>& step) {
        testing::internal::CaptureStdout();
        step();
        return testing::internal::GetCapturedStdout().find(reload) != std::string::npos;
    };
    std::unique_ptr<DGAbstractDrawer> held, second;
    std::unique_ptr<DGPartialBmpBackgroundDrawer> partial;
    std::unique_ptr<DGUniversalBmpBackgroundDrawer> universal;
    BasicBgImageParam param = {{0, 0, 0, 0, BG_TYPE_IMAGE, IMG_SWAP, 0, 0, 0, 0, 0, 0}};

    held.reset(new DGBmpBackgroundDrawer(&owner, IMG_SWAP, COLORKEY_NONE, 0));
    ASSERT_EQ(0, remove((dir_ + "/swap.png").c_str()));
    // Held: the same id again, and a second drawer, find it cached.
    EXPECT_FALSE(readAgain([&] { held->SetMainImage(IMG_SWAP); }));
    EXPECT_FALSE(readAgain(
        [&] { second.reset(new DGBmpBackgroundDrawer(&owner, IMG_SWAP, COLORKEY_NONE, 0)); }));
    // One reference given back (SetMainImage(-1)), one still held.
    EXPECT_FALSE(readAgain([&] { held->SetMainImage(-1); }));
    EXPECT_FALSE(readAgain([&] { held->SetMainImage(IMG_SWAP); }));
    // Both given back (the destructor, another image): read again.
    held.reset();
    static_cast<DGBmpBackgroundDrawer*>(second.get())->SetMainImage(IMG_COLUMNS);
    EXPECT_TRUE(readAgain([&] {
        partial.reset(new DGPartialBmpBackgroundDrawer(&owner, IMG_SWAP, COLORKEY_NONE, 0));
    }));
    partial.reset();
    // (A load that failed is tried again whoever holds it, so the next
    // checks start from a loaded image.)
    const std::string swapPath = dir_ + "/swap.png";
    WriteSwap(0x00FF00FF);
    partial.reset(new DGPartialBmpBackgroundDrawer(&owner, IMG_SWAP, COLORKEY_NONE, 0));
    ASSERT_EQ(0, remove(swapPath.c_str()));
    // The partial drawer gives its image back and loads it again even for
    // its own id: the count goes to zero and back to one.
    EXPECT_TRUE(readAgain([&] { partial->SetMainImage(IMG_SWAP); }));
    partial.reset();
    // The universal drawer, like the plain one, keeps its own id.
    WriteSwap(0x00FF00FF);
    universal.reset(new DGUniversalBmpBackgroundDrawer(&owner, 0, &param));
    ASSERT_EQ(0, remove(swapPath.c_str()));
    EXPECT_FALSE(readAgain([&] { universal->SetMainImage(IMG_SWAP); }));
    EXPECT_FALSE(readAgain([&] { universal->SetMainImage(-5); }));
    EXPECT_TRUE(readAgain([&] { universal->SetMainImage(IMG_SWAP); }));
}

TEST_F(ImageDrawers, ImageIdsAlongAChain)
{
    IDirectFBSurface* s = Target();
    DGVisualComponent owner;
    owner.SetDimension(0, 0, 2, 2);
    // Head: a plain image drawer; behind it a partial one and a colour fill
    // that passes the id on.
    auto* head = new DGBmpBackgroundDrawer(&owner, -1, COLORKEY_NONE, 0);
    auto* fill = new DGTrivialBackgroundDrawer(&owner, int(kBlue));
    auto* partial = new DGPartialBmpBackgroundDrawer(&owner, -1, COLORKEY_NONE, 0);
    head->m_pNext = fill;
    fill->m_pNext = partial;
    std::unique_ptr<DGAbstractDrawer> chain(head);
    FillPixels(s, kBack);
    Draw(chain.get(), s);
    EXPECT_EQ(kBlue, ReadPixels(s).at(1, 1));
    head->SetMainImage(IMG_SWAP);
    // The partial drawer behind the fill got the id too: remove the fill's
    // colour from the picture by drawing the partial drawer alone.
    FillPixels(s, kBack);
    Draw(partial, s);
    EXPECT_EQ(kGreen, ReadPixels(s).at(1, 1));
    FillPixels(s, kBack);
    Draw(chain.get(), s);
    EXPECT_EQ(kGreen, ReadPixels(s).at(1, 1));
}

TEST_F(ImageDrawers, PreDrawnIntoASurface)
{
    IDirectFBSurface* s = Target();
    IDirectFBSurface* off = MakeSurface(24, 24, DSPF_ARGB, "off-screen");
    FillPixels(off, 0xFF777777);
    void* offHandle = off;
    DGVisualComponent owner;
    owner.SetDimension(2, 3, 6, 4);
    DGSurfaceBmpBackgroundDrawer d(&owner, IMG_COLUMNS, COLORKEY_SRC, 0x0038220C, &offHandle, 10,
                                   12, 6, 4);
    // Pre-drawn at construction, without a key.
    Pixels o = ReadPixels(off);
    EXPECT_EQ(kKey, o.at(10, 12));
    EXPECT_EQ(kRed, o.at(11, 12));
    EXPECT_EQ(kBlue, o.at(15, 15));
    EXPECT_EQ(0xFF777777u, o.at(16, 12));
    // Drawn: the background surface's copy first, then the pre-drawn image
    // with the layer's key.
    IDirectFBSurface* background = MakeSurface(32, 24, DSPF_ARGB, "background");
    FillPixels(background, 0xFF445566);
    CBackgroundSurface::theSurface.surface = background;
    Draw(&d, s);
    CBackgroundSurface::theSurface.surface = nullptr;
    Pixels p = ReadPixels(s);
    EXPECT_EQ(0xFF445566u, p.at(2, 3)); // the key pixel shows the background
    EXPECT_EQ(kRed, p.at(3, 3));
    EXPECT_EQ(kBlue, p.at(7, 6));
    EXPECT_EQ(32 * 24 - 24, p.Count(0, 0, 32, 24, kBack));
    // A new image is pre-drawn in place.
    d.SetMainImage(IMG_GREEN);
    EXPECT_TRUE(ReadPixels(off).Solid(10, 12, 6, 4, kGreen));
    Draw(&d, s);
    EXPECT_TRUE(ReadPixels(s).Solid(2, 3, 6, 4, kGreen));
    // Without an image: nothing.
    d.SetMainImage(-1);
    FillPixels(s, kBack);
    Draw(&d, s);
    EXPECT_EQ(32 * 24, ReadPixels(s).Count(0, 0, 32, 24, kBack));
}

TEST_F(ImageDrawers, MenuImageBackgroundsByState)
{
    const struct {
        const char* name;
        int x, y, w, h; // the menu; images are drawn at their own size
        BasicBgImageParam param;
        uint32_t at11[2]; // per state, at (1, 1) of the menu
        uint32_t at22[2]; // per state, at (2, 2)
    } cases[] = {
        {"image",
         4,
         2,
         6,
         4,
         {{0, 0, 0, 0, BG_TYPE_IMAGE, IMG_COLUMNS, IMG_GREEN, 0, 0, 0, 0, 0}},
         {kRed, kGreen},
         {kRed, kGreen}},
        {"image with border",
         4,
         2,
         6,
         4,
         {{0, 0, 0, 0, BG_TYPE_IMAGE_BORDER, IMG_COLUMNS, IMG_GREEN, COLORKEY_NONE, COLORKEY_NONE,
           0, DG_PARAM_WORD(0xFFAA0000u), DG_PARAM_WORD(0xFFBB0000u)}},
         {kRed, kGreen},
         {0xFFAA0000u, 0xFFBB0000u}},
        {"part of an image",
         0,
         0,
         16,
         12,
         {{0, 0, 0, 0, BG_TYPE_PARTIAL_IMAGE, IMG_SCREEN, -1, COLORKEY_NONE, COLORKEY_NONE, 0, 0,
           0}},
         {ScreenPixel(1, 1), kBack},
         {ScreenPixel(2, 2), kBack}},
    };
    IDirectFBSurface* s = Target();
    for (auto& c : cases) {
        for (int state = 0; state < 2; ++state) {
            SCOPED_TRACE(testing::Message() << c.name << " state " << state);
            FillPixels(s, kBack);
            DGContainerMenu menu(s, c.x, c.y, c.w, c.h, 0, 0, nullptr, nullptr, nullptr);
            BasicBgImageParam param = c.param;
            menu.SetBackground(&param);
            menu.SetFocus(state == 1);
            testing::internal::CaptureStdout();
            EXPECT_EQ(HR_OK, menu.Draw(nullptr));
            testing::internal::GetCapturedStdout();
            Pixels p = ReadPixels(s);
            EXPECT_EQ(c.at11[state], p.at(c.x + 1, c.y + 1));
            EXPECT_EQ(c.at22[state], p.at(c.x + 2, c.y + 2));
            EXPECT_EQ(kBack, p.at(c.x + c.w, c.y));
            EXPECT_EQ(kBack, p.at(c.x, c.y + c.h));
        }
    }
}

} // namespace
