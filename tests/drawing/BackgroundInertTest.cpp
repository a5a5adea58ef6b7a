// The cached background surface and the entry points that answer with a
// fixed result.
#include <gtest/gtest.h>
#include <string.h>

#include "DfbFixture.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"

using dfbtest::DfbHook;
using dfbtest::DfbTest;
using dfbtest::FillPixels;
using dfbtest::ReadPixels;

namespace
{

class BackgroundSurfaceTest : public DfbTest
{
protected:
    void SetUp() override
    {
        DfbTest::SetUp();
        creations = 0;
        failCreate = false;
        m_hook.reset(new DfbHook<&IDirectFB::CreateSurface>(
            dfb, [this](auto original, IDirectFB* self, const DFBSurfaceDescription* d,
                        IDirectFBSurface** out) {
                ++creations;
                return failCreate ? DFB_NOVIDEOMEMORY : original(self, d, out);
            }));
    }
    void TearDown() override
    {
        bg.removeSurface();
        free(bg.name);
        bg.name = nullptr;
        m_hook.reset();
        DfbTest::TearDown();
    }
    IDirectFBSurface* Surface() { return static_cast<IDirectFBSurface*>(bg.surface); }

    CBackgroundSurface& bg = CBackgroundSurface::theSurface;
    int creations = 0;
    bool failCreate = false;

private:
    std::unique_ptr<DfbHook<&IDirectFB::CreateSurface>> m_hook;
};

TEST_F(BackgroundSurfaceTest, StartsEmpty)
{
    EXPECT_EQ(nullptr, bg.surface);
    EXPECT_EQ(0, bg.removeSurface());
}

TEST_F(BackgroundSurfaceTest, SameValuesCreateOnce)
{
    char name[] = "menu_bg.png";
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, bg.setSurface(64, 32, 32, name, false));
    EXPECT_EQ(1, bg.setSurface(64, 32, 32, name, true));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(1, creations);
    int w = 0, h = 0, d = 0;
    char* n = bg.getInfo(w, h, d);
    EXPECT_STREQ("menu_bg.png", n);
    EXPECT_NE(name, n); // a copy
    EXPECT_EQ(64, w);
    EXPECT_EQ(32, h);
    EXPECT_EQ(32, d);
}

TEST_F(BackgroundSurfaceTest, OtherNameRecreatesAndClears)
{
    char a[] = "a", b[] = "b";
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, bg.setSurface(16, 8, 32, a, false));
    EXPECT_TRUE(ReadPixels(Surface()).Solid(0, 0, 16, 8, 0)); // transparent black
    FillPixels(Surface(), 0xFF123456);
    ASSERT_EQ(0, bg.setSurface(16, 8, 32, b, false));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(2, creations);
    EXPECT_TRUE(ReadPixels(Surface()).Solid(0, 0, 16, 8, 0));
    EXPECT_STREQ("b", bg.name);
}

TEST_F(BackgroundSurfaceTest, DepthPicksFormat)
{
    const struct {
        int depth;
        DFBSurfacePixelFormat format;
    } cases[] = {{8, DSPF_RGB332}, {16, DSPF_RGB16}, {24, DSPF_ARGB}, {32, DSPF_ARGB}};
    char name[] = "bg";
    for (auto& c : cases) {
        testing::internal::CaptureStdout();
        bg.setSurface(8, 8, c.depth, name, false);
        testing::internal::GetCapturedStdout();
        ASSERT_NE(nullptr, Surface());
        DFBSurfacePixelFormat f;
        Surface()->GetPixelFormat(Surface(), &f);
        EXPECT_EQ(c.format, f) << c.depth;
    }
}

TEST_F(BackgroundSurfaceTest, RemoveKeepsValuesAndNextSetCreatesAgain)
{
    char name[] = "bg";
    testing::internal::CaptureStdout();
    bg.setSurface(8, 8, 32, name, false);
    EXPECT_EQ(HR_OK, bg.removeSurface());
    EXPECT_EQ(nullptr, bg.surface);
    EXPECT_EQ(0, bg.removeSurface()); // released once only
    int w, h, d;
    EXPECT_STREQ("bg", bg.getInfo(w, h, d));
    EXPECT_EQ(0, bg.setSurface(8, 8, 32, name, false));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(2, creations);
    EXPECT_NE(nullptr, bg.surface);
}

TEST_F(BackgroundSurfaceTest, ScaledSurfaceKeepsAskedSize)
{
    Scale::SetCoeff(2, 3, 2, 3);
    char name[] = "bg";
    testing::internal::CaptureStdout();
    bg.setSurface(20, 10, 32, name, false);
    testing::internal::GetCapturedStdout();
    int w, h;
    Surface()->GetSize(Surface(), &w, &h);
    EXPECT_EQ(30, w);
    EXPECT_EQ(15, h);
    EXPECT_EQ(20, bg.width);
    EXPECT_EQ(10, bg.height);
    EXPECT_TRUE(ReadPixels(Surface()).Solid(0, 0, 30, 15, 0));
}

TEST_F(BackgroundSurfaceTest, FailedCreationClearsName)
{
    char name[] = "bg";
    testing::internal::CaptureStdout();
    bg.setSurface(8, 8, 32, name, false);
    failCreate = true;
    EXPECT_EQ(0, bg.setSurface(9, 9, 32, name, false));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, bg.surface);
    EXPECT_EQ(nullptr, bg.name);
}

TEST_F(BackgroundSurfaceTest, NameFromGetInfoServesTheNextSetSurface)
{
    // The host may hand back the name getInfo gave it, with other values.
    char name[] = "background_picture.png";
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, bg.setSurface(16, 8, 32, name, false));
    int w, h, d;
    char* own = bg.getInfo(w, h, d);
    EXPECT_EQ(0, bg.setSurface(32, 8, 32, own, false));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(2, creations);
    EXPECT_STREQ("background_picture.png", bg.name);
    EXPECT_EQ(32, bg.width);
}

TEST(InertEntryPointTest, FixedResults)
{
    const HRESULT ok[] = {
        SetDcuMem(0, 0, 0),
        DGDFB_WaitComplete(nullptr),
        DGDFB_Lock(nullptr, 0, 0, 0, 0, 0),
        DGDFB_Unlock(nullptr),
        DG_DirectFB_SetMainLayerColorkey(nullptr),
        DG_DirectFB_SetMainLayerCursor(nullptr),
        DG_DirectFB_HideMainWindow(),
        DG_DirectFB_ShowMainWindow(),
        DG_DirectFB_CloseMainWindowSurface(nullptr),
        DG_DirectFB_DumpMainWindowSurface(nullptr, nullptr),
        DG_DirectFB_ShowWindow(nullptr, 0),
        DG_DirectFB_MoveWindowTo(nullptr, 0, 0),
        DG_DirectFB_CloseWindowSurface(nullptr),
        DG_GetSurfaceRowDataSize(nullptr, nullptr),
        DG_ConfigSurface(nullptr, nullptr),
        DG_AlphaBltEx(nullptr, 0, 0, 0, 0, nullptr),
        DG_MakeAnimationArray(nullptr),
        DG_AlphaStretch(nullptr, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, ALPHAMODE_0,
                        0, 0, nullptr),
        DG_MovingBlt(nullptr),
        DG_SetAsDefaultGraphicRegion(nullptr),
        DG_MemZoneLock(0),
        DG_DrawIntersectRectangle(nullptr, nullptr),
        DG_SetColorKey(nullptr, 0),
        DG_GetColorKey(nullptr, nullptr),
        DG_ReleaseQueue(0),
        DG_WaitVSync(),
        DG_GetBmpPalette(nullptr, nullptr),
        DG_GetMvtHeader(nullptr, nullptr),
        DG_DrawBitmapWithEffect(nullptr, nullptr, 0),
    };
    for (size_t i = 0; i < sizeof ok / sizeof ok[0]; ++i)
        EXPECT_EQ(HR_OK, ok[i]) << i;

    const void* nulls[] = {
        DG_DirectFB_CreateWindowSurfaceEx(nullptr, nullptr, VOUT_WINDOW_STACKING_LOWER, nullptr),
        DG_DirectFB_CreateMainWindowSurface(nullptr, nullptr),
        DG_DirectFB_CreateWindowSurface(nullptr, nullptr, nullptr, VOUT_GRAPHIC_OSD,
                                        VOUT_WINDOW_STACKING_UPPER),
        DG_CreateSurfaceEx(nullptr, false),
        DG_CreateSurfaceEx1(nullptr),
        DG_CreateSurfaceEx2(nullptr),
        DG_CreateSurfaceForDFB(nullptr),
        DG_GetSurfaceRowDataPointer(nullptr, 0),
        DG_GetGraphicDisplayHandle(),
        DG_GetDisplayHandle(0),
        DG_GetPaletteHandle(nullptr),
        DG_GetGraphicDisplaySurface(0),
    };
    for (size_t i = 0; i < sizeof nulls / sizeof nulls[0]; ++i)
        EXPECT_EQ(nullptr, nulls[i]) << i;

    const int zeros[] = {
        DG_DirectFB_setLayerAlphaMode(0),
        DG_GetSerialNumber(nullptr),
        DG_RequestQueue(),
        DG_FreePaletteHandle(nullptr),
        DG_BindPalette(nullptr, nullptr),
        DG_SetCLUT(nullptr, 0, nullptr),
        DG_GetDisplaySurfaceInfo(nullptr),
        DG_WaitCmdDone(0),
        DG_CopyBlt(nullptr, nullptr),
        DG_SwapCopyBlt(nullptr, nullptr),
        DG_Mirror(nullptr),
        DG_GetDfbFusionObjMagic(nullptr),
    };
    for (size_t i = 0; i < sizeof zeros / sizeof zeros[0]; ++i)
        EXPECT_EQ(0, zeros[i]) << i;
    EXPECT_FALSE(DG_DirectFB_switchCursor(1));
    EXPECT_FALSE(DG_IsGraphicPlaneInUse(0));

    // Entry points with nothing to answer: they return and touch nothing.
    while (sem_trywait(&g_graphic_dcu_sem) == 0) {
    }
    DG_SetDirectFBZoneCount(4);
    DG_VoReadyNotify();
    DG_Warm_Init();
    DG_Warm_Uninit();
    DG_Init();
    DG_UnInit();
    DG_GetAlphaRGB(0, 0, 0, 0, 0);
    DG_MemZoneUnlock(0);
    DG_DrawEllipse(nullptr, 0, 0, 0, 0, 0);
    DrawHollowRectangle(nullptr, 0, 0, 0, 0, 0);
    DG_FreeDrawBitmapBuffer(nullptr);
    unsigned idx = 9;
    EXPECT_EQ(HR_FAIL, AddrMapIdx_alloc(&idx)); // DG_Init does not raise the zone semaphore
}

TEST(InertEntryPointTest, DataObjectsExist)
{
    EXPECT_EQ(12u, sizeof main_window_info);
    EXPECT_EQ(32u, sizeof g_sb2_mutex);
    EXPECT_EQ(32u, sizeof g_dfb_show_osd_mutex);
    EXPECT_EQ(32u, sizeof g_surface_pool_mutex);
    EXPECT_EQ(0, show_status_window + show_status_window_surface + g_serial_number);
}

} // namespace

// DG_PixelConvert is no inert entry point: the library carries the one
// conversion both drawing layers share (its table is tested with flashpane's).
TEST(InertEntryPointTest, PixelConvertIsTheSharedConversion)
{
    EXPECT_EQ(0x07E0, DG_PixelConvert(PIXELFORMAT_ARGB8888, static_cast<int>(0xFF00FF00u),
                                      PIXELFORMAT_RGB565));
    EXPECT_EQ(static_cast<int>(0xFFF80000u),
              DG_PixelConvert(PIXELFORMAT_RGB565, 0xF800, PIXELFORMAT_ARGB8888));
}
