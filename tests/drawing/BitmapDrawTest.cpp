// Bitmaps drawn through DirectFB's image provider (DG_DrawBitmap) from files
// that lie about their size or lack their pixel rows.
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DfbFixture.h"
#include "ImageFiles.h"
#include "NotAFile.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"
#include "TestFiles.h"

using dfbtest::DfbHook;
using dfbtest::DfbTest;
using dfbtest::FillPixels;
using dfbtest::Pixels;
using dfbtest::ReadPixels;
using dfbtest::SurfaceRequests;

namespace
{

const uint32_t kBack = 0xFF203040;

// The process's peak resident memory (VmHWM) in KiB, or -1.
long PeakKiB()
{
    FILE* f = fopen("/proc/self/status", "r");
    char line[256];
    long v = -1;
    while (f && fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0)
            v = atol(line + 6);
    if (f)
        fclose(f);
    return v;
}

// Lowers the peak to the memory resident now, where the kernel lets the
// process do so; false otherwise.
bool ResetPeak()
{
    FILE* f = fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = fputs("5", f) >= 0;
    return fclose(f) == 0 && ok;
}

// The headers of a bitmap and nothing after them (54 bytes with the 40-byte
// DIB header), or of a tagged bitmap: "MV" at bytes 8-9 and its original
// width at 6-7.
std::string HeaderOnlyBmp(int width, int height, int bpp, int taggedWidth = 0)
{
    std::string s = imagefiles::BmpHeader(width, height, bpp);
    if (taggedWidth) {
        s[0] = s[1] = '\0';
        s[6] = (char)taggedWidth, s[7] = (char)(taggedWidth >> 8);
        s[8] = 'M', s[9] = 'V';
    }
    return s;
}

std::string CoreHeaderOnlyBmp(int width, int height, int bpp)
{
    return imagefiles::BmpHeader(width, height, bpp, true);
}

class BitmapDrawTest : public DfbTest
{
protected:
    void SetUp() override
    {
        DfbTest::SetUp();
        dir = testing_support::MakeTempDir("bitmap");
        DG_ImageCacheClear();
    }
    void TearDown() override
    {
        for (DGIMAGEHDR* h : headers)
            DG_FreeBmpHeader(h);
        DG_ImageCacheClear();
        DfbTest::TearDown();
    }
    // The header of a file with these bytes (freed by the fixture).
    DGIMAGEHDR* Header(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir + "/" + name;
        testing_support::WriteFile(path, bytes);
        DGIMAGEHDR* h = nullptr;
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_OK, DG_GetBmpHeader(path.c_str(), &h));
        testing::internal::GetCapturedStdout();
        if (h)
            headers.push_back(h);
        return h;
    }
    std::string dir;
    std::vector<DGIMAGEHDR*> headers;
};

// A header that claims a size the PNG drawers refuse is refused the same
// way, before any surface is made: a 54-byte file costs no memory.
TEST_F(BitmapDrawTest, SizesThePngDrawersRefuseAreRefusedBeforeAnySurface)
{
    const std::string kBigger =
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is bigger than 4096x4096 !!\n";
    const std::string kWider =
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is wider than 20480 !!\n";
    const std::string kTaller =
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is taller than 1000000 !!\n";
    const struct {
        const char* name;
        std::string bytes;
        const std::string& message;
    } cases[] = {
        {"20000 x 20000, 32 bits", HeaderOnlyBmp(20000, 20000, 32), kBigger},
        {"4097 x 4097, 24 bits", HeaderOnlyBmp(4097, 4097, 24), kBigger},
        {"20000 x 20000 stored top-down", HeaderOnlyBmp(20000, -20000, 24), kBigger},
        {"12-byte header, 30000 x 4097", CoreHeaderOnlyBmp(30000, 4097, 24), kBigger},
        {"20481 x 1", HeaderOnlyBmp(20481, 1, 24), kWider},
        {"12-byte header, 65535 x 2", CoreHeaderOnlyBmp(65535, 2, 8), kWider},
        {"tagged, original width 30000 x 100", HeaderOnlyBmp(100, 100, 24, 30000), kWider},
        {"1 x 1000001", HeaderOnlyBmp(1, 1000001, 24), kTaller},
    };
    IDirectFBSurface* s = MakeSurface(64, 48, DSPF_ARGB, "target");
    const bool peakReset = ResetPeak();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        DGIMAGEHDR* h = Header("lying.bmp", c.bytes);
        ASSERT_NE(nullptr, h);
        FillPixels(s, kBack);
        ResetPeak();
        const long before = PeakKiB();
        SurfaceRequests requests;
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_FAIL, DG_DrawBitmap(s, 3, 2, h));
        EXPECT_EQ(c.message, testing::internal::GetCapturedStdout());
        const long after = PeakKiB();
        EXPECT_TRUE(requests.sizes.empty())
            << requests.sizes.size() << " surfaces, the first " << requests.sizes[0].first << "x"
            << requests.sizes[0].second;
        EXPECT_TRUE(ReadPixels(s).Solid(0, 0, 64, 48, kBack));
        // The peak measured: the draw adds nothing to it (a few MiB of slack).
        printf("[ peak     ] %s: VmHWM %ld KiB before, %ld KiB after%s\n", c.name, before, after,
               peakReset ? "" : " (the peak could not be reset)");
        EXPECT_LT(after - before, 8 * 1024);
    }
}

// Where one side alone is above 4096, or the width is at the limit, the
// image is drawn.
TEST_F(BitmapDrawTest, SizesWithinTheLimitsAreDrawn)
{
    const uint32_t kImage = 0x0055AA33; // blue 0x33, green 0xAA, red 0x55
    const struct {
        int width, height;
    } sizes[] = {{20480, 2}, {2, 4200}};
    for (auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        DGIMAGEHDR* h = Header("edge.bmp", imagefiles::Bmp(size.width, size.height, 24, false,
                                                           [&](int, int) { return kImage; }));
        ASSERT_NE(nullptr, h);
        IDirectFBSurface* s = MakeSurface(64, 48, DSPF_ARGB, "target");
        FillPixels(s, kBack);
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_OK, DG_DrawBitmap(s, 60, 44, h));
        EXPECT_EQ("", testing::internal::GetCapturedStdout());
        const Pixels p = ReadPixels(s);
        // Cut by the surface: 4 x 2 or 2 x 4 pixels from (60, 44).
        const int w = std::min(size.width, 4), hh = std::min(size.height, 4);
        EXPECT_TRUE(p.Solid(60, 44, w, hh, 0xFF000000u | kImage));
        EXPECT_EQ(64 * 48 - w * hh, p.Count(0, 0, 64, 48, kBack));
    }
}

// A bitmap DirectFB makes no surface for (a side above 20480 rows) fails
// without a crash: nothing is asked of DirectFB's provider, which, released
// before it has rendered, reads memory nobody set. Memory is handed out
// filled with a pattern during the draw, as a long-running program's heap
// may hold anything.
TEST_F(BitmapDrawTest, BitmapTallerThanTheTallestSurfaceFailsWithoutACrash)
{
    const struct {
        int width, height;
    } sizes[] = {{1, 20481}, {30, 30000}};
    IDirectFBSurface* s = MakeSurface(64, 48, DSPF_ARGB, "target");
    for (auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        DGIMAGEHDR* h = Header("tall.bmp", imagefiles::Bmp(size.width, size.height, 24, false,
                                                           [](int, int) { return 0x123456u; }));
        ASSERT_NE(nullptr, h);
        FillPixels(s, kBack);
        testing::internal::CaptureStdout();
        mallopt(M_PERTURB, 0x5A);
        const HRESULT r = DG_DrawBitmap(s, 0, 0, h);
        mallopt(M_PERTURB, 0);
        EXPECT_EQ("create surface failed!\n", testing::internal::GetCapturedStdout());
        EXPECT_EQ(HR_FAIL, r);
        EXPECT_TRUE(ReadPixels(s).Solid(0, 0, 64, 48, kBack));
    }
}

// An 8-bit bitmap whose header names `named` colours, with a palette of
// `stored` entries (entry i gives blue i, green 0x40, red 0x80) and rows of
// pixels of index x % stored.
std::string PalettedBmp(int width, int height, uint32_t named, int stored)
{
    std::string s = imagefiles::BmpHeader(width, height, 8);
    const int pitch = (width + 3) & ~3;
    const uint32_t offset = 54 + 4 * (uint32_t)stored;
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s[at + i] = (char)(v >> (8 * i));
    };
    put(2, offset + (uint32_t)(pitch * height));
    put(10, offset);
    put(46, named);
    for (int i = 0; i < stored; ++i)
        s += std::string{(char)i, '\x40', '\x80', '\0'};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < pitch; ++x)
            s += (char)(x < width ? x % stored : 0);
    return s;
}

// A whole bitmap of 1 or 4 bits per pixel: its palette of 2^bpp colours,
// then its rows (padded to 4 bytes) of the last colour.
std::string LowDepthBmp(int width, int height, int bpp)
{
    std::string s = imagefiles::BmpHeader(width, height, 24);
    const uint32_t colours = 1u << bpp, pitch = ((uint32_t)(bpp * width) + 31) / 32 * 4;
    const uint32_t offset = 54 + 4 * colours;
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s[at + i] = (char)(v >> (8 * i));
    };
    put(2, offset + pitch * (uint32_t)height, 4);
    put(10, offset, 4);
    put(28, (uint32_t)bpp, 2);
    put(34, pitch * (uint32_t)height, 4);
    put(46, colours, 4);
    for (uint32_t i = 0; i < colours; ++i)
        s += std::string{(char)(i * 16), '\x40', '\x80', '\0'};
    s += std::string((size_t)pitch * height, '\xFF');
    return s;
}

// The bitmap DirectFB's provider would be given is judged from the file as
// it is at the draw, whatever the caller's header (read from an older file)
// says: a size refused as any image's; an 8-bit bitmap naming more colours
// than it can index (the provider reads a palette of that many, and
// crashes where their bytes overflow); rows the file is too short to hold
// (a 54-byte file claiming 20480 x 4096 cost a 320 MiB surface before its
// provider failed). Each is refused with its message before any surface,
// and the target keeps its pixels; the files beside them, at the edges of
// each rule, are drawn.
TEST_F(BitmapDrawTest, BitmapIsJudgedAsItsFileIsAtTheDraw)
{
    const std::string kCutShort = "DG_DrawBitmap: bitmap rows cut short!\n";
    const std::string kRefused = "DG_DrawBitmap: bitmap header refused!\n";
    const std::string kBelow8Bits =
        "void ComputePitch(int, int, int*, int*)(DrawBitmap2, 168 ): ASSERT(bpp >= 8) failed\n" +
        kRefused;
    const uint32_t kImage = 0x0055AA33;
    auto solid = [&](int, int) { return kImage; };
    const std::string small = imagefiles::Bmp(100, 100, 24, false, solid);
    const struct {
        const char* name;
        std::string read;    // the file when its header is read
        std::string drawn;   // the file when it is drawn
        const char* message; // nullptr: drawn
    } cases[] = {
        {"54 bytes claiming 20480 x 4096", HeaderOnlyBmp(20480, 4096, 32),
         HeaderOnlyBmp(20480, 4096, 32), kCutShort.c_str()},
        {"54 bytes claiming 4096 x 20480", HeaderOnlyBmp(4096, 20480, 24),
         HeaderOnlyBmp(4096, 20480, 24), kCutShort.c_str()},
        {"12-byte header claiming 4096 x 4096", CoreHeaderOnlyBmp(4096, 4096, 24),
         CoreHeaderOnlyBmp(4096, 4096, 24), kCutShort.c_str()},
        {"rewritten to claim 20000 x 20000", small, HeaderOnlyBmp(20000, 20000, 32),
         "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is bigger than 4096x4096 !!\n"},
        {"rewritten to 4097 x 4097 stored top-down", small, HeaderOnlyBmp(4097, -4097, 24),
         "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is bigger than 4096x4096 !!\n"},
        {"rewritten to a whole 20481 x 1", small, imagefiles::Bmp(20481, 1, 24, false, solid),
         "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is wider than 20480 !!\n"},
        {"rewritten to claim 4000 x 4000", small, HeaderOnlyBmp(4000, 4000, 24), kCutShort.c_str()},
        {"8 bits naming 257 colours", PalettedBmp(16, 16, 257, 257), PalettedBmp(16, 16, 257, 257),
         "DG_DrawBitmap: bitmap of 257 colours!\n"},
        {"8 bits naming 2^30 colours", PalettedBmp(16, 16, 1u << 30, 1),
         PalettedBmp(16, 16, 1u << 30, 1), "DG_DrawBitmap: bitmap of 1073741824 colours!\n"},
        {"8 bits naming 2^32-1 colours", PalettedBmp(16, 16, 0xFFFFFFFFu, 1),
         PalettedBmp(16, 16, 0xFFFFFFFFu, 1), "DG_DrawBitmap: bitmap of 4294967295 colours!\n"},
        {"8 bits naming 256 colours", PalettedBmp(16, 16, 256, 256), PalettedBmp(16, 16, 256, 256),
         nullptr},
        {"24 bits naming 2^32-1 colours", small,
         [&] {
             std::string b = small;
             b.replace(46, 4, "\xff\xff\xff\xff", 4);
             return b;
         }(),
         nullptr},
        {"rewritten to a whole 20480 x 1", small, imagefiles::Bmp(20480, 1, 24, false, solid),
         nullptr},
        {"rewritten to claim 100 x 4000 stored top-down", small, HeaderOnlyBmp(100, -4000, 24),
         kCutShort.c_str()},
        {"12-byte header, 1 x 20000 with 70000 bytes of rows", CoreHeaderOnlyBmp(1, 20000, 24),
         CoreHeaderOnlyBmp(1, 20000, 24) + std::string(70000, '\0'), kCutShort.c_str()},
        // What the header check refuses, the file rewritten after its header was read.
        {"rewritten as a whole 4-bit bitmap", small, LowDepthBmp(100, 100, 4), kBelow8Bits.c_str()},
        {"rewritten as a whole 1-bit bitmap", small, LowDepthBmp(100, 100, 1), kBelow8Bits.c_str()},
        {"rewritten with a negative width", small,
         HeaderOnlyBmp(-100, 100, 24) + std::string(30000, '\0'), kRefused.c_str()},
        {"rewritten with its rows at 2^31", small,
         [&] {
             std::string b = small;
             b.replace(10, 4, "\x00\x00\x00\x80", 4);
             return b;
         }(),
         kRefused.c_str()},
        // Cut within its header, where no other rule refuses it: compressed
        // (its rows not counted), only its count of colours missing.
        {"bit fields cut within the header", small,
         [&] {
             std::string b = HeaderOnlyBmp(100, 100, 32);
             b[30] = 3;
             return b.substr(0, 40);
         }(),
         kCutShort.c_str()},
    };
    IDirectFBSurface* s = MakeSurface(1920, 1080, DSPF_ARGB, "target");
    const int fds = testing_support::OpenFiles();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        DGIMAGEHDR* h = Header("judged.bmp", c.read);
        ASSERT_NE(nullptr, h);
        testing_support::WriteFile(dir + "/judged.bmp", c.drawn);
        FillPixels(s, kBack);
        ResetPeak();
        const long before = PeakKiB();
        SurfaceRequests requests;
        testing::internal::CaptureStdout();
        const HRESULT r = DG_DrawBitmap(s, 1900, 1070, h);
        const std::string out = testing::internal::GetCapturedStdout();
        const long after = PeakKiB();
        const Pixels p = ReadPixels(s);
        const int kept = p.Count(0, 0, 1920, 1080, kBack);
        if (c.message) {
            EXPECT_EQ(HR_FAIL, r);
            EXPECT_EQ(c.message, out);
            EXPECT_TRUE(requests.sizes.empty()) << requests.sizes.size() << " surfaces";
            EXPECT_EQ(1920 * 1080, kept);
            EXPECT_LT(after - before, 8 * 1024) << "KiB of peak for a refused file";
        } else {
            EXPECT_EQ(HR_OK, r) << out;
            // At the header's size, cut by the surface's edge 20 x 10
            // pixels from (1900, 1070).
            EXPECT_EQ(1920 * 1080 - std::min(h->ori_width, 20) * std::min(h->ori_height, 10), kept);
            // A file younger than 2 s is read at every draw: nothing kept.
            EXPECT_EQ(0u, DG_ImageCacheBytes());
        }
        EXPECT_EQ(fds, testing_support::OpenFiles()) << "files left open";
    }
    // A compressed bitmap is judged by the provider (this one has none for
    // it), however few bytes its rows take.
    std::string rle = HeaderOnlyBmp(2000, 2000, 8);
    rle[30] = 1;
    DGIMAGEHDR* h = Header("rle.bmp", rle);
    ASSERT_NE(nullptr, h);
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, DG_DrawBitmap(s, 0, 0, h));
    EXPECT_EQ(0u, testing::internal::GetCapturedStdout().find("CreateImageProvider failed!res"));
}

// Surfaces released, counted through the Release of those given to Watch.
int g_released = 0;
decltype(IDirectFBSurface::Release) g_release = nullptr;

DirectResult CountedRelease(IDirectFBSurface* self)
{
    ++g_released;
    return g_release(self);
}

void Watch(IDirectFBSurface* s)
{
    g_release = s->Release;
    s->Release = CountedRelease;
}

// A file DirectFB has no provider for (an "MV" image) fails after its
// surface was made, and the surface is released.
TEST_F(BitmapDrawTest, FileWithoutAProviderLeavesNoSurfaceBehind)
{
    DGIMAGEHDR* h = Header("image.mv", imagefiles::Mvt(5, 100, 100, 100, 100, 0, 0, 0));
    ASSERT_NE(nullptr, h);
    IDirectFBSurface* s = MakeSurface(64, 48, DSPF_ARGB, "target");
    FillPixels(s, kBack);
    g_released = 0;
    SurfaceRequests requests;
    requests.onCreate = [](const DFBSurfaceDescription*, IDirectFBSurface* made) { Watch(made); };
    testing::internal::CaptureStdout();
    const HRESULT r = DG_DrawBitmap(s, 0, 0, h);
    EXPECT_EQ(0u, testing::internal::GetCapturedStdout().find("CreateImageProvider failed!res"));
    EXPECT_EQ(HR_FAIL, r);
    EXPECT_EQ(1u, requests.sizes.size());
    EXPECT_EQ(1, g_released);
    EXPECT_TRUE(ReadPixels(s).Solid(0, 0, 64, 48, kBack));
}

// The path replaced after the draw has judged the file, before DirectFB's
// provider opens it: the provider reads the file that was judged, never what
// the path names by then (a FIFO there held the draw for ever). Each draw runs
// bounded on a thread of its own: one that waits on the FIFO is let go after
// 5 s and fails on its time. (Not in a forked child: DirectFB's own threads
// may hold its locks at the fork, which then never come free in the child.)
TEST_F(BitmapDrawTest, PathReplacedBeforeTheProviderReadsTheJudgedFile)
{
    const uint32_t kImage = 0x0055AA33;
    const std::string file = imagefiles::Bmp(40, 30, 24, false, [&](int, int) { return kImage; });
    const std::string path = dir + "/swapped.bmp";
    int sock = -1;
    const struct {
        const char* name;
        std::function<void()> replace;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); }},
        {"a directory", [&] { ASSERT_EQ(0, mkdir(path.c_str(), 0700)); }},
        {"/dev/zero", [&] { ASSERT_EQ(0, symlink("/dev/zero", path.c_str())); }},
        {"a socket",
         [&] {
             sock = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
             ASSERT_EQ(0, bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a));
         }},
        {"a 1-bit bitmap", [&] { testing_support::WriteFile(path, LowDepthBmp(40, 30, 1)); }},
        {"nothing", [] {}},
    };
    IDirectFBSurface* s = MakeSurface(64, 48, DSPF_ARGB, "target");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rmdir(path.c_str());
        DGIMAGEHDR* h = Header("swapped.bmp", file);
        ASSERT_NE(nullptr, h);
        DG_ImageCacheClear();
        FillPixels(s, kBack);
        HRESULT r = HR_FAIL;
        {
            DfbHook<&IDirectFB::CreateImageProvider> swap(
                dfbtest::Dfb(), [&](auto original, IDirectFB* self, const char* source,
                                    IDirectFBImageProvider** out) {
                    unlink(path.c_str());
                    c.replace();
                    return original(self, source, out);
                });
            const auto took = testing_support::TimeBounded([&] { r = DG_DrawBitmap(s, 10, 8, h); },
                                                           {path}, std::chrono::seconds(5));
            EXPECT_LT(took, std::chrono::seconds(5)) << "the draw waited on what stood at the path";
        }
        EXPECT_EQ(HR_OK, r);
        EXPECT_TRUE(ReadPixels(s).Solid(10, 8, 40, 30, 0xFF000000 | kImage))
            << "the judged file not drawn";
        unlink(path.c_str());
        if (sock >= 0)
            close(std::exchange(sock, -1));
    }
}

// Every way out of a draw closes the file it opened: drawn, refused by the
// check, without DirectFB, its surface refused, no provider for it.
TEST_F(BitmapDrawTest, EveryWayOutOfADrawClosesItsFile)
{
    const std::string file = imagefiles::Bmp(20, 10, 24, false, [](int, int) { return 0x123456u; });
    enum Way { Drawn, Refused, NoDirectFB, NoSurface, NoProvider };
    const struct {
        const char* name;
        Way way;
        HRESULT result;
    } cases[] = {{"drawn", Drawn, HR_OK},
                 {"refused by the check", Refused, HR_FAIL},
                 {"without DirectFB", NoDirectFB, HR_FAIL},
                 {"its surface refused", NoSurface, HR_FAIL},
                 {"no provider", NoProvider, HR_FAIL}};
    IDirectFBSurface* s = MakeSurface(32, 32, DSPF_ARGB, "target");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DG_ImageCacheClear();
        DGIMAGEHDR* h = c.way == NoProvider
                            ? Header("image.mv", imagefiles::Mvt(5, 20, 10, 20, 10, 0, 0, 0))
                            : Header("closed.bmp", file);
        ASSERT_NE(nullptr, h);
        if (c.way == Refused)
            testing_support::WriteFile(dir + "/closed.bmp", file.substr(0, 1));
        DfbHook<&IDirectFB::CreateSurface> refuse(
            dfbtest::Dfb(), [&](auto original, IDirectFB* self, const DFBSurfaceDescription* d,
                                IDirectFBSurface** out) {
                return c.way == NoSurface ? DFB_NOSYSTEMMEMORY : original(self, d, out);
            });
        if (c.way == NoDirectFB)
            dfb = nullptr;
        const int fds = testing_support::OpenFiles();
        testing::internal::CaptureStdout();
        const HRESULT r = DG_DrawBitmap(s, 0, 0, h);
        const std::string out = testing::internal::GetCapturedStdout();
        dfb = dfbtest::Dfb();
        EXPECT_EQ(fds, testing_support::OpenFiles()) << "files left open; " << out;
        EXPECT_EQ(c.result, r) << out;
    }
}

// Before the host has handed over its IDirectFB, a draw fails without
// reaching DirectFB.
TEST_F(BitmapDrawTest, WithoutDirectFBNothingIsDrawn)
{
    DGIMAGEHDR* h =
        Header("small.bmp", imagefiles::Bmp(4, 4, 24, false, [](int, int) { return 0x123456u; }));
    ASSERT_NE(nullptr, h);
    IDirectFBSurface* s = MakeSurface(8, 8, DSPF_ARGB, "target");
    FillPixels(s, kBack);
    dfb = nullptr;
    testing::internal::CaptureStdout();
    const HRESULT r = DG_DrawBitmap(s, 0, 0, h);
    const std::string out = testing::internal::GetCapturedStdout();
    dfb = dfbtest::Dfb();
    EXPECT_EQ(HR_FAIL, r);
    EXPECT_EQ("CreateImageProvider failed!res" + std::to_string((int)DFB_THIZNULL) + "\n", out);
    EXPECT_TRUE(ReadPixels(s).Solid(0, 0, 8, 8, kBack));
}

// The two screens the host draws on: widgets in 1280x720, on a surface of
// the same size or of 1920x1080.
struct Screen {
    const char* name;
    int srcX, dstX, srcY, dstY, width, height;
};
const Screen kScreens[] = {{"720p", 1, 1, 1, 1, 1280, 720},
                           {"1080p", 1280, 1920, 720, 1080, 1920, 1080}};

// A bitmap cut short (to nothing, within its tag or its header, no rows,
// some rows, part of a row, one byte missing). Cut before the draw (before or after its header
// was read), it is refused before any surface is made. Cut while
// it is drawn (after the draw has looked at the file, before DirectFB's
// provider reads it), the provider fails on it, having written what it
// decoded and left the rest of its surface as it found it. Either way
// nothing is drawn and the call fails: the target keeps every pixel, even
// where a surface of the same size was freed just before with other pixels
// in it.
// One case per screen and bitmap format (kRowsMissingFormats).
class BitmapWithRowsMissingTest : public BitmapDrawTest,
                                  public testing::WithParamInterface<std::tuple<int, int>>
{
};

const struct {
    const char* name;
    const char* id; // in the case's name
    int bpp;
    int width;
} kRowsMissingFormats[] = {{"24 bits", "24bits", 24, 40},
                           {"32 bits", "32bits", 32, 40},
                           {"24 bits, rows padded", "24bitsPadded", 24, 37}};

TEST_P(BitmapWithRowsMissingTest, DrawsNothing)
{
    const uint32_t kStale = 0xFF5A0F7E; // in no file and not the target's
    auto pixel = [](int x, int y) {
        return (uint32_t)(x * 5) | ((uint32_t)(y * 7) << 8) | (0x33u << 16);
    };
    const int kH = 30, kX = 100, kY = 50;
    const Screen& screen = kScreens[std::get<0>(GetParam())];
    const auto& f = kRowsMissingFormats[std::get<1>(GetParam())];
    {
        SCOPED_TRACE(testing::Message() << screen.name << ", " << f.name);
        Scale::SetCoeff(screen.srcX, screen.dstX, screen.srcY, screen.dstY);
        const int kW = f.width;
        const std::string whole = imagefiles::Bmp(kW, kH, f.bpp, false, pixel);
        const size_t pitch = (size_t)((f.bpp / 8 * kW + 3) & ~3);
        const size_t rows = whole.size() - pitch * kH; // where the rows start
        IDirectFBSurface* s = MakeSurface(screen.width, screen.height, DSPF_ARGB, f.name);
        // The whole file draws: its pixels are the colours a draw may show.
        DGIMAGEHDR* h = Header("whole.bmp", whole);
        ASSERT_NE(nullptr, h);
        FillPixels(s, kBack);
        testing::internal::CaptureStdout();
        const HRESULT r = DG_DrawBitmap(s, kX, kY, h);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(HR_OK, r) << out;
        const Pixels drawn = ReadPixels(s);
        std::set<uint32_t> fileColours;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                fileColours.insert(drawn.at(kX + x, kY + y));
        ASSERT_EQ(0u, fileColours.count(kBack));
        ASSERT_EQ(0u, fileColours.count(kStale));
        const struct {
            const char* name;
            size_t size;
            bool headerRead; // whether the header check takes the cut file
        } cuts[] = {
            {"empty", 0, false},
            {"in its tag", 1, false},
            {"in its header, before the size", 12, false},
            {"in its header, past the size", 40, true},
            {"no rows", rows, true},
            {"10 rows", rows + 10 * pitch, true},
            {"10 rows and 5 bytes", rows + 10 * pitch + 5, true},
            {"one byte short", whole.size() - 1, true},
        };
        enum When { BeforeItsHeader, AfterItsHeader, WhileDrawn };
        for (auto& cut : cuts)
            for (const When when : {BeforeItsHeader, AfterItsHeader, WhileDrawn}) {
                if (when == BeforeItsHeader && !cut.headerRead)
                    continue; // no header to draw with
                SCOPED_TRACE(cut.name);
                SCOPED_TRACE(when == BeforeItsHeader  ? "cut before its header was read"
                             : when == AfterItsHeader ? "cut after its header was read"
                                                      : "cut while drawn");
                const bool whileDrawn = when == WhileDrawn;
                const std::string path = dir + "/cut.bmp";
                DGIMAGEHDR* cutHeader =
                    Header("cut.bmp", when == BeforeItsHeader ? whole.substr(0, cut.size) : whole);
                ASSERT_NE(nullptr, cutHeader);
                if (when == AfterItsHeader)
                    testing_support::WriteFile(path, whole.substr(0, cut.size));
                // Cut when DirectFB is asked for the provider.
                DfbHook<&IDirectFB::CreateImageProvider> cutter(
                    dfbtest::Dfb(), [&](auto original, IDirectFB* self, const char* file,
                                        IDirectFBImageProvider** out) {
                        if (whileDrawn)
                            testing_support::WriteFile(path, whole.substr(0, cut.size));
                        return original(self, file, out);
                    });
                // A surface of the image's size, freed with other pixels in it.
                IDirectFBSurface* freed = nullptr;
                DFBSurfaceDescription d;
                memset(&d, 0, sizeof d);
                d.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT);
                d.width = kW;
                d.height = kH;
                ASSERT_EQ(DFB_OK, dfbtest::Dfb()->CreateSurface(dfbtest::Dfb(), &d, &freed));
                FillPixels(freed, kStale);
                freed->Release(freed);
                FillPixels(s, kBack);
                SurfaceRequests requests;
                requests.onCreate = [](const DFBSurfaceDescription*, IDirectFBSurface* made) {
                    Watch(made);
                };
                g_released = 0;
                testing::internal::CaptureStdout();
                EXPECT_EQ(HR_FAIL, DG_DrawBitmap(s, kX, kY, cutHeader));
                const std::string out = testing::internal::GetCapturedStdout();
                if (whileDrawn) {
                    // DirectFB refuses a header cut short when it
                    // reads it, rows missing when it renders.
                    EXPECT_TRUE(out.find("RenderTo failed!res") == 0 ||
                                out.find("CreateImageProvider failed!res") == 0)
                        << out;
                    EXPECT_EQ(1u, requests.sizes.size());
                    EXPECT_EQ(1, g_released) << "the provider's surface kept";
                } else {
                    EXPECT_EQ("DG_DrawBitmap: bitmap rows cut short!\n", out);
                    EXPECT_TRUE(requests.sizes.empty()) << "a surface made for missing rows";
                }
                const Pixels p = ReadPixels(s);
                int unwritten = 0, fromFile = 0;
                for (uint32_t v : p.words) {
                    if (v != kBack && !fileColours.count(v))
                        ++unwritten;
                    else if (v != kBack)
                        ++fromFile;
                }
                EXPECT_EQ(0, unwritten) << "pixels nobody wrote";
                EXPECT_EQ(0, fromFile) << "pixels of a failed draw";
            }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScreenAndFormat, BitmapWithRowsMissingTest,
                         testing::Combine(testing::Range(0, 2), testing::Range(0, 3)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::string(kScreens[std::get<0>(info.param)].name) + "_" +
                                    kRowsMissingFormats[std::get<1>(info.param)].id;
                         });

} // namespace
