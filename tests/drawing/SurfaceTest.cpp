// Surfaces, descriptors, locking, pixel formats, suspend/resume, the layer
// background and the address-map zones, on DirectFB's dummy system.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/wait.h>

#include "DfbFixture.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"

using dfbtest::DfbHook;
using dfbtest::DfbTest;
using dfbtest::Pixels;
using dfbtest::ReadPixels;

namespace
{

bool FailedExit(int status)
{
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(PixelFormatTest, MapsBothWays)
{
    const struct {
        int dg;
        DFBSurfacePixelFormat dfb;
    } toDfb[] = {{0, DSPF_RGB332}, {1, DSPF_RGB16}, {2, DSPF_ARGB}, {3, DSPF_ARGB},
                 {7, DSPF_ARGB},   {12, DSPF_ARGB}, {-1, DSPF_ARGB}};
    for (auto& c : toDfb)
        EXPECT_EQ(c.dfb, getDirectFBSurFormat((_PIXELFORMAT)c.dg)) << c.dg;
    EXPECT_EQ(0x00100407u, (unsigned)DSPF_RGB332);
    EXPECT_EQ(0x00200801u, (unsigned)DSPF_RGB16);
    EXPECT_EQ(0x00418C04u, (unsigned)DSPF_ARGB);

    const struct {
        DFBSurfacePixelFormat dfb;
        int dg;
    } fromDfb[] = {{DSPF_RGB332, 0},   {DSPF_RGB16, 1}, {DSPF_ARGB, 2},   {DSPF_RGB32, 2},
                   {DSPF_ARGB1555, 2}, {DSPF_A8, 2},    {DSPF_UNKNOWN, 2}};
    for (auto& c : fromDfb)
        EXPECT_EQ(c.dg, (int)getDGSurFormat(c.dfb)) << std::hex << c.dfb;
}

TEST(PixelFormatTest, EndianSwap)
{
    const struct {
        int format;
        uint32_t in, out;
    } cases[] = {
        {1, 0xAABBCCDD, 0xDDCC},     {7, 0xAABBCCDD, 0xDDCC},      {8, 0x1234, 0x3412},
        {9, 0xFFFF00FF, 0xFF00},     {11, 0xAABBCCDD, 0xDDCC},     {12, 0x00FF, 0xFF00},
        {2, 0xAABBCCDD, 0xDDCCBBAA}, {10, 0x11223344, 0x44332211}, {3, 0xAABBCCDD, 0xAABBCCDD},
        {0, 0xAABBCCDD, 0xAABBCCDD}, {42, 0x01020304, 0x01020304},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.out, (uint32_t)DGDFB_PixelEndianSwap((_PIXELFORMAT)c.format, (int)c.in))
            << c.format;
        EXPECT_EQ(c.out, (uint32_t)DG_PixelEndianSwap((_PIXELFORMAT)c.format, (int)c.in));
    }
}

TEST(PixelFormatTest, ColorComponents)
{
    const struct {
        int format;
        uint32_t c;
        unsigned a, r, g, b;
    } cases[] = {
        {2, 0x80FF4020, 0x80, 0xFF, 0x40, 0x20},
        {2, 0x00000000, 0, 0, 0, 0},
        {1, 0xF800, 255, 0xF8, 0x00, 0x00},
        {1, 0x07E0, 255, 0x00, 0xFC, 0x00},
        {1, 0x001F, 255, 0x00, 0x00, 0xF8},
        {7, 0x8000, 1, 0, 0, 0}, // alpha is the raw 1-bit field
        {7, 0x7C00, 0, 0xF8, 0, 0},
        {7, 0x03E0, 0, 0, 0xF8, 0},
        {8, 0xF000, 0xF, 0, 0, 0}, // raw 4-bit alpha
        {8, 0x0F00, 0, 0xF0, 0, 0},
        {8, 0x00F0, 0, 0, 0xF0, 0},
        {8, 0x000F, 0, 0, 0, 0xF0},
    };
    for (auto& c : cases) {
        unsigned char a = 1, r = 1, g = 1, b = 1;
        getColorComponents((_PIXELFORMAT)c.format, (int)c.c, &a, &r, &g, &b);
        EXPECT_EQ(c.a, a) << c.format << " " << std::hex << c.c;
        EXPECT_EQ(c.r, r) << c.format << " " << std::hex << c.c;
        EXPECT_EQ(c.g, g) << c.format << " " << std::hex << c.c;
        EXPECT_EQ(c.b, b) << c.format << " " << std::hex << c.c;
    }
    unsigned char g = 0;
    getColorComponents(PIXELFORMAT_ARGB8888, (int)0x80FF4020, nullptr, nullptr, &g, nullptr);
    EXPECT_EQ(0x40, g);
}

TEST(PixelFormatTest, UnsupportedFormatReportsAssertion)
{
    const struct {
        int format;
        const char* line;
    } cases[] = {{3, "446"}, {0, "474"}, {9, "474"}};
    for (auto& c : cases) {
        unsigned char a = 9, r = 9, g = 9, b = 9;
        testing::internal::CaptureStdout();
        getColorComponents((_PIXELFORMAT)c.format, 0x12345678, &a, &r, &g, &b);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::string("getColorComponents(DirectGraphicsOnBoard3, ") + c.line +
                      " ): ASSERT(0) failed\n",
                  out);
        EXPECT_EQ(0, a + r + g + b);
    }
}

class SurfaceTest : public DfbTest
{
};

TEST_F(SurfaceTest, CreateWritesScaledSizeBackAndPicksFormat)
{
    const struct {
        int srcX, dstX, srcY, dstY;
        int w, h, format;
        int outW, outH;
        DFBSurfacePixelFormat dfbFormat;
    } cases[] = {
        {1, 1, 1, 1, 40, 30, 2, 40, 30, DSPF_ARGB},
        {1280, 1920, 720, 1080, 40, 30, 2, 60, 45, DSPF_ARGB},
        {2, 1, 2, 1, 41, 31, 1, 20, 15, DSPF_RGB16},
        {1, 1, 1, 1, 8, 8, 0, 8, 8, DSPF_RGB332},
        {1, 1, 1, 1, 8, 8, 3, 8, 8, DSPF_ARGB},
        {1, 1, 1, 1, 8, 8, 7, 8, 8, DSPF_ARGB},
    };
    for (auto& c : cases) {
        Scale::SetCoeff(c.srcX, c.dstX, c.srcY, c.dstY);
        SURFACEDESC desc;
        memset(&desc, 0, sizeof desc);
        desc.width = c.w;
        desc.height = c.h;
        desc.format = (_PIXELFORMAT)c.format;
        IDirectFBSurface* s = static_cast<IDirectFBSurface*>(DG_CreateSurface(&desc));
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(c.outW, desc.width);
        EXPECT_EQ(c.outH, desc.height);
        int w, h;
        s->GetSize(s, &w, &h);
        EXPECT_EQ(c.outW, w);
        EXPECT_EQ(c.outH, h);
        DFBSurfacePixelFormat f;
        s->GetPixelFormat(s, &f);
        EXPECT_EQ(c.dfbFormat, f);
        EXPECT_EQ(HR_OK, DG_CloseSurface(s));
    }
    EXPECT_EQ(nullptr, DG_CreateSurface(nullptr));
}

TEST_F(SurfaceTest, CreateAsksDirectFBForVideoOnlySurface)
{
    DFBSurfaceDescription seen;
    memset(&seen, 0, sizeof seen);
    DfbHook<&IDirectFB::CreateSurface> hook(dfb, [&](auto original, IDirectFB* self,
                                                     const DFBSurfaceDescription* d,
                                                     IDirectFBSurface** out) {
        seen = *d;
        return original(self, d, out);
    });
    SURFACEDESC desc;
    memset(&desc, 0, sizeof desc);
    desc.width = 16;
    desc.height = 8;
    desc.format = PIXELFORMAT_ARGB8888;
    SURFACEHANDLE s = DG_CreateSurfaceEx3(&desc, false, false, false, false);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(15, (int)seen.flags);
    EXPECT_EQ(4, (int)seen.caps);
    EXPECT_EQ(16, seen.width);
    EXPECT_EQ(8, seen.height);
    EXPECT_EQ(DSPF_ARGB, seen.pixelformat);
    DG_CloseSurface(s);
}

TEST_F(SurfaceTest, CreateFailurePrintsAndGivesNull)
{
    DfbHook<&IDirectFB::CreateSurface> hook(dfb,
                                            [](auto, IDirectFB*, const DFBSurfaceDescription*,
                                               IDirectFBSurface**) { return DFB_NOVIDEOMEMORY; });
    SURFACEDESC desc;
    memset(&desc, 0, sizeof desc);
    desc.width = desc.height = 4;
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, DG_CreateSurface(&desc));
    EXPECT_EQ("DG_CreateSurfaceEx3: CreateSurface failed!\n",
              testing::internal::GetCapturedStdout());
}

TEST_F(SurfaceTest, NewSurfaceKeysOutMagenta)
{
    SURFACEDESC desc;
    memset(&desc, 0, sizeof desc);
    desc.width = 4;
    desc.height = 1;
    desc.format = PIXELFORMAT_ARGB8888;
    IDirectFBSurface* src = static_cast<IDirectFBSurface*>(DG_CreateSurface(&desc));
    ASSERT_NE(nullptr, src);
    dfbtest::FillPixels(src, 0, 0, 2, 1, 0xFFFF00FF); // magenta
    dfbtest::FillPixels(src, 2, 0, 2, 1, 0xFF112233);
    IDirectFBSurface* dst = MakeSurface(4, 1, DSPF_ARGB, "dst");
    dfbtest::FillPixels(dst, 0xFF00FF00);
    dst->SetBlittingFlags(dst, DSBLIT_SRC_COLORKEY);
    dst->Blit(dst, src, nullptr, 0, 0);
    Pixels p = ReadPixels(dst);
    EXPECT_EQ(0xFF00FF00u, p.at(0, 0));
    EXPECT_EQ(0xFF00FF00u, p.at(1, 0));
    EXPECT_EQ(0xFF112233u, p.at(2, 0));
    EXPECT_EQ(0xFF112233u, p.at(3, 0));
    DG_CloseSurface(src);
}

TEST_F(SurfaceTest, DfbCreateHandsTheRecordToDirectFB)
{
    DFBSurfaceDescription d;
    memset(&d, 0, sizeof d);
    d.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
    d.width = 12;
    d.height = 7;
    d.pixelformat = DSPF_RGB16;
    testing::internal::CaptureStdout();
    IDirectFBSurface* s =
        static_cast<IDirectFBSurface*>(DGDFB_CreateSurface(reinterpret_cast<_SURFACEDESC*>(&d)));
    EXPECT_EQ("DGDFB_SurfaceEX3+++++++++++\n", testing::internal::GetCapturedStdout());
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(DFB_OK, g_dfb_err);
    int w, h;
    s->GetSize(s, &w, &h);
    EXPECT_EQ(12, w);
    EXPECT_EQ(7, h);
    EXPECT_EQ(HR_OK, DGDFB_CloseSurface(s));

    IDirectFB* saved = dfb;
    dfb = nullptr;
    EXPECT_EQ(nullptr, DGDFB_CreateSurfaceEx3(nullptr, true, true, true, false));
    dfb = saved;
}

TEST_F(SurfaceTest, DfbCreateFailureIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A null record never reaches DirectFB: the failure form ends the process.
    EXPECT_EXIT(
        {
            dfb = dfbtest::Dfb();
            DGDFB_CreateSurfaceEx3(nullptr, true, true, true, false);
        },
        FailedExit, "DirectGraphicsOnBoard3 <889>:\n\t");
    DFBSurfaceDescription bad;
    memset(&bad, 0, sizeof bad);
    bad.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT);
    bad.width = -5;
    bad.height = 3;
    EXPECT_EXIT(
        {
            dfb = dfbtest::Dfb();
            DGDFB_CreateSurface(reinterpret_cast<_SURFACEDESC*>(&bad));
        },
        FailedExit, "DirectGraphicsOnBoard3 <889>:\n\t");
}

TEST_F(SurfaceTest, DescribeReportsLastLockWithOwnSizeAndFormat)
{
    IDirectFBSurface* a = MakeSurface(32, 16, DSPF_ARGB);
    IDirectFBSurface* b = MakeSurface(10, 6, DSPF_RGB16);
    ASSERT_EQ(HR_OK, DG_Lock(a, 0, 0, 0, 0, 0));
    void* addressA = g_ret_ptr;
    int pitchA = g_ret_pitch;
    ASSERT_NE(nullptr, addressA);
    EXPECT_GE(pitchA, 32 * 4);
    EXPECT_EQ(HR_OK, DG_Unlock(a));

    SURFACEDESC desc;
    memset(&desc, 0xA5, sizeof desc);
    ASSERT_EQ(HR_OK, DG_GetSurfaceDesc(b, &desc));
    EXPECT_EQ(addressA, desc.address);
    EXPECT_EQ(addressA, desc.address2);
    EXPECT_EQ(pitchA, desc.pitch);
    EXPECT_EQ(10, desc.width);
    EXPECT_EQ(6, desc.height);
    EXPECT_EQ(PIXELFORMAT_RGB565, desc.format);
    EXPECT_EQ(1, desc.layout);
    EXPECT_EQ(0, desc.byte_order);
    EXPECT_EQ(0, desc.clip.x);
    EXPECT_EQ(0, desc.clip.y);
    EXPECT_EQ(10, desc.clip.w);
    EXPECT_EQ(6, desc.clip.h);
    EXPECT_EQ(0, desc.offset_x + desc.offset_y + desc.clip_valid + desc.offset_valid);
    // Fields this layer does not own keep what the caller had.
    EXPECT_EQ(0xA5A5A5A5u, desc.size);
    EXPECT_EQ(0xA5A5A5A5u, desc.flags);
    EXPECT_EQ(0xA5A5A5A5u, desc.phys_address);
    EXPECT_EQ(0xA5A5A5A5u, desc.quarter_address[0]);
    EXPECT_EQ(0xA5, desc.pad[0]);

    EXPECT_EQ(HR_FAIL, DG_GetSurfaceDesc(nullptr, &desc));
}

TEST_F(SurfaceTest, LockedAddressIsTheSurfacePixels)
{
    IDirectFBSurface* s = MakeSurface(8, 4, DSPF_ARGB);
    dfbtest::FillPixels(s, 0);
    ASSERT_EQ(HR_OK, DG_Lock(s, 0, 0, 8, 4, 0));
    SURFACEDESC desc;
    ASSERT_EQ(HR_OK, DG_GetSurfaceDesc(s, &desc));
    uint32_t* row =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.address) + 2 * desc.pitch);
    row[5] = 0x12345678;
    DG_Unlock(s);
    EXPECT_EQ(0x12345678u, ReadPixels(s).at(5, 2));
}

TEST_F(SurfaceTest, FailedLockReportsNoAddress)
{
    IDirectFBSurface* good = MakeSurface(8, 4);
    IDirectFBSurface* bad = MakeSurface(8, 4);
    ASSERT_EQ(HR_OK, DG_Lock(good, 0, 0, 0, 0, 0));
    DG_Unlock(good);
    {
        DfbHook<&IDirectFBSurface::Lock> hook(bad, [](auto, IDirectFBSurface*, DFBSurfaceLockFlags,
                                                      void**, int*) { return DFB_LOCKED; });
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_FAIL, DG_Lock(bad, 0, 0, 0, 0, 0));
        EXPECT_EQ("Lock surface failed\n", testing::internal::GetCapturedStdout());
    }
    EXPECT_EQ(nullptr, g_ret_ptr);
    EXPECT_EQ(0, g_ret_pitch);
    SURFACEDESC desc;
    ASSERT_EQ(HR_OK, DG_GetSurfaceDesc(bad, &desc));
    EXPECT_EQ(nullptr, desc.address);

    EXPECT_EQ(HR_FAIL, DG_Lock(nullptr, 0, 0, 0, 0, 0));
    EXPECT_EQ(HR_FAIL, DG_Unlock(nullptr));
}

TEST_F(SurfaceTest, LockWaitsForTheHardware)
{
    IDirectFBSurface* s = MakeSurface(8, 4);
    int waits = 0;
    DfbHook<&IDirectFB::WaitIdle> hook(dfb, [&](auto original, IDirectFB* self) {
        ++waits;
        return original(self);
    });
    ASSERT_EQ(HR_OK, DG_Lock(s, 0, 0, 0, 0, 0));
    DG_Unlock(s);
    EXPECT_EQ(1, waits);
}

TEST_F(SurfaceTest, UnlockFailureIsPrintedNotReported)
{
    IDirectFBSurface* s = MakeSurface(8, 4);
    DfbHook<&IDirectFBSurface::Unlock> hook(s, [](auto, IDirectFBSurface*) { return DFB_FAILURE; });
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_OK, DG_Unlock(s));
    EXPECT_EQ("Unlock surface failed\n", testing::internal::GetCapturedStdout());
}

TEST_F(SurfaceTest, Close)
{
    EXPECT_EQ(HR_OK, DG_CloseSurface(nullptr));
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DGDFB_CloseSurface(nullptr));
    EXPECT_EQ("DGDFB_CloseSurface: Invalid handle!\n", testing::internal::GetCapturedStdout());

    IDirectFBSurface* s = MakeSurface(4, 4);
    s->AddRef(s); // the fixture releases it once more
    {
        DfbHook<&IDirectFBSurface::Release> hook(
            s, [](auto, IDirectFBSurface*) -> DirectResult { return DR_FAILURE; });
        testing::internal::CaptureStdout();
        EXPECT_EQ(0, DG_CloseSurface(s));
        EXPECT_EQ("DG_CloseSurface: Release failed!\n", testing::internal::GetCapturedStdout());
        EXPECT_EQ(HR_OK, DGDFB_CloseSurface(s)); // whatever Release said
    }
    EXPECT_EQ(HR_OK, DG_CloseSurface(s));
}

TEST_F(SurfaceTest, WaitComplete)
{
    IDirectFBSurface* s = MakeSurface(4, 4);
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FALSE, DG_WaitComplete(s));
    EXPECT_EQ("enter DG_WaitComplete\n", testing::internal::GetCapturedStdout());

    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FALSE, DG_WaitComplete(nullptr)); // reported, then waits all the same
    EXPECT_EQ("enter DG_WaitComplete\nDG_WaitComplete: Invalid handleDes!\n",
              testing::internal::GetCapturedStdout());

    DfbHook<&IDirectFB::WaitIdle> hook(dfb, [](auto, IDirectFB*) { return DFB_TIMEOUT; });
    EXPECT_EQ(HR_FAIL, DG_WaitComplete(s));
}

TEST_F(SurfaceTest, NullDfbNeverReachesDirectFB)
{
    IDirectFBSurface* s = MakeSurface(4, 4);
    dfb = nullptr;
    SURFACEDESC desc;
    memset(&desc, 0, sizeof desc);
    desc.width = desc.height = 4;
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, DG_CreateSurface(&desc));
    EXPECT_EQ(HR_FAIL, DG_WaitComplete(s));
    EXPECT_EQ(HR_OK, DG_Lock(s, 0, 0, 0, 0, 0));
    EXPECT_EQ(HR_OK, DG_Unlock(s));
    testing::internal::GetCapturedStdout();
    dfb = dfbtest::Dfb();
}

TEST_F(SurfaceTest, ModifySurface)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, DG_ModifySurface());
    EXPECT_EQ("enter DG_ModifySurface!\n", testing::internal::GetCapturedStdout());
}

TEST_F(SurfaceTest, SuspendAndResume)
{
    int suspends = 0, resumes = 0;
    DFBResult suspendResult = DFB_OK, resumeResult = DFB_OK;
    DfbHook<&IDirectFB::Suspend> hs(dfb, [&](auto, IDirectFB*) {
        ++suspends;
        return suspendResult;
    });
    DfbHook<&IDirectFB::Resume> hr(dfb, [&](auto, IDirectFB*) {
        ++resumes;
        return resumeResult;
    });
    g_dfb_suspended = 0;

    testing::internal::CaptureStdout();
    DG_DirectFB_resume();
    EXPECT_EQ("DG_DirectFB_resume: WARNING! DFB not in suspend\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(0, resumes);

    suspendResult = DFB_FAILURE;
    testing::internal::CaptureStdout();
    DG_DirectFB_suspend();
    EXPECT_EQ(
        "DG_DirectFB_suspend: dfb->Suspend() start ..\nDG_DirectFB_suspend: dfb->Suspend() failed. "
        "err=" +
            std::to_string((int)DFB_FAILURE) + "\n",
        testing::internal::GetCapturedStdout());
    EXPECT_EQ(0, g_dfb_suspended);

    suspendResult = DFB_OK;
    testing::internal::CaptureStdout();
    DG_DirectFB_suspend();
    EXPECT_EQ(
        "DG_DirectFB_suspend: dfb->Suspend() start ..\nDG_DirectFB_suspend: dfb->Suspend() done\n",
        testing::internal::GetCapturedStdout());
    EXPECT_EQ(1, g_dfb_suspended);

    resumeResult = DFB_FAILURE;
    testing::internal::CaptureStdout();
    DG_DirectFB_resume();
    EXPECT_EQ(
        "DG_DirectFB_resume: dfb->Resume() ...\nDG_DirectFB_resume: dfb->Resume() failed. err=" +
            std::to_string((int)DFB_FAILURE) + "\n",
        testing::internal::GetCapturedStdout());
    EXPECT_EQ(1, g_dfb_suspended);

    resumeResult = DFB_OK;
    testing::internal::CaptureStdout();
    DG_DirectFB_resume();
    EXPECT_EQ("DG_DirectFB_resume: dfb->Resume() ...\nDG_DirectFB_resume: dfb->Resume() done\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(0, g_dfb_suspended);
    EXPECT_EQ(2, suspends);
    EXPECT_EQ(2, resumes);
}

TEST_F(SurfaceTest, RealSuspendAndResume)
{
    g_dfb_suspended = 0;
    testing::internal::CaptureStdout();
    DG_DirectFB_suspend();
    EXPECT_EQ(1, g_dfb_suspended);
    DG_DirectFB_resume();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, g_dfb_suspended);
    IDirectFBSurface* s = MakeSurface(4, 4); // DirectFB works again
    EXPECT_EQ(HR_OK, DG_DrawRectangle(s, 0, 0, 4, 4, (int)0xFF102030, nullptr));
}

TEST_F(SurfaceTest, LayerBackgroundColour)
{
    layer = nullptr;
    ASSERT_EQ(0, DG_DirectFB_setLayerBackgroundColor(0x10, 0x20, 0x30, 0xFF));
    ASSERT_NE(nullptr, layer); // the primary layer was fetched into the global

    std::vector<std::string> calls;
    DfbHook<&IDirectFBDisplayLayer::SetCooperativeLevel> h1(
        layer, [&](auto original, IDirectFBDisplayLayer* self, DFBDisplayLayerCooperativeLevel l) {
            calls.push_back("coop " + std::to_string((int)l));
            return original(self, l);
        });
    DfbHook<&IDirectFBDisplayLayer::SetBackgroundColor> h2(
        layer, [&](auto original, IDirectFBDisplayLayer* self, u8 r, u8 g, u8 b, u8 a) {
            calls.push_back("colour " + std::to_string(r) + "," + std::to_string(g) + "," +
                            std::to_string(b) + "," + std::to_string(a));
            return original(self, r, g, b, a);
        });
    DfbHook<&IDirectFBDisplayLayer::SetBackgroundMode> h3(
        layer, [&](auto original, IDirectFBDisplayLayer* self, DFBDisplayLayerBackgroundMode m) {
            calls.push_back("mode " + std::to_string((int)m));
            return original(self, m);
        });
    EXPECT_EQ(0, DG_DirectFB_setLayerBackgroundColor(1, 2, 3, 4));
    EXPECT_EQ(
        (std::vector<std::string>{"coop " + std::to_string((int)DLSCL_ADMINISTRATIVE),
                                  "colour 1,2,3,4", "mode " + std::to_string((int)DLBM_COLOR)}),
        calls);
    EXPECT_EQ(DFB_OK, g_dfb_err);
}

TEST_F(SurfaceTest, LayerBackgroundPaintsTheLayer)
{
    layer = nullptr;
    ASSERT_EQ(0, DG_DirectFB_setLayerBackgroundColor(0x10, 0x20, 0x30, 0xFF));
    IDirectFBSurface* ls = nullptr;
    ASSERT_EQ(DFB_OK, layer->GetSurface(layer, &ls));
    Track(ls, "layer");
    // The window stack repaints the background colour on the layer surface.
    Pixels p = ReadPixels(ls);
    ASSERT_GT(p.width, 0);
    EXPECT_EQ(0x102030u, p.at(p.width / 2, p.height / 2) & 0xFFFFFF);
    ls->Release(ls);
}

TEST_F(SurfaceTest, NoLayerNoDfb)
{
    layer = nullptr;
    DfbHook<&IDirectFB::GetDisplayLayer> hook(
        dfb, [](auto, IDirectFB*, DFBDisplayLayerID, IDirectFBDisplayLayer**) {
            return DFB_IDNOTFOUND;
        });
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, DG_DirectFB_setLayerBackgroundColor(1, 2, 3, 4));
    EXPECT_EQ("DG_DirectFB_setLayerBackgroundColor: WARNING! can't get primary display layer",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(nullptr, layer);
}

TEST_F(SurfaceTest, LayerFailureIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dfb = dfbtest::Dfb();
            layer = nullptr;
            DG_DirectFB_setLayerBackgroundColor(0, 0, 0, 0);
            DfbHook<&IDirectFBDisplayLayer::SetBackgroundColor> h(
                layer,
                [](auto, IDirectFBDisplayLayer*, u8, u8, u8, u8) { return DFB_UNSUPPORTED; });
            DG_DirectFB_setLayerBackgroundColor(1, 2, 3, 4);
        },
        FailedExit, "DirectGraphicsOnBoard3 <388>:\n\t");
}

TEST(AddrMapZoneTest, ZonesAndSemaphore)
{
    DCU_MEM_ZONE z = {9, 9, 9};
    EXPECT_EQ(HR_FAIL, GetDcuMem(4, &z));
    EXPECT_EQ(HR_FAIL, AddrMapIdx_free(4));
    ASSERT_EQ(HR_OK, GetDcuMem(3, &z));
    EXPECT_EQ(0u, z.start + z.end + z.id); // nothing fills the zones here

    DCU_Mem[1] = DCU_MEM_ZONE{0x1000, 0x2000, 125}; // as a host would
    ASSERT_EQ(HR_OK, GetDcuMem(1, &z));
    EXPECT_EQ(0x1000u, z.start);
    EXPECT_EQ(0x2000u, z.end);
    EXPECT_EQ(125u, z.id);

    unsigned idx = 77;
    EXPECT_EQ(HR_FAIL, AddrMapIdx_alloc(&idx)); // semaphore starts at 0
    EXPECT_EQ(77u, idx);
    ASSERT_EQ(HR_OK, AddrMapIdx_free(2));
    ASSERT_EQ(HR_OK, AddrMapIdx_alloc(&idx)); // first free flag
    EXPECT_EQ(0u, idx);
    EXPECT_EQ(0, g_graphic_dcu_avail[0]);
    EXPECT_EQ(HR_FAIL, AddrMapIdx_alloc(&idx)); // no unit left
    ASSERT_EQ(HR_OK, AddrMapIdx_free(0));
    EXPECT_EQ(1, g_graphic_dcu_avail[0]);
    ASSERT_EQ(HR_OK, AddrMapIdx_alloc(&idx));
    EXPECT_EQ(0u, idx);
    g_graphic_dcu_avail[0] = 1; // back to the state at load, semaphore at 0
}

} // namespace
