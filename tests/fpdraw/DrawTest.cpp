// Drawing over the graphics engine: surfaces, the graphics pool, fills that
// the engine model carries out into memory, locking, colour conversions.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "FpDrawSupport.h"
#include "SeLibVantorin.h"

namespace
{

uint32_t low32(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

TEST_F(FpDraw, ScreenSurfaceFromThePool)
{
    const uint64_t q0 = GetSeInstCount(0), q1 = GetSeInstCount(1);
    SURFACEHANDLE h = Surface(720, 576);
    ASSERT_NE(h, nullptr);
    surface_info_t* s = static_cast<surface_info_t*>(h);
    EXPECT_EQ(s->self, s);
    EXPECT_EQ(s->rowBytes, 2880);
    EXPECT_EQ(s->desc.pitch, 2880);
    EXPECT_EQ(s->bufferSize, 1658880u);
    EXPECT_EQ(s->bytesPerPixel, 4);
    EXPECT_EQ(s->seCount[0], q0);
    EXPECT_EQ(s->seCount[1], q1);
    EXPECT_EQ(s->zoneIdx, -1);
    EXPECT_EQ(s->memZone, -1);
    EXPECT_EQ(s->ownsBuffer, 1);
    // Drawn through the uncached alias; the physical address is the pool's.
    EXPECT_EQ(low32(s->desc.address), low32(s->buffer) + 0x20000000u);
    EXPECT_EQ(s->desc.address2, s->buffer);
    EXPECT_EQ(s->desc.phys_address,
              low32(s->buffer) - static_cast<uint32_t>(g_graphic_phys_offset));
    EXPECT_GE(reinterpret_cast<uintptr_t>(s->buffer), g_VirtAddrStart);
    EXPECT_LT(reinterpret_cast<uintptr_t>(s->buffer), g_VirtAddrStart + DG_GRAPHIC_POOL_BYTES);
    const rect_t whole = {0, 0, 720, 576};
    EXPECT_EQ(0, std::memcmp(&s->desc.clip, &whole, sizeof whole));
    EXPECT_EQ(0, std::memcmp(&s->desc.area, &whole, sizeof whole));
    EXPECT_EQ(g_surface_tail, s);

    SURFACEDESC d;
    ASSERT_EQ(DG_GetSurfaceDesc(h, &d), HR_OK);
    EXPECT_EQ(0, std::memcmp(&d, &s->desc, sizeof d));
}

TEST_F(FpDraw, SurfacesTheEngineCannotAddressAreRefused)
{
    struct Case {
        int width, height, format, layout;
        bool made;
    };
    const Case cases[] = {
        {0, 10, 3, 1, false},   {10, 0, 3, 1, false},   {-5, 10, 3, 1, false},
        {4096, 1, 3, 1, false}, {1, 4096, 1, 1, false}, {70000, 70000, 3, 1, false},
        {4095, 1, 1, 1, true},  {16, 16, 16, 1, false}, // no such format
        {64, 64, 3, 0, false}, // tiled: the platform layer has no graphic memory
        {8, 8, 3, 7, true},    // any other layout becomes linear
    };
    for (const Case& c : cases) {
        Capture();
        SURFACEHANDLE h = Surface(c.width, c.height, c.format, c.layout);
        const std::string out = Captured();
        EXPECT_EQ(h != nullptr, c.made) << c.width << "x" << c.height << " layout " << c.layout;
        if (h) {
            EXPECT_EQ(static_cast<surface_info_t*>(h)->desc.layout, 1);
        }
        if (c.layout == 0) {
            EXPECT_NE(out.find("<<< This function is discarded >>>"), std::string::npos) << out;
        }
    }
}

TEST_F(FpDraw, PoolAllocationsByGranule)
{
    for (uint32_t bits = 0; bits < 4; ++bits) {
        m.auth.SetGranuleBits(bits);
        const uint32_t granule = 2048u << bits;
        uint32_t alias1 = 0, phys1 = 0, alias2 = 0, phys2 = 0;
        char* a = static_cast<char*>(graphic_malloc("graphics", 4096, &alias1, &phys1));
        char* b = static_cast<char*>(graphic_malloc("graphics", 4096, &alias2, &phys2));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b - a, static_cast<long>(std::max(granule, 4096u))) << "granule " << granule;
        EXPECT_EQ(phys2 - phys1, static_cast<uint32_t>(b - a));
        EXPECT_EQ(alias1, low32(a) + 0x20000000u);
    }
    m.auth.SetGranuleBits(0);
}

TEST_F(FpDraw, PoolTableGrowsAndKeepsEveryEntry)
{
    m.auth.SetGranuleBits(0);
    // Enough allocations to grow the entry table more than once.
    std::vector<uintptr_t> got;
    for (int i = 0; i < 40; ++i) {
        void* p = graphic_malloc("graphics", 2048, nullptr, nullptr);
        ASSERT_NE(p, nullptr);
        got.push_back(reinterpret_cast<uintptr_t>(p));
    }
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_EQ(got[i] - got[i - 1], 2048u) << i;
    EXPECT_GE(entryGraphicCount, 48);
    // The entries still tile the pool exactly, in address order.
    uint64_t total = 0;
    uintptr_t expect = g_VirtAddrStart;
    for (int i = 0; i < entryGraphicCount && entryGraphic[i].size; ++i) {
        EXPECT_EQ(entryGraphic[i].address, expect) << i;
        expect += entryGraphic[i].size;
        total += entryGraphic[i].size;
    }
    EXPECT_EQ(total, DG_GRAPHIC_POOL_BYTES);
}

TEST_F(FpDraw, LargerThanThePoolGoesToThePlatformLayer)
{
    uint32_t alias = 0, phys = 0;
    void* p = graphic_malloc("big", DG_GRAPHIC_POOL_BYTES + 4096, &alias, &phys);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(reinterpret_cast<uintptr_t>(p) < g_VirtAddrStart ||
                reinterpret_cast<uintptr_t>(p) >= g_VirtAddrStart + DG_GRAPHIC_POOL_BYTES);
    EXPECT_STREQ(record_pointer->name, "big");
    EXPECT_EQ(alias, low32(p) + 0x20000000u);
}

TEST_F(FpDraw, FillsAreCutAtTheSurfaceEdge)
{
    SURFACEHANDLE h = Surface(64, 32);
    ASSERT_NE(h, nullptr);
    struct Case {
        int x, y, w, h;
        uint32_t colour;
        HRESULT result;
    };
    const Case cases[] = {
        {0, 0, 64, 32, 0xFF000000, HR_OK},   // background
        {10, 4, 20, 8, 0xFFF0F0F0, HR_OK},   // inside
        {50, 20, 40, 40, 0x80FF6600, HR_OK}, // cut at the right and bottom edges
        {100, 100, 5, 5, 0xFF00FF00, HR_OK}, // wholly outside: nothing drawn
        {5, 5, 0, 5, 0xFF00FF00, HR_FAIL},   {5, 5, 5, -1, 0xFF00FF00, HR_FAIL},
        {-1, 5, 5, 5, 0xFF00FF00, HR_FAIL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DG_DrawRectangle(h, c.x, c.y, c.w, c.h, c.colour, 0), c.result) << c.x;
    ASSERT_EQ(DG_WaitCmdDone(0), HR_OK);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // RGBA 8-8-8-8: the colour's RGB a byte up, the alpha below.
            uint32_t want = 0x000000FF;
            if (x >= 10 && x < 30 && y >= 4 && y < 12)
                want = 0xF0F0F0FF;
            if (x >= 50 && y >= 20)
                want = 0xFF660080;
            ASSERT_EQ(Pixel32(h, x, y), want) << x << "," << y;
        }
    EXPECT_TRUE(m.engine.Errors().empty());
    EXPECT_EQ(static_cast<surface_info_t*>(h)->seCount[0], GetSeInstCount(0));
}

TEST_F(FpDraw, SixteenBitFillAndUnfillableFormat)
{
    SURFACEHANDLE h = Surface(8, 2, 1);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(DG_DrawRectangle(h, 0, 0, 8, 2, 0xF81F, 0), HR_OK);
    DG_WaitCmdDone(0);
    surface_info_t* s = static_cast<surface_info_t*>(h);
    const uint8_t* p = static_cast<const uint8_t*>(s->desc.address);
    // The colour is handed over byte-swapped, and the engine stores it as given.
    EXPECT_EQ(p[0], 0xF8);
    EXPECT_EQ(p[1], 0x1F);

    // Formats the engine cannot fill: _PIXELFORMAT 0 maps to a colour format
    // the engine refuses, the others to none. The fill fails with a message,
    // reaches no engine, and the program goes on.
    struct Case {
        int format;
        const char* message;
    };
    const Case cases[] = {
        {0, "CheckSupportedColorFormat(): ?????????????? (colorFormat=3)\n"},
        {4, "SetColorFormat: no engine colour format for 4\n"},
        {9, "SetColorFormat: no engine colour format for 9\n"},
        {15, "SetColorFormat: no engine colour format for 15\n"},
    };
    for (const Case& c : cases) {
        SURFACEHANDLE bad = Surface(8, 8, c.format);
        ASSERT_NE(bad, nullptr) << c.format;
        const size_t errors = m.engine.Errors().size();
        const uint64_t issued = GetSeInstCount(0);
        Capture();
        EXPECT_EQ(DG_DrawRectangle(bad, 0, 0, 4, 4, 0xE0, 0), HR_FAIL) << c.format;
        EXPECT_EQ(Captured(), c.message);
        EXPECT_EQ(GetSeInstCount(0), issued) << c.format;
        EXPECT_EQ(m.engine.Errors().size(), errors);
    }
}

TEST_F(FpDraw, InvalidHandles)
{
    SURFACEHANDLE h = Surface(8, 8);
    ASSERT_NE(h, nullptr);
    surface_info_t copy = *static_cast<surface_info_t*>(h); // self points elsewhere
    SURFACEDESC d;
    EXPECT_EQ(DG_GetSurfaceDesc(&copy, &d), HR_FAIL);
    EXPECT_EQ(DG_GetSurfaceDesc(nullptr, &d), HR_FAIL);
    Capture();
    EXPECT_EQ(DG_Lock(&copy), HR_FAIL);
    EXPECT_EQ(DG_DrawRectangle(&copy, 0, 0, 1, 1, 0, 0), HR_FAIL);
    EXPECT_EQ(DG_Unlock(&copy), HR_OK);
    EXPECT_EQ(Captured(), "DG_Lock: Invalid handleDes!\nDG_DrawRectangle: Invalid handleDes!\n");
}

TEST_F(FpDraw, LockingMarksOrCountsTheSurface)
{
    SURFACEHANDLE plain = Surface(8, 8);
    ASSERT_NE(plain, nullptr);
    surface_info_t* s = static_cast<surface_info_t*>(plain);
    EXPECT_EQ(DG_Lock(plain), HR_OK);
    EXPECT_EQ(s->dirty, 1);
    EXPECT_EQ(s->lockCount, 0);

    SURFACEDESC d = {};
    d.size = SURFACEDESC_SIZE;
    d.width = 8;
    d.height = 8;
    d.format = PIXELFORMAT_RGBA8888;
    d.layout = 1;
    SURFACEHANDLE ordered = DG_CreateSurfaceEx3(&d, true, true, true, true);
    ASSERT_NE(ordered, nullptr);
    surface_info_t* o = static_cast<surface_info_t*>(ordered);
    EXPECT_EQ(o->desc.byte_order, 1);
    Capture();
    EXPECT_EQ(DG_Lock(ordered), HR_OK);
    EXPECT_EQ(DG_Lock(ordered), HR_OK);
    EXPECT_EQ(Captured(), "DG_Lock: WARNING! SB2 zone 4294967295 is relocked\n");
    EXPECT_EQ(o->lockCount, 2);
    DG_Unlock(ordered);
    DG_Unlock(ordered);
    DG_Unlock(ordered); // one too many leaves the count at 0
    EXPECT_EQ(o->lockCount, 0);
    EXPECT_EQ(o->memZone, -1);

    // A byte-ordered RGBA surface takes its colour with alpha in the low byte.
    ASSERT_EQ(DG_DrawRectangle(ordered, 0, 0, 8, 8, 0x11223344, 0), HR_OK);
    DG_WaitCmdDone(0);
    EXPECT_EQ(Pixel32(ordered, 3, 3), 0x44332211u);
}

TEST_F(FpDraw, AddressMapZones)
{
    unsigned got[4];
    for (unsigned& i : got)
        ASSERT_EQ(AddrMapIdx_alloc(&i), HR_OK);
    EXPECT_EQ(std::set<unsigned>(got, got + 4), (std::set<unsigned>{0, 1, 2, 3}));
    unsigned more;
    EXPECT_EQ(AddrMapIdx_alloc(&more), HR_FAIL);
    SetDcuMem(2, 0x1000, 0x2000);
    DCU_MEM_ZONE z;
    ASSERT_EQ(GetDcuMem(2, &z), HR_OK);
    EXPECT_EQ(z.start, 0x1000u);
    EXPECT_EQ(z.end, 0x2000u);
    EXPECT_EQ(z.id, 126u);
    Capture();
    EXPECT_EQ(GetDcuMem(4, &z), HR_FAIL);
    EXPECT_EQ(AddrMapIdx_free(4), HR_FAIL);
    EXPECT_EQ(Captured(), "ERROR:DirectGraphicsOnBoard2,564:idx out of range\n"
                          "ERROR:DirectGraphicsOnBoard2,606 : idx out of range.\n");
    for (unsigned i : got)
        EXPECT_EQ(AddrMapIdx_free(i), HR_OK);
    // Linear surfaces never take a zone.
    SURFACEHANDLE h = Surface(8, 8);
    EXPECT_EQ(AddrMapIdx_acquire(static_cast<surface_info_t*>(h), nullptr), HR_FAIL);
}

TEST_F(FpDraw, InitAndUnInitTwice)
{
    DG_UnInit();
    DG_UnInit();
    DG_Init();
    DG_Init();
    SURFACEHANDLE h = Surface(4, 4);
    EXPECT_NE(h, nullptr);
    unsigned i;
    ASSERT_EQ(AddrMapIdx_alloc(&i), HR_OK); // the semaphore was made again
    AddrMapIdx_free(i);
}

TEST(FpPixels, PixelConvert)
{
    struct Case {
        int from;
        uint32_t colour;
        int to;
        uint32_t want;
    };
    const Case cases[] = {
        {2, 0xFF00FF00, 1, 0x07E0},
        {1, 0xF800, 2, 0xFFF80000},
        {2, 0x12345678, 2, 0x12345678},
        {2, 0x80FF6600, 3, 0xFF660080},
        {3, 0xFF660080, 2, 0x80FF6600},
        {2, 0xFFE0A060, 0, 0xE0 | 0x14 | 0x01},
        {0, 0xFF, 2, 0xFFE0E0C0},
        {2, 0x80F8F8F8, 7, 0xFFFF},
        {7, 0x7C00, 2, 0x00F80000},
        {2, 0xF0A0B0C0, 8, 0xFABC},
        {8, 0xFABC, 2, 0xF0A0B0C0},
        {2, 0x80F80008, 11, 0xF803},
        {11, 0xF803, 2, 0x80F80008},
        {12, 0xABCD, 2, 0xD0A0B0C0},
        {2, 0xD0A0B0C0, 12, 0xABCD},
        {5, 0x1234, 2, 0},
        {2, 0x1234, 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(DG_PixelConvert(static_cast<_PIXELFORMAT>(c.from),
                                                        static_cast<int>(c.colour),
                                                        static_cast<_PIXELFORMAT>(c.to))),
                  c.want)
            << c.from << " -> " << c.to << " of " << std::hex << c.colour;
}

TEST(FpPixels, PixelEndianSwap)
{
    const uint32_t c = 0x11223344;
    for (int f = 0; f < 16; ++f) {
        const uint32_t got = static_cast<uint32_t>(DG_PixelEndianSwap(f, static_cast<int>(c)));
        const bool sixteen = f == 1 || f == 7 || f == 8 || f == 9 || f == 11 || f == 12;
        const bool thirtyTwo = f == 2 || f == 10;
        EXPECT_EQ(got, sixteen ? 0x4433u : thirtyTwo ? 0x44332211u : c) << f;
    }
}

} // namespace
