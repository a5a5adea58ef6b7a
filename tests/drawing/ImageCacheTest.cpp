// The decoded-image cache from outside: files rewritten within their file
// system's second, the bytes many entries really take, a screen's frame (a
// full-screen background, a full-screen overlay and a handful of icons)
// redrawn from it at 720p and under the host's 1080p and 4K coordinate
// scales, one stretched box kept for an icon drawn at many places, and an
// entry too large for the cache leaving the others kept.
#include <gtest/gtest.h>
#include <malloc.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DfbFixture.h"
#include "FileBlock.h"
#include "FileClock.h"
#include "HeapPeak.h"
#include "ImageFiles.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"
#include "TestFiles.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELQUIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELQUIN_ASAN 1
#endif
#endif
#ifdef VELQUIN_ASAN
// The sanitizer's allocator reports what it hands out (mallinfo does not see it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using dfbtest::DfbTest;
using dfbtest::FillPixels;
using dfbtest::Pixels;
using dfbtest::ReadPixels;
using imagefiles::Solid;

namespace
{

const uint32_t kBack = 0xFF203040;
const uint32_t kRed = 0xFFFF0000;
const uint32_t kBlue = 0xFF0000FF;

// Bytes the process's heap hands out now.
size_t HeapInUse()
{
#ifdef VELQUIN_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// The surface released last to see that DirectFB has given back the others
// (DirectFbReleasesDone), larger than any a test makes.
const int kLastWidth = 4096, kLastHeight = 3072;

// Whether a surface asked for is that last one (not one a draw makes).
bool IsTheLastReleased(const DFBSurfaceDescription* d)
{
    return (d->flags & DSDESC_WIDTH) && (d->flags & DSDESC_HEIGHT) && d->width == kLastWidth &&
           d->height == kLastHeight;
}

// DirectFB gives back the memory of a released surface on a thread of its
// own, in the order of the releases, late on a busy machine. A surface larger
// than any a test makes is released after them; once its block is freed, so
// are theirs. A bound far beyond that thread's work (a minute) keeps a
// DirectFB that never gives it back from hanging the suite.
void DirectFbReleasesDone()
{
    IDirectFBSurface* last = dfbtest::NewSurface(kLastWidth, kLastHeight, DSPF_ARGB);
    ASSERT_NE(nullptr, last);
    last->Clear(last, 0, 0, 0, 0); // its memory made, if DirectFB waits for a use
    const size_t bytes = (size_t)kLastWidth * kLastHeight * 4;
    heappeak::WatchFreesFrom(bytes);
    const size_t held = HeapInUse();
    last->Release(last);
    // Its free seen, then the heap's count fallen by it (the allocator
    // counts a block freed after it tells of the free).
    for (int i = 0; i < 60000 && (heappeak::WatchedFrees() == 0 || HeapInUse() > held - bytes / 2);
         ++i)
        usleep(1000);
    const size_t freed = heappeak::WatchedFrees();
    heappeak::WatchFreesFrom(0);
    ASSERT_EQ(1u, freed) << "DirectFB did not give back a released surface within a minute";
    ASSERT_LE(HeapInUse(), held - bytes / 2) << "the heap kept a surface DirectFB gave back";
}

// The heap in use once DirectFB has given back every surface released so far.
size_t SettledHeapInUse()
{
    DirectFbReleasesDone();
    return HeapInUse();
}

class ImageCacheTest : public DfbTest
{
protected:
    void SetUp() override
    {
        DfbTest::SetUp();
        dir = testing_support::MakeTempDir("cache");
        DG_ImageCacheClear();
        oldLimit = DG_ImageCacheLimit(DG_IMAGE_CACHE_BY_SCREEN);
    }
    void TearDown() override
    {
        dfbtest::UnblockFileReads();
        dfbtest::WholeSecondFileTimes(false);
        dfbtest::ResetClock();
        for (DGIMAGEHDR* h : headers)
            DG_FreePngHeader(h);
        DG_ImageCacheKeepSurfaces(false);
        DG_ImageCacheClear();
        DG_ImageCacheLimit(oldLimit);
        Scale::SetCoeff(1, 1, 1, 1);
        DfbTest::TearDown();
    }
    // The header of the file (freed by the fixture), or null.
    DGIMAGEHDR* ReadHeader(const std::string& path)
    {
        DGIMAGEHDR* h = nullptr;
        testing::internal::CaptureStdout();
        const HRESULT r = DG_GetPngHeader(const_cast<char*>(path.c_str()), &h);
        testing::internal::GetCapturedStdout();
        if (r != HR_OK)
            return nullptr;
        headers.push_back(h);
        return h;
    }

    std::string dir;
    std::vector<DGIMAGEHDR*> headers;
    size_t oldLimit = 0;
};

// The PNG's bytes padded after its end to `size`: two images of one file
// size, as a rewrite that keeps the stamp needs.
std::string PngBytes(const std::string& scratch, const imagefiles::Png& png, size_t size)
{
    EXPECT_TRUE(imagefiles::WritePng(scratch, png));
    std::string bytes = testing_support::ReadFile(scratch);
    EXPECT_LE(bytes.size(), size);
    bytes.resize(size, '\0');
    return bytes;
}

// The file's times as the kernel keeps them (statx is not coarsened).
struct statx_timestamp ChangeTime(const std::string& path)
{
    struct statx sx;
    EXPECT_EQ(0, statx(AT_FDCWD, path.c_str(), 0, STATX_CTIME, &sx));
    return sx.stx_ctime;
}

// On a file system keeping whole seconds, a red PNG is used (drawn at its
// own size, drawn scaled, or its header read), then rewritten in place
// within the same second with a blue one of the same file size (the header
// case: another geometry): device, inode, size and both times stay as they
// were. The file's times are not clearly past when the first stamp is
// taken, so the second use reads the file again. So too where the writer
// puts the modification time back to a day before after each write (as a
// copy keeping times does): the change time alone is recent. Once the
// times are 3 s past, the file is kept and served from the cache again.
TEST_F(ImageCacheTest, FileRewrittenWithinItsSecondIsReadAgain)
{
    enum Use { OwnSize, Scaled, Header };
    const struct {
        const char* name;
        Use use;
        bool oldModificationTime; // put back to a day before after each write
    } cases[] = {{"drawn at its own size", OwnSize, false},
                 {"drawn scaled", Scaled, false},
                 {"header", Header, false},
                 {"drawn at its own size, modification time put back", OwnSize, true},
                 {"drawn scaled, modification time put back", Scaled, true},
                 {"header, modification time put back", Header, true}};
    IDirectFBSurface* s = MakeSurface(80, 40, DSPF_ARGB, "target");
    dfbtest::WholeSecondFileTimes(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const imagefiles::Png red = imagefiles::RgbaPng(64, 32, Solid(kRed));
        const imagefiles::Png blue =
            imagefiles::RgbaPng(c.use == Header ? 32 : 64, c.use == Header ? 64 : 32, Solid(kBlue));
        const std::string redBytes = PngBytes(dir + "/scratch.png", red, 4096);
        const std::string blueBytes = PngBytes(dir + "/scratch.png", blue, 4096);
        // The box drawn into, and what a use finds: the colour of the box's
        // pixels (or 0 when they are not all one colour), or the header's size.
        const int boxW = c.use == Scaled ? 40 : 64, boxH = c.use == Scaled ? 20 : 32;
        auto use = [&](const std::string& path, int* w, int* h) -> uint32_t {
            DGIMAGEHDR* hd = ReadHeader(path);
            if (!hd)
                return 0;
            *w = hd->width;
            *h = hd->height;
            if (c.use == Header)
                return 1;
            FillPixels(s, kBack);
            testing::internal::CaptureStdout();
            const HRESULT r =
                DG_DrawPngCommon(s, 4, 2, boxW, boxH, false, hd, 0, 0, 64, 32, COLORKEY_NONE, 0,
                                 ALPHAMODE_0, 255, 0, nullptr, false);
            testing::internal::GetCapturedStdout();
            const Pixels p = ReadPixels(s);
            if (r != HR_OK || p.Count(0, 0, 80, 40, kBack) != 80 * 40 - boxW * boxH)
                return 0;
            return p.Solid(4, 2, boxW, boxH, p.at(4, 2)) ? p.at(4, 2) : 0;
        };
        // Both writes within one second of the kernel's clock; tried again
        // in the rare run whose writes straddle a second.
        bool sameSecond = false;
        const struct timespec dayBefore = {time(nullptr) - 24 * 3600, 0};
        auto write = [&](const std::string& path, const std::string& bytes) {
            testing_support::WriteFile(path, bytes);
            const struct timespec times[2] = {{0, UTIME_OMIT}, dayBefore};
            if (c.oldModificationTime) {
                ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
            }
        };
        for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
            const std::string path =
                dir + "/" + std::to_string(&c - cases) + "-" + std::to_string(attempt) + ".png";
            write(path, redBytes);
            struct stat before;
            ASSERT_EQ(0, stat(path.c_str(), &before));
            const struct statx_timestamp written = ChangeTime(path);
            int w = 0, h = 0;
            const uint32_t first = use(path, &w, &h);
            write(path, blueBytes);
            struct stat after;
            ASSERT_EQ(0, stat(path.c_str(), &after));
            sameSecond = ChangeTime(path).tv_sec == written.tv_sec;
            if (!sameSecond)
                continue;
            // The stamp as the cache sees it is unchanged.
            ASSERT_EQ(before.st_ino, after.st_ino);
            ASSERT_EQ(before.st_size, after.st_size);
            ASSERT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
            ASSERT_EQ(before.st_ctim.tv_sec, after.st_ctim.tv_sec);
            ASSERT_EQ(0, after.st_ctim.tv_nsec);
            if (c.use == Header) {
                EXPECT_EQ(64, w);
                EXPECT_EQ(32, h);
            } else {
                EXPECT_EQ(kRed, first);
            }
            const uint32_t second = use(path, &w, &h);
            if (c.use == Header) {
                EXPECT_EQ(32, w);
                EXPECT_EQ(64, h);
            } else {
                EXPECT_EQ(kBlue, second) << std::hex << second;
            }

            // Times clearly past: read once more, then served while the
            // file cannot be read.
            dfbtest::LetFileTimesSettle();
            use(path, &w, &h);
            dfbtest::BlockFileReads(path);
            const uint32_t kept = use(path, &w, &h);
            if (c.use == Header) {
                EXPECT_EQ(32, w);
                EXPECT_EQ(64, h);
            } else {
                EXPECT_EQ(kBlue, kept) << std::hex << kept;
            }
            dfbtest::UnblockFileReads();
            dfbtest::ResetClock();
        }
        EXPECT_TRUE(sameSecond);
    }
}

// Whether a file is kept depends on how far its times are from the clock,
// on either side: a file written well after the clock's time (a clock not
// yet set at boot makes every file look so) or well before it is kept, its
// header and its decoded image served while the file cannot be read; one
// whose times are within 2 s of the clock, after or before, is read again.
TEST_F(ImageCacheTest, FilesAreKeptOnlyWhenTheirTimesAreFarFromTheClock)
{
    const int kDay = 24 * 3600;
    const struct {
        const char* name;
        int clockMoved; // seconds the clock is moved after the file is written
        bool kept;
    } cases[] = {
        {"file written a day after the clock's time", -kDay, true},
        {"file written a day before the clock's time", kDay, true},
        {"file written 1 s after the clock's time", -1, false},
        {"file written 1 s before the clock's time", 1, false},
        {"file just written", 0, false},
    };
    enum Use { Header, Image };
    IDirectFBSurface* s = MakeSurface(64, 32, DSPF_ARGB, "target");
    int n = 0;
    for (const auto& c : cases)
        for (Use use : {Header, Image}) {
            SCOPED_TRACE(std::string(c.name) + (use == Header ? ", header" : ", image"));
            const std::string path = dir + "/clock-" + std::to_string(n++) + ".png";
            ASSERT_TRUE(imagefiles::WritePng(path, imagefiles::RgbaPng(64, 32, Solid(kRed))));
            dfbtest::AdvanceClock(c.clockMoved);
            // The header, and the image drawn at its own size; 0 when either
            // fails, else the drawn colour.
            auto draw = [&](DGIMAGEHDR* hd) -> uint32_t {
                FillPixels(s, kBack);
                testing::internal::CaptureStdout();
                const HRESULT r =
                    DG_DrawPngCommon(s, 0, 0, 64, 32, false, hd, 0, 0, 64, 32, COLORKEY_NONE, 0,
                                     ALPHAMODE_0, 255, 0, nullptr, false);
                testing::internal::GetCapturedStdout();
                const Pixels p = ReadPixels(s);
                return r == HR_OK && p.Solid(0, 0, 64, 32, p.at(0, 0)) ? p.at(0, 0) : 0;
            };
            DGIMAGEHDR* first = ReadHeader(path);
            ASSERT_NE(nullptr, first);
            if (use == Image) {
                ASSERT_EQ(kRed, draw(first));
            }
            dfbtest::BlockFileReads(path);
            if (use == Header) {
                DGIMAGEHDR* again = ReadHeader(path);
                EXPECT_EQ(c.kept, again != nullptr);
                if (again) {
                    EXPECT_EQ(64, again->width);
                    EXPECT_EQ(32, again->height);
                }
            } else {
                EXPECT_EQ(c.kept ? kRed : 0, draw(first));
            }
            dfbtest::UnblockFileReads();
            dfbtest::ResetClock();
        }
}

// Headers of many distinct files (a photo folder): the cache's count stays
// within its limit, and what clearing it gives back to the heap, the bytes
// it really held, is within the limit and no more than it counted.
TEST_F(ImageCacheTest, ManyHeadersStayWithinTheLimitTheyAreCountedAt)
{
    const std::string bytes =
        PngBytes(dir + "/scratch.png", imagefiles::RgbaPng(16, 8, Solid(kRed)), 256);
    const std::string folder = dir + "/DCIM/Holidays in the mountains, summer";
    std::vector<std::string> paths;
    for (int i = 0; i < 4000; ++i) {
        paths.push_back(folder + "/IMG_" + std::to_string(100000 + i) + ".png");
        testing_support::WriteFile(paths.back(), bytes);
    }
    dfbtest::LetFileTimesSettle();
    const size_t limit = 256 << 10;
    DG_ImageCacheLimit(limit);
    DG_ImageCacheClear();
    for (const std::string& p : paths) {
        DGIMAGEHDR* h = nullptr;
        testing::internal::CaptureStdout();
        ASSERT_EQ(HR_OK, DG_GetPngHeader(const_cast<char*>(p.c_str()), &h));
        testing::internal::GetCapturedStdout();
        DG_FreePngHeader(h);
    }
    const size_t counted = DG_ImageCacheBytes();
    const size_t full = HeapInUse();
    DG_ImageCacheClear();
    const size_t held = full - HeapInUse();
    EXPECT_LE(counted, limit);
    EXPECT_LE(held, limit);
    EXPECT_GE(counted, held);
    EXPECT_GT(held, limit / 2); // the cache did fill its room
    EXPECT_EQ(0u, DG_ImageCacheBytes());
}

// Many small icons drawn twice while surfaces are kept (the keyboard's
// mode): DirectFB's surface over each kept image is counted with it, so the
// limit bounds what clearing the cache gives back to the heap.
TEST_F(ImageCacheTest, KeptSurfacesAreCountedWithTheirImages)
{
    const std::string bytes =
        PngBytes(dir + "/scratch.png", imagefiles::RgbaPng(8, 8, Solid(kRed)), 256);
    std::vector<std::string> paths;
    for (int i = 0; i < 2000; ++i) {
        paths.push_back(dir + "/icons/icon" + std::to_string(i) + ".png");
        testing_support::WriteFile(paths.back(), bytes);
    }
    dfbtest::LetFileTimesSettle();
    IDirectFBSurface* s = MakeSurface(64, 64, DSPF_ARGB, "target");
    const size_t limit = 1 << 20;
    DG_ImageCacheLimit(limit);
    DG_ImageCacheClear();
    DG_ImageCacheKeepSurfaces(true);
    for (const std::string& p : paths) {
        DGIMAGEHDR* h = ReadHeader(p);
        ASSERT_NE(nullptr, h) << p;
        for (int round = 0; round < 2; ++round) { // decoded, then from the cache
            testing::internal::CaptureStdout();
            const HRESULT r = DG_DrawPngCommon(s, 4, 4, 8, 8, false, h, 0, 0, 8, 8, COLORKEY_NONE,
                                               0, ALPHAMODE_0, 255, 0, nullptr, false);
            testing::internal::GetCapturedStdout();
            ASSERT_EQ(HR_OK, r) << p;
        }
    }
    for (DGIMAGEHDR* h : headers)
        DG_FreePngHeader(h);
    headers.clear();
    const size_t counted = DG_ImageCacheBytes();
    const size_t full = SettledHeapInUse();
    DG_ImageCacheKeepSurfaces(false);
    DG_ImageCacheClear();
    const size_t held = full - SettledHeapInUse();
    EXPECT_LE(counted, limit);
    EXPECT_LE(held, limit);
    EXPECT_GE(counted, held);
    EXPECT_GT(held, limit / 4); // the cache did fill its room (DirectFB's share varies)
    EXPECT_EQ(0u, DG_ImageCacheBytes());
}

// A screen's frame: a background over the whole screen (a 1920x1080 image
// into the 1280x720 the widgets work in), with or without a full-screen
// overlay over it (a 1x720 strip stretched over the screen, its top half
// the layer's transparent colour), and four 300x300 icons into 200x200
// boxes, at 720p and with the host's coefficients on a 1920x1080 and a
// 3840x2160 surface. The first frame keeps what it drew: the next one comes
// whole from the cache, while no file can be read, and is the same picture.
TEST_F(ImageCacheTest, ScreenFrameRedrawsFromTheCache)
{
    const struct {
        const char* name;
        int screenW, screenH;
    } screens[] = {{"720p", 1280, 720}, {"1080p", 1920, 1080}, {"4K", 3840, 2160}};
    const std::string background = dir + "/background.png";
    ASSERT_TRUE(imagefiles::WritePng(background, imagefiles::RgbaPng(1920, 1080, [](int x, int y) {
                                         return ((uint32_t)(x & 0xFF) << 24) |
                                                ((uint32_t)(y & 0xFF) << 16) | 0x80FFu;
                                     })));
    const std::string overlay = dir + "/overlay.png";
    ASSERT_TRUE(imagefiles::WritePng(overlay, imagefiles::RgbaPng(1, 720, [](int, int y) {
                                         return y < 360 ? (DG_TRANSPARENT_COLOR & 0xFFFFFFu) << 8
                                                        : 0x10000000u | (uint32_t)(y & 0xFF) << 8 |
                                                              0xFFu;
                                     })));
    std::vector<std::string> icons;
    for (int i = 0; i < 4; ++i) {
        icons.push_back(dir + "/icon" + std::to_string(i) + ".png");
        ASSERT_TRUE(imagefiles::WritePng(
            icons.back(), imagefiles::RgbaPng(300, 300, [i](int x, int y) {
                return ((uint32_t)(x * (i + 1)) << 24) | ((uint32_t)(y & 0xFF) << 8) | 0xFFu;
            })));
    }
    dfbtest::LetFileTimesSettle();
    for (const auto& screen : screens)
        for (bool withOverlay : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << screen.name << (withOverlay ? ", with the overlay" : ""));
            Scale::SetCoeff(1280, screen.screenW, 720, screen.screenH);
            IDirectFBSurface* s = MakeSurface(screen.screenW, screen.screenH, DSPF_ARGB, "screen");
            DG_ImageCacheClear();
            DGIMAGEHDR* bg = ReadHeader(background);
            ASSERT_NE(nullptr, bg);
            DGIMAGEHDR* over = ReadHeader(overlay);
            ASSERT_NE(nullptr, over);
            std::vector<DGIMAGEHDR*> iconHeaders;
            for (const std::string& icon : icons) {
                iconHeaders.push_back(ReadHeader(icon));
                ASSERT_NE(nullptr, iconHeaders.back());
            }
            // The results are checked outside the capture of the library's
            // output (a failure's message goes to the same output).
            auto frame = [&] {
                FillPixels(s, kBack);
                testing::internal::CaptureStdout();
                std::vector<HRESULT> results;
                results.push_back(DG_DrawPngCommon(s, 0, 0, 1280, 720, false, bg, 0, 0, 1920, 1080,
                                                   COLORKEY_NONE, 0, ALPHAMODE_0, 255, 0, nullptr,
                                                   false));
                if (withOverlay)
                    results.push_back(DG_DrawPngCommon(s, 0, 0, 1280, 720, false, over, 0, 0, 1,
                                                       720, COLORKEY_NONE, 0, ALPHAMODE_0, 255, 0,
                                                       nullptr, false));
                for (int i = 0; i < 4; ++i)
                    results.push_back(DG_DrawPngCommon(
                        s, 100 + 250 * i, 400, 200, 200, false, iconHeaders[i], 0, 0, 300, 300,
                        COLORKEY_NONE, 0, ALPHAMODE_0, 255, 0, nullptr, false));
                testing::internal::GetCapturedStdout();
                for (size_t i = 0; i < results.size(); ++i)
                    EXPECT_EQ(HR_OK, results[i]) << "image " << i << " of the frame";
                return ReadPixels(s);
            };
            const Pixels first = frame();
            EXPECT_EQ(0, first.Count(0, 0, screen.screenW, screen.screenH, kBack));
            // The overlay's lower half is over the background; its upper half
            // leaves the background as it is.
            auto overlaid = [&](int y) { return (first.at(0, y) & 0xFFFFFF00u) == 0xFF100000u; };
            EXPECT_EQ(withOverlay, overlaid(screen.screenH * 3 / 4));
            EXPECT_FALSE(overlaid(screen.screenH / 4));
            for (const std::string& path : {background, overlay})
                dfbtest::BlockFileReads(path);
            for (const std::string& icon : icons)
                dfbtest::BlockFileReads(icon);
            const Pixels again = frame();
            EXPECT_TRUE(first.words == again.words);
            dfbtest::UnblockFileReads();
        }
}

// Opaque colour of source pixel (x, y) of an icon: rows and columns apart.
uint32_t IconRgba(int x, int y)
{
    return ((uint32_t)(x * 5 & 0xFF) << 24) | ((uint32_t)(y * 3 & 0xFF) << 16) | 0x40FFu;
}

// Draws the header's whole image into the box; the library's output is
// dropped.
HRESULT DrawInto(IDirectFBSurface* s, DGIMAGEHDR* h, int x, int y, int w, int h2)
{
    testing::internal::CaptureStdout();
    const HRESULT r = DG_DrawPngCommon(s, x, y, w, h2, false, h, 0, 0, h->width, h->height,
                                       COLORKEY_NONE, 0, ALPHAMODE_0, 255, 0, nullptr, false);
    testing::internal::GetCapturedStdout();
    return r;
}

// One icon drawn into boxes of one size at six places of the screen, at
// 720p and under the host's 1080p scale, keeps one stretched box: the cache
// holds no more after the sixth place than after the first, the other five
// are served from it while the file cannot be read, and each place shows
// the icon as a draw with nothing kept shows it there.
TEST_F(ImageCacheTest, IconDrawnAtSixPlacesIsKeptOnce)
{
    const struct {
        const char* name;
        int screenW, screenH;
    } screens[] = {{"720p", 1280, 720}, {"1080p", 1920, 1080}};
    const int places[6][2] = {{0, 0}, {250, 0}, {500, 101}, {37, 401}, {999, 333}, {1119, 559}};
    const std::string path = dir + "/icon.png";
    ASSERT_TRUE(imagefiles::WritePng(path, imagefiles::RgbaPng(300, 300, IconRgba)));
    dfbtest::LetFileTimesSettle();
    DGIMAGEHDR* h = ReadHeader(path);
    ASSERT_NE(nullptr, h);
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        Scale::SetCoeff(1280, screen.screenW, 720, screen.screenH);
        // Each place drawn with nothing kept.
        IDirectFBSurface* expected =
            MakeSurface(screen.screenW, screen.screenH, DSPF_ARGB, "expected");
        FillPixels(expected, kBack);
        DG_ImageCacheLimit(0);
        for (const auto& at : places)
            ASSERT_EQ(HR_OK, DrawInto(expected, h, at[0], at[1], 160, 160));
        DG_ImageCacheLimit(DG_IMAGE_CACHE_BY_SCREEN);
        DG_ImageCacheClear();
        IDirectFBSurface* s = MakeSurface(screen.screenW, screen.screenH, DSPF_ARGB, "screen");
        FillPixels(s, kBack);
        ASSERT_EQ(HR_OK, DrawInto(s, h, places[0][0], places[0][1], 160, 160));
        const size_t once = DG_ImageCacheBytes();
        const size_t box = (size_t)Scale::AdjustW(160) * Scale::AdjustH(160) * 4;
        EXPECT_GE(once, box);
        EXPECT_LT(once, 2 * box);
        dfbtest::BlockFileReads(path);
        for (int i = 1; i < 6; ++i)
            EXPECT_EQ(HR_OK, DrawInto(s, h, places[i][0], places[i][1], 160, 160)) << "place " << i;
        dfbtest::UnblockFileReads();
        EXPECT_EQ(once, DG_ImageCacheBytes());
        EXPECT_TRUE(ReadPixels(expected).words == ReadPixels(s).words);
    }
}

// A scaled draw keeps the box's stretched pixels only, not the whole
// decoded image beside them: the cache holds less than both, a redraw of
// the box is served while the file cannot be read, a draw at the image's
// own size is not.
TEST_F(ImageCacheTest, ScaledDrawKeepsItsStretchedPixelsOnly)
{
    const std::string path = dir + "/icon.png";
    ASSERT_TRUE(imagefiles::WritePng(path, imagefiles::RgbaPng(300, 300, IconRgba)));
    dfbtest::LetFileTimesSettle();
    DGIMAGEHDR* h = ReadHeader(path);
    ASSERT_NE(nullptr, h);
    IDirectFBSurface* s = MakeSurface(400, 400, DSPF_ARGB, "target");
    ASSERT_EQ(HR_OK, DrawInto(s, h, 10, 10, 160, 160));
    const size_t box = 160 * 160 * 4, image = 300 * 300 * 4;
    EXPECT_GE(DG_ImageCacheBytes(), box);
    EXPECT_LT(DG_ImageCacheBytes(), box + image);
    dfbtest::BlockFileReads(path);
    EXPECT_EQ(HR_OK, DrawInto(s, h, 10, 10, 160, 160));
    EXPECT_EQ(HR_FAIL, DrawInto(s, h, 10, 10, 300, 300));
}

// Icons of many files, each stretched into a box (surfaces not kept): what
// clearing the cache gives back to the heap, the bytes it really held, is
// within 8 bytes per file of what it counted (the allocator's overhead is
// estimated; the heap's count has some slack of its own): each
// box is counted with its key, its record and its index as with its
// pixels, each over 8 bytes.
TEST_F(ImageCacheTest, StretchedBoxesAreCountedAtWhatTheyHold)
{
    const std::string bytes =
        PngBytes(dir + "/scratch.png", imagefiles::RgbaPng(8, 8, IconRgba), 512);
    std::vector<std::string> paths;
    for (int i = 0; i < 2000; ++i) {
        paths.push_back(dir + "/icons/icon" + std::to_string(1000 + i) + ".png");
        testing_support::WriteFile(paths.back(), bytes);
    }
    dfbtest::LetFileTimesSettle();
    IDirectFBSurface* s = MakeSurface(32, 32, DSPF_ARGB, "target");
    DG_ImageCacheLimit(64 << 20);
    DG_ImageCacheClear();
    for (const std::string& p : paths) {
        DGIMAGEHDR* h = ReadHeader(p);
        ASSERT_NE(nullptr, h) << p;
        ASSERT_EQ(HR_OK, DrawInto(s, h, 1, 1, 12, 6)) << p;
    }
    for (DGIMAGEHDR* hd : headers)
        DG_FreePngHeader(hd);
    headers.clear();
    const size_t counted = DG_ImageCacheBytes();
    const size_t full = SettledHeapInUse();
    DG_ImageCacheClear();
    const size_t held = full - SettledHeapInUse();
    EXPECT_GE(counted + 8 * paths.size(), held);
#if __SIZEOF_POINTER__ == 8 && !defined(VELQUIN_ASAN)
    // The allocator the estimate is modelled on (the sanitizer's reports the
    // bytes asked for, 32-bit targets' blocks are smaller): no more either.
    EXPECT_LE(counted, held + 8 * paths.size());
#endif
    EXPECT_GT(held, paths.size() * 12 * 6 * 4); // every box kept
}

// An image whose entry alone is over the limit (its pixels within it, its
// record and key past it), at its own size or stretched, is not kept, and
// the images kept before it stay.
TEST_F(ImageCacheTest, EntryOverTheLimitLeavesTheOthersKept)
{
    const struct {
        const char* name;
        int imageW, imageH;
    } cases[] = {{"at its own size", 256, 256}, {"stretched", 128, 128}};
    const size_t limit = 256 * 256 * 4;
    std::vector<std::string> icons;
    for (int i = 0; i < 4; ++i) {
        icons.push_back(dir + "/small" + std::to_string(i) + ".png");
        ASSERT_TRUE(imagefiles::WritePng(icons.back(), imagefiles::RgbaPng(16, 16, IconRgba)));
    }
    auto largePath = [&](const auto& c) {
        return dir + "/large" + std::to_string(&c - cases) + ".png";
    };
    for (const auto& c : cases)
        ASSERT_TRUE(
            imagefiles::WritePng(largePath(c), imagefiles::RgbaPng(c.imageW, c.imageH, IconRgba)));
    dfbtest::LetFileTimesSettle();
    IDirectFBSurface* s = MakeSurface(300, 300, DSPF_ARGB, "target");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DG_ImageCacheLimit(limit);
        DG_ImageCacheClear();
        std::vector<DGIMAGEHDR*> small;
        for (const std::string& icon : icons) {
            small.push_back(ReadHeader(icon));
            ASSERT_NE(nullptr, small.back());
            ASSERT_EQ(HR_OK, DrawInto(s, small.back(), 0, 0, 16, 16));
        }
        const std::string large = largePath(c);
        DGIMAGEHDR* hl = ReadHeader(large);
        ASSERT_NE(nullptr, hl);
        const size_t before = DG_ImageCacheBytes();
        ASSERT_EQ(HR_OK, DrawInto(s, hl, 0, 0, 256, 256));
        EXPECT_EQ(before, DG_ImageCacheBytes());
        dfbtest::BlockFileReads(large);
        for (const std::string& icon : icons)
            dfbtest::BlockFileReads(icon);
        for (DGIMAGEHDR* hd : small)
            EXPECT_EQ(HR_OK, DrawInto(s, hd, 0, 0, 16, 16));
        EXPECT_EQ(HR_FAIL, DrawInto(s, hl, 0, 0, 256, 256));
        dfbtest::UnblockFileReads();
    }
}

// Drawn into a 3840x2160 surface (or a larger one: the room stops there),
// the cache holds two and a half times its pixels, 82,944,000 bytes, and no
// more: many images of 4 MiB each drawn at their own size fill it to within
// one image, the least recently drawn going.
TEST_F(ImageCacheTest, CacheHoldsTwoAndAHalfOfTheLargestScreen)
{
    const size_t room = (size_t)3840 * 2160 * 4 * 5 / 2;
    const size_t image = 1024 * 1024 * 4;
    const std::string bytes = PngBytes(
        dir + "/scratch.png",
        imagefiles::RgbaPng(1024, 1024, [](int x, int y) { return IconRgba(x, y) ^ (x * y) << 8; }),
        1 << 22);
    std::vector<std::string> paths;
    for (int i = 0; i < 24; ++i) {
        paths.push_back(dir + "/photo" + std::to_string(i) + ".png");
        testing_support::WriteFile(paths.back(), bytes);
    }
    dfbtest::LetFileTimesSettle();
    for (const int width : {3840, 4096}) {
        SCOPED_TRACE(width);
        IDirectFBSurface* s = MakeSurface(width, width * 9 / 16, DSPF_ARGB, "screen");
        DG_ImageCacheClear();
        for (const std::string& p : paths) {
            DGIMAGEHDR* h = ReadHeader(p);
            ASSERT_NE(nullptr, h) << p;
            ASSERT_EQ(HR_OK, DrawInto(s, h, 0, 0, 1024, 1024)) << p;
        }
        EXPECT_LE(DG_ImageCacheBytes(), room);
        EXPECT_GT(DG_ImageCacheBytes(), room - image - image / 8);
        for (DGIMAGEHDR* h : headers)
            DG_FreePngHeader(h);
        headers.clear();
    }
}

} // namespace

namespace
{

// Draws the source rectangle of the header's image into the box, with the
// colour key or without; the library's output is dropped.
HRESULT DrawPart(IDirectFBSurface* s, DGIMAGEHDR* h, int x, int y, int w, int h2, int sx, int sy,
                 int sw, int sh, bool keyed, unsigned key)
{
    testing::internal::CaptureStdout();
    const HRESULT r = DG_DrawPngCommon(s, (unsigned)x, (unsigned)y, w, h2, false, h, sx, sy, sw, sh,
                                       keyed ? COLORKEY_SRC : COLORKEY_NONE, key, ALPHAMODE_0, 255,
                                       0, nullptr, false);
    testing::internal::GetCapturedStdout();
    return r;
}

// Widgets in 640x360 (the host's 1280x720 halved, to keep the surfaces
// small) on surfaces of the host's 720p, 1080p and 4K coefficients: one case
// each.
const struct CutScreen {
    const char* name;
    int screenW, screenH;
} kCutScreens[] = {{"720p", 640, 360}, {"1080p", 960, 540}, {"4K", 1920, 1080}};

void PrintTo(const CutScreen& s, std::ostream* os)
{
    *os << s.name;
}

class BoxCutByTheSurfaceTest : public ImageCacheTest, public testing::WithParamInterface<CutScreen>
{
};

// A box of one size drawn whole, then partly off the surface (cut on each
// side and at a corner) or within a clip rectangle: every part it shows is
// what a draw with nothing kept shows there, at 720p and under the host's
// 1080p and 4K scales, with the colour key and without, for two source
// rectangles of the file. (A cut box is stretched on its visible columns
// alone, which differ from the whole box's at the cut by a column.)
TEST_P(BoxCutByTheSurfaceTest, DrawsAsWithNothingKept)
{
    const int kWidgetsW = 640, kWidgetsH = 360;
    const unsigned key = 0xFF000000u | (IconRgba(7, 11) >> 8);
    const std::string path = dir + "/icon.png";
    ASSERT_TRUE(imagefiles::WritePng(path, imagefiles::RgbaPng(300, 300, IconRgba)));
    dfbtest::LetFileTimesSettle();
    DGIMAGEHDR* h = ReadHeader(path);
    ASSERT_NE(nullptr, h);
    const struct {
        int sx, sy, sw, sh;
    } sources[] = {{0, 0, 300, 300}, {7, 11, 133, 71}};
    const struct {
        int w, h;
    } boxes[] = {{160, 160}, {97, 211}};
    const CutScreen& screen = GetParam();
    {
        Scale::SetCoeff(kWidgetsW, screen.screenW, kWidgetsH, screen.screenH);
        IDirectFBSurface* s = MakeSurface(screen.screenW, screen.screenH, DSPF_ARGB, "screen");
        IDirectFBSurface* expected =
            MakeSurface(screen.screenW, screen.screenH, DSPF_ARGB, "expected");
        for (const auto& src : sources)
            for (const auto& b : boxes)
                for (bool keyed : {false, true}) {
                    // Places in widget coordinates; a clip rectangle (on the
                    // surface) over the box's middle where w is not 0.
                    const struct {
                        int x, y;
                        DFBRegion clip;
                    } places[] = {{-1, 5, {}},
                                  {kWidgetsW - b.w * 2 / 3, 100, {}},
                                  {100, -b.h / 3, {}},
                                  {kWidgetsW - b.w / 4, kWidgetsH - b.h / 4, {}},
                                  {100,
                                   100,
                                   {Scale::AdjustX(130), Scale::AdjustY(120), Scale::AdjustX(150),
                                    Scale::AdjustY(170)}}};
                    for (const auto& at : places) {
                        SCOPED_TRACE(testing::Message()
                                     << screen.name << ", source " << src.sx << "," << src.sy << " "
                                     << src.sw << "x" << src.sh << ", box " << b.w << "x" << b.h
                                     << " at " << at.x << "," << at.y
                                     << (at.clip.x2 ? ", clipped" : "")
                                     << (keyed ? ", keyed" : ""));
                        const DFBRegion* clip = at.clip.x2 ? &at.clip : nullptr;
                        DG_ImageCacheLimit(0);
                        FillPixels(expected, kBack);
                        expected->SetClip(expected, clip);
                        ASSERT_EQ(HR_OK, DrawPart(expected, h, at.x, at.y, b.w, b.h, src.sx, src.sy,
                                                  src.sw, src.sh, keyed, key));
                        expected->SetClip(expected, nullptr);
                        DG_ImageCacheLimit(DG_IMAGE_CACHE_BY_SCREEN);
                        DG_ImageCacheClear();
                        ASSERT_EQ(HR_OK, DrawPart(s, h, 0, 0, b.w, b.h, src.sx, src.sy, src.sw,
                                                  src.sh, keyed, key));
                        ASSERT_GT(DG_ImageCacheBytes(), 0u);
                        FillPixels(s, kBack);
                        s->SetClip(s, clip);
                        ASSERT_EQ(HR_OK, DrawPart(s, h, at.x, at.y, b.w, b.h, src.sx, src.sy,
                                                  src.sw, src.sh, keyed, key));
                        s->SetClip(s, nullptr);
                        const Pixels want = ReadPixels(expected), got = ReadPixels(s);
                        if (clip) { // only the clip rectangle drawn
                            EXPECT_EQ(kBack, want.at(clip->x1 - 1, clip->y1 + 1));
                            EXPECT_NE(kBack, want.at(clip->x1 + 1, clip->y1 + 1));
                            EXPECT_EQ(kBack, want.at(clip->x2 + 1, clip->y2 - 1));
                        }
                        size_t differ = 0;
                        for (size_t i = 0; i < want.words.size(); ++i)
                            differ += want.words[i] != got.words[i];
                        EXPECT_EQ(0u, differ);
                    }
                }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, BoxCutByTheSurfaceTest, testing::ValuesIn(kCutScreens),
                         [](const testing::TestParamInfo<CutScreen>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace
{

// At the limit's edge: an image whose entry, with its path's share and the
// tables' buckets, takes one byte more than the limit is not kept and the
// images kept before it stay; at exactly the limit it is kept (the others
// make room). So too for DirectFB's surface kept over an image drawn again
// from the cache: one byte over, the surface is not kept, and neither the
// image nor the others go. Measured: the bytes the cache holds with that
// image alone.
TEST_F(ImageCacheTest, EntryAtTheLimitsEdge)
{
    const std::string large = dir + "/large.png";
    ASSERT_TRUE(imagefiles::WritePng(large, imagefiles::RgbaPng(128, 128, IconRgba)));
    std::vector<std::string> icons;
    for (int i = 0; i < 4; ++i) {
        icons.push_back(dir + "/small" + std::to_string(i) + ".png");
        ASSERT_TRUE(imagefiles::WritePng(icons.back(), imagefiles::RgbaPng(16, 16, IconRgba)));
    }
    dfbtest::LetFileTimesSettle();
    IDirectFBSurface* s = MakeSurface(300, 300, DSPF_ARGB, "target");
    std::vector<DGIMAGEHDR*> small;
    for (const std::string& icon : icons) {
        small.push_back(ReadHeader(icon));
        ASSERT_NE(nullptr, small.back());
    }
    DGIMAGEHDR* hl = ReadHeader(large);
    ASSERT_NE(nullptr, hl);
    const size_t kSurface = 8 << 10; // a kept surface as the cache counts it
    const struct {
        const char* name;
        int w, h;
        bool keepSurfaces; // and the image drawn twice: its surface kept
    } draws[] = {{"at its own size", 128, 128, false},
                 {"stretched", 200, 150, false},
                 {"its surface kept", 128, 128, true}};
    for (const auto& d : draws) {
        SCOPED_TRACE(d.name);
        DG_ImageCacheLimit(64 << 20);
        DG_ImageCacheClear();
        ASSERT_EQ(HR_OK, DrawInto(s, hl, 0, 0, d.w, d.h));
        const size_t alone = DG_ImageCacheBytes() + (d.keepSurfaces ? kSurface : 0);
        ASSERT_GT(alone, (size_t)d.w * d.h * 4);
        for (const bool over : {true, false}) {
            SCOPED_TRACE(over ? "one byte over" : "at the limit");
            const size_t limit = over ? alone - 1 : alone;
            DG_ImageCacheLimit(limit);
            DG_ImageCacheClear();
            DG_ImageCacheKeepSurfaces(d.keepSurfaces);
            for (DGIMAGEHDR* hd : small)
                ASSERT_EQ(HR_OK, DrawInto(s, hd, 0, 0, 16, 16));
            const size_t before = DG_ImageCacheBytes();
            ASSERT_GT(before, 0u);
            for (int i = 0; i < (d.keepSurfaces ? 2 : 1); ++i)
                ASSERT_EQ(HR_OK, DrawInto(s, hl, 0, 0, d.w, d.h));
            EXPECT_LE(DG_ImageCacheBytes(), limit);
            if (over) { // the image kept without its surface, or not at all
                if (d.keepSurfaces)
                    EXPECT_GT(DG_ImageCacheBytes(), before + d.w * d.h * 4);
                else
                    EXPECT_EQ(before, DG_ImageCacheBytes());
            }
            DG_ImageCacheKeepSurfaces(false);
            dfbtest::BlockFileReads(large);
            EXPECT_EQ(over && !d.keepSurfaces ? HR_FAIL : HR_OK, DrawInto(s, hl, 0, 0, d.w, d.h));
            if (over) {
                for (const std::string& icon : icons)
                    dfbtest::BlockFileReads(icon);
                for (DGIMAGEHDR* hd : small)
                    EXPECT_EQ(HR_OK, DrawInto(s, hd, 0, 0, 16, 16));
            }
            dfbtest::UnblockFileReads();
        }
    }
}

} // namespace

namespace
{

// Four threads draw icons (three files, one with a colour key) into boxes
// of several sizes, whole and cut by their surfaces, under the host's 1.5
// scale, while a fifth clears the cache, sets small limits, lets images go
// and turns the keeping of surfaces on and off (as the keyboard does):
// every draw shows what a draw with nothing kept shows. The threads'
// surfaces are their own, two ARGB and two RGB16 (laid through the work
// surface the cache keeps for one draw at a time); the cache is shared.
TEST_F(ImageCacheTest, DrawsFromSeveralThreadsShowWhatNothingKeptShows)
{
    Scale::SetCoeff(320, 480, 180, 270);
    const unsigned key = 0xFF000000u | (IconRgba(3, 4) >> 8);
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(dir + "/icon" + std::to_string(i) + ".png");
        ASSERT_TRUE(imagefiles::WritePng(
            paths.back(), imagefiles::RgbaPng(100 + 20 * i, 90,
                                              [i](int x, int y) { return IconRgba(x + i, y); })));
    }
    dfbtest::LetFileTimesSettle();
    std::vector<DGIMAGEHDR*> hs;
    for (const std::string& p : paths) {
        hs.push_back(ReadHeader(p));
        ASSERT_NE(nullptr, hs.back());
    }
    struct Case {
        int icon, x, y, w, h;
        bool keyed;
    };
    std::vector<Case> cases;
    const int places[][2] = {{10, 10}, {200, 100}, {-20, 50}, {290, 150}, {40, -25}};
    const int sizes[][2] = {{60, 60}, {45, 71}, {100, 90}};
    for (int icon = 0; icon < 3; ++icon)
        for (const auto& at : places)
            for (const auto& size : sizes)
                cases.push_back({icon, at[0], at[1], size[0], size[1], icon == 2});
    auto draw = [&](IDirectFBSurface* s, const Case& c) {
        DGIMAGEHDR* h = hs[c.icon];
        FillPixels(s, kBack);
        const HRESULT r = DG_DrawPngCommon(
            s, (unsigned)c.x, (unsigned)c.y, c.w, c.h, false, h, 0, 0, h->width, h->height,
            c.keyed ? COLORKEY_SRC : COLORKEY_NONE, key, ALPHAMODE_0, 255, 0, nullptr, false);
        return r == HR_OK ? ReadPixels(s).words : std::vector<uint32_t>();
    };
    testing::internal::CaptureStdout();
    const DFBSurfacePixelFormat formats[] = {DSPF_ARGB, DSPF_RGB16};
    DG_ImageCacheLimit(0);
    std::vector<std::vector<uint32_t>> expected[2];
    for (int f = 0; f < 2; ++f) {
        IDirectFBSurface* ref = MakeSurface(480, 270, formats[f], "reference");
        for (const Case& c : cases)
            expected[f].push_back(draw(ref, c));
    }
    DG_ImageCacheLimit(DG_IMAGE_CACHE_BY_SCREEN);
    std::vector<IDirectFBSurface*> surfaces;
    for (int t = 0; t < 4; ++t)
        surfaces.push_back(MakeSurface(480, 270, formats[t % 2], "thread"));
    std::atomic<int> wrong{0}, done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            unsigned r = 12345u + t;
            for (int i = 0; i < 300; ++i) {
                r = r * 1103515245u + 12345u;
                const size_t n = (r >> 8) % cases.size();
                if (draw(surfaces[t], cases[n]) != expected[t % 2][n])
                    ++wrong;
            }
            ++done;
        });
    threads.emplace_back([&] {
        const size_t limits[] = {DG_IMAGE_CACHE_BY_SCREEN, 64 << 10, 200 << 10, 0};
        for (int i = 0; done < 4; ++i) {
            DG_ImageCacheLimit(limits[i % 4]);
            DG_ImageCacheKeepSurfaces(i % 3 == 0);
            DG_ImageCacheRelease(paths[i % 3].c_str());
            if (i % 5 == 0)
                DG_ImageCacheClear();
            usleep(2000);
        }
    });
    for (std::thread& t : threads)
        t.join();
    DG_ImageCacheKeepSurfaces(false);
    testing::internal::GetCapturedStdout();
    for (const auto& byFormat : expected)
        for (const auto& e : byFormat)
            ASSERT_FALSE(e.empty());
    EXPECT_EQ(0, wrong.load());
}

} // namespace

namespace
{

// Several surfaces of different sizes: the room follows the largest drawn
// into so far. Images of 1 MiB drawn at their own size fill the cache to
// within one image of two and a half 1280x720 screens; once a 1920x1080
// surface is drawn into, to within one of two and a half of those, and
// drawing into the 1280x720 surface again keeps that room. In a process of
// its own: the room never shrinks, and other tests draw into larger ones.
TEST_F(ImageCacheTest, RoomFollowsTheLargestSurfaceDrawnInto)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const size_t image = 512 * 512 * 4;
    const std::string bytes = PngBytes(
        dir + "/scratch.png",
        imagefiles::RgbaPng(512, 512, [](int x, int y) { return IconRgba(x, y) ^ (x * y) << 8; }),
        image);
    std::vector<std::string> paths;
    for (int i = 0; i < 24; ++i) {
        paths.push_back(dir + "/photo" + std::to_string(i) + ".png");
        testing_support::WriteFile(paths.back(), bytes);
    }
    dfbtest::LetFileTimesSettle();
    const size_t room720 = (size_t)1280 * 720 * 4 * 5 / 2;
    const size_t room1080 = (size_t)1920 * 1080 * 4 * 5 / 2;
    // Bytes kept after drawing every image into a surface of the size.
    auto fill = [&](int w, int h) -> size_t {
        IDirectFBSurface* s = MakeSurface(w, h, DSPF_ARGB, "screen");
        for (const std::string& p : paths) {
            DGIMAGEHDR* hd = ReadHeader(p);
            if (!hd || DrawInto(s, hd, 0, 0, 512, 512) != HR_OK)
                return 0;
        }
        return DG_ImageCacheBytes();
    };
    auto within = [&](size_t bytes, size_t room) {
        return bytes <= room && bytes > room - image - image / 8;
    };
    auto check = [&] {
        const size_t first = fill(1280, 720);
        const size_t larger = fill(1920, 1080);
        const size_t after = fill(1280, 720);
        fprintf(stderr, "kept: %zu, %zu, %zu\n", first, larger, after);
        _exit(within(first, room720) && within(larger, room1080) && within(after, room1080) ? 0
                                                                                            : 1);
    };
    EXPECT_EXIT(check(), testing::ExitedWithCode(0), "");
}

} // namespace

namespace
{

// A 1000x1000 image drawn into 800x600 boxes at six places of a 1920x1080
// surface, then redrawn twelve times over them from the box the first draw
// kept: onto an ARGB surface, and onto an RGB16 one with surfaces kept (as
// the keyboard keeps them) and without. No redraw takes a block of the box's
// size from the heap at any moment, and the heap in use after each is what
// it was after the first draw (once DirectFB has let go of what the redraw
// released). An ARGB surface takes the box with next to nothing; an RGB16
// one, through a work surface of a few rows: with surfaces kept, the first
// redraw's, kept for the others until keeping ends; without, one each.
TEST_F(ImageCacheTest, RedrawFromAKeptBoxTakesNothingOfItsSize)
{
    const std::string path = dir + "/photo.png";
    ASSERT_TRUE(imagefiles::WritePng(path, imagefiles::RgbaPng(1000, 1000, IconRgba)));
    dfbtest::LetFileTimesSettle();
    DGIMAGEHDR* h = ReadHeader(path);
    ASSERT_NE(nullptr, h);
    const int places[6][2] = {{0, 0}, {1120, 0}, {0, 480}, {1120, 480}, {560, 240}, {301, 77}};
    // Some slack for what DirectFB's threads allocate meanwhile.
    const size_t box = 800 * 600 * 4, little = box / 16;
    const struct {
        const char* name;
        DFBSurfacePixelFormat format;
        bool keepSurfaces;
    } targets[] = {{"ARGB", DSPF_ARGB, false},
                   {"RGB16, surfaces kept", DSPF_RGB16, true},
                   {"RGB16", DSPF_RGB16, false}};
    for (const auto& t : targets) {
        SCOPED_TRACE(t.name);
        DFBSurfaceDescription d;
        memset(&d, 0, sizeof d);
        d.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
        d.width = 1920;
        d.height = 1080;
        d.pixelformat = t.format;
        IDirectFBSurface* s = nullptr;
        ASSERT_EQ(DFB_OK, dfb->CreateSurface(dfb, &d, &s));
        std::unique_ptr<IDirectFBSurface, void (*)(IDirectFBSurface*)> held(
            s, [](IDirectFBSurface* s) { s->Release(s); });
        FillPixels(s, 0);
        DG_ImageCacheClear();
        DG_ImageCacheKeepSurfaces(t.keepSurfaces);
        ASSERT_EQ(HR_OK, DrawInto(s, h, places[0][0], places[0][1], 800, 600));
        ASSERT_GE(DG_ImageCacheBytes(), box);
        const size_t after = SettledHeapInUse();
        dfbtest::BlockFileReads(path); // every redraw from the kept box
        // The surfaces the redraws make besides those over the kept box.
        int workMade = 0, boxSized = 0;
        dfbtest::SurfaceRequests requests;
        requests.beforeCreate = [&](const DFBSurfaceDescription* d) {
            if (IsTheLastReleased(d))
                return;
            workMade += !(d->flags & DSDESC_PREALLOCATED);
            boxSized += !(d->flags & DSDESC_PREALLOCATED) && d->height >= 600;
        };
        for (int i = 1; i <= 12; ++i) {
            const int* at = places[i % 6];
            testing::internal::CaptureStdout();
            heappeak::Start();
            const HRESULT r =
                DG_DrawPngCommon(s, at[0], at[1], 800, 600, false, h, 0, 0, 1000, 1000,
                                 COLORKEY_NONE, 0, ALPHAMODE_0, 255, 0, nullptr, false);
            const heappeak::Usage used = heappeak::Stop();
            testing::internal::GetCapturedStdout();
            ASSERT_EQ(HR_OK, r) << "redraw " << i;
            const long long rise = (long long)SettledHeapInUse() - (long long)after;
            printf("[ heap     ] %s, redraw %d: peak %zu bytes, in use %+lld bytes\n", t.name, i,
                   used.peakBytes, rise);
            const bool making = t.format != DSPF_ARGB && (i == 1 || !t.keepSurfaces);
            EXPECT_LT(used.peakBytes, making ? box / 4 : little) << "redraw " << i;
            ASSERT_LT(rise, (long long)box / 8) << "redraw " << i;
        }
        dfbtest::UnblockFileReads();
        EXPECT_EQ(t.format == DSPF_ARGB ? 0 : t.keepSurfaces ? 1 : 12, workMade);
        EXPECT_EQ(0, boxSized);
        // DirectFB holds the last surface a surface blitted from until its
        // next blit: the surface drawn into goes first.
        held.reset();
        if (t.keepSurfaces) { // the work surface goes as keeping ends
            const size_t kept = SettledHeapInUse();
            DG_ImageCacheKeepSurfaces(false);
            const long long released = (long long)kept - (long long)SettledHeapInUse();
            printf("[ heap     ] %s: %lld bytes released as keeping ends\n", t.name, released);
            EXPECT_GT(released, (long long)little);
        }
    }
}

} // namespace

namespace
{

// Every pixel of the surface a raw value of its format's size, each
// different from its neighbours (the alpha and unused bits included).
void FillNoise(IDirectFBSurface* s)
{
    int w = 0, h = 0;
    s->GetSize(s, &w, &h);
    DFBSurfacePixelFormat f = DSPF_UNKNOWN;
    s->GetPixelFormat(s, &f);
    void* data;
    int pitch;
    ASSERT_EQ(DFB_OK, s->Lock(s, DSLF_WRITE, &data, &pitch));
    const int bpp = DFB_BYTES_PER_PIXEL(f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = (uint32_t)x * 2654435761u ^ (uint32_t)y * 40503u;
            v ^= v >> 13;
            memcpy(static_cast<uint8_t*>(data) + (size_t)y * pitch + (size_t)x * bpp, &v, bpp);
        }
    s->Unlock(s);
}

// Copies every pixel of `from` into `to` (of its size and format).
void CopyPixels(IDirectFBSurface* to, IDirectFBSurface* from)
{
    to->SetBlittingFlags(to, DSBLIT_NOFX);
    to->SetClip(to, nullptr);
    to->Blit(to, from, nullptr, 0, 0);
}

// Pixels of two surfaces of one size and format whose bytes differ.
size_t Differing(IDirectFBSurface* a, IDirectFBSurface* b)
{
    int w = 0, h = 0;
    a->GetSize(a, &w, &h);
    DFBSurfacePixelFormat f = DSPF_UNKNOWN;
    a->GetPixelFormat(a, &f);
    const int bpp = DFB_BYTES_PER_PIXEL(f);
    void *pa, *pb;
    int pitchA, pitchB;
    if (a->Lock(a, DSLF_READ, &pa, &pitchA) != DFB_OK)
        return (size_t)-1;
    if (b->Lock(b, DSLF_READ, &pb, &pitchB) != DFB_OK) {
        a->Unlock(a);
        return (size_t)-1;
    }
    size_t n = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* ra = static_cast<const uint8_t*>(pa) + (size_t)y * pitchA;
        const uint8_t* rb = static_cast<const uint8_t*>(pb) + (size_t)y * pitchB;
        if (memcmp(ra, rb, (size_t)w * bpp) != 0)
            for (int x = 0; x < w; ++x)
                n += memcmp(ra + (size_t)x * bpp, rb + (size_t)x * bpp, bpp) != 0;
    }
    b->Unlock(b);
    a->Unlock(a);
    return n;
}

// A stretched box laid over a target of any format through a work surface
// of the box's size, as the reference for the redraws: the target's
// pixels copied into an ARGB work surface, the box's pixels blitted on it
// with the layer's transparent colour as source key, and the result copied
// back (within the target's clip). `stretched` is an ARGB surface of the
// target's size holding the box's pixels in `box` (on the surface; its part
// inside the surface is laid). DirectFB's own calls, apart from the layer.
void LayThroughWorkSurface(IDirectFB* dfb, IDirectFBSurface* target, IDirectFBSurface* stretched,
                           DFBRectangle box)
{
    DFBSurfaceDescription d;
    memset(&d, 0, sizeof d);
    d.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
    target->GetSize(target, &d.width, &d.height);
    const int x1 = std::max(box.x, 0), y1 = std::max(box.y, 0);
    const int x2 = std::min(box.x + box.w, d.width), y2 = std::min(box.y + box.h, d.height);
    ASSERT_TRUE(x2 > x1 && y2 > y1);
    const DFBRectangle visible = {x1, y1, x2 - x1, y2 - y1}, work0 = {0, 0, x2 - x1, y2 - y1};
    d.width = visible.w;
    d.height = visible.h;
    d.pixelformat = DSPF_ARGB;
    IDirectFBSurface* work = nullptr;
    ASSERT_EQ(DFB_OK, dfb->CreateSurface(dfb, &d, &work));
    work->SetBlittingFlags(work, DSBLIT_NOFX);
    work->Blit(work, target, &visible, 0, 0);
    stretched->SetSrcColorKey(stretched, (DG_TRANSPARENT_COLOR >> 16) & 0xFF,
                              (DG_TRANSPARENT_COLOR >> 8) & 0xFF, DG_TRANSPARENT_COLOR & 0xFF);
    work->SetBlittingFlags(work, DSBLIT_SRC_COLORKEY);
    work->Blit(work, stretched, &visible, 0, 0);
    target->SetBlittingFlags(target, DSBLIT_NOFX);
    target->Blit(target, work, &work0, visible.x, visible.y);
    work->Release(work);
}

// A surface a kept box is laid on: its size (1920x1080 under the host's
// scale) and its pixel format.
struct LayTarget {
    const char* screen;
    int screenW, screenH;
    const char* format;
    DFBSurfacePixelFormat pixelFormat;
};

// Every format the layer draws into (ARGB, RGB32, RGB16, ARGB1555, ARGB4444,
// RGB332, LUT8), at 1280x720 and at 1920x1080. Under emulation, where the
// whole table takes minutes, the host's scale is sampled: ARGB (a box laid
// straight onto it) and RGB16 (laid through the strip), the two ways a kept
// box is laid; every format still runs at 1280x720.
std::vector<LayTarget> LayTargets()
{
    const struct {
        const char* name;
        DFBSurfacePixelFormat format;
    } formats[] = {{"ARGB", DSPF_ARGB},         {"RGB32", DSPF_RGB32},
                   {"RGB16", DSPF_RGB16},       {"ARGB1555", DSPF_ARGB1555},
                   {"ARGB4444", DSPF_ARGB4444}, {"RGB332", DSPF_RGB332},
                   {"LUT8", DSPF_LUT8}};
    std::vector<LayTarget> targets;
    for (const auto& f : formats)
        targets.push_back({"720p", 1280, 720, f.name, f.format});
    for (const auto& f : formats)
#ifdef VELQUIN_TEST_EMULATED
        if (f.format == DSPF_ARGB || f.format == DSPF_RGB16)
#endif
            targets.push_back({"1080p", 1920, 1080, f.name, f.format});
    return targets;
}

// (As gtest names the case's parameter.)
void PrintTo(const LayTarget& t, std::ostream* os)
{
    *os << t.screen << ", " << t.format;
}

class KeptBoxLayTest : public ImageCacheTest, public testing::WithParamInterface<LayTarget>
{
};

// A box laid from the box an earlier draw kept shows what the same draw
// shows with nothing kept, and what the way through a work surface of the
// box's size showed, pixel for pixel: on a surface of the target's size and
// format whose pixels are noise, for boxes taller and shorter than the strip
// a target of another format is laid through and one over the whole screen,
// with the colour key and without, whole, cut by the surface and within a
// clip rectangle, and with surfaces kept (the keyboard's mode: one work
// surface serves every draw) and not.
TEST_P(KeptBoxLayTest, LaysAsThroughAWorkSurfaceOfItsSize)
{
    const LayTarget& screen = GetParam();
    const unsigned key = 0xFF000000u | (IconRgba(7, 11) >> 8);
    const std::string path = dir + "/icon.png";
    ASSERT_TRUE(imagefiles::WritePng(path, imagefiles::RgbaPng(300, 300, IconRgba)));
    dfbtest::LetFileTimesSettle();
    DGIMAGEHDR* h = ReadHeader(path);
    ASSERT_NE(nullptr, h);
    struct Box {
        int w, h;
    };
    const Box boxes[] = {{160, 160}, {97, 41}, {1280, 720}};
    struct Place {
        int x, y;
        DFBRegion clip; // on the surface, where x2 is not 0
    };
    auto placesOf = [](const Box& b) {
        std::vector<Place> places = {{0, 0, {}}};
        if (b.w < 1280)
            places.insert(places.end(),
                          {{13, 17, {}},
                           {1280 - b.w / 2, 720 - b.h / 3, {}},
                           {100,
                            50,
                            {Scale::AdjustX(110), Scale::AdjustY(60), Scale::AdjustX(100 + b.w / 2),
                             Scale::AdjustY(50 + b.h / 2)}}});
        return places;
    };
    size_t laidFromKept = 0;
    Scale::SetCoeff(1280, screen.screenW, 720, screen.screenH);
    IDirectFBSurface* stretched =
        MakeSurface(screen.screenW, screen.screenH, DSPF_ARGB, "stretched");
    const DFBSurfacePixelFormat format = screen.pixelFormat;
    IDirectFBSurface* noise = MakeSurface(screen.screenW, screen.screenH, format);
    FillNoise(noise);
    IDirectFBSurface* expected = MakeSurface(screen.screenW, screen.screenH, format, "expected");
    IDirectFBSurface* before = MakeSurface(screen.screenW, screen.screenH, format, "before");
    IDirectFBSurface* s = MakeSurface(screen.screenW, screen.screenH, format, "screen");
    for (const Box& b : boxes) {
        const std::vector<Place> places = placesOf(b);
        for (size_t k = 0; k < places.size(); ++k)
            for (bool keyed : {false, true}) {
                // Surfaces kept or not in turn, each way with the key and without.
                const Place& at = places[k];
                const bool keep = (k + keyed) % 2 == 0;
                SCOPED_TRACE(testing::Message()
                             << screen.screen << ", " << screen.format << ", box " << b.w << "x"
                             << b.h << " at " << at.x << "," << at.y
                             << (at.clip.x2 ? ", clipped" : "") << (keyed ? ", keyed" : "")
                             << (keep ? ", surfaces kept" : ""));
                const DFBRegion* clip = at.clip.x2 ? &at.clip : nullptr;
                auto drawAt = [&](IDirectFBSurface* into, const Place& p) {
                    testing::internal::CaptureStdout();
                    const HRESULT r =
                        DG_DrawPngCommon(into, p.x, p.y, b.w, b.h, false, h, 0, 0, 300, 300,
                                         keyed ? COLORKEY_SRC : COLORKEY_NONE, key, ALPHAMODE_0,
                                         255, 0, nullptr, false);
                    testing::internal::GetCapturedStdout();
                    return r;
                };
                auto draw = [&](IDirectFBSurface* into) { return drawAt(into, at); };
                // Nothing kept: the box's pixels alone, and the
                // draw over the noise.
                DG_ImageCacheLimit(0);
                FillPixels(stretched, DG_TRANSPARENT_COLOR);
                ASSERT_EQ(HR_OK, draw(stretched));
                CopyPixels(expected, noise);
                expected->SetClip(expected, clip);
                ASSERT_EQ(HR_OK, draw(expected));
                expected->SetClip(expected, nullptr);
                CopyPixels(before, noise);
                before->SetClip(before, clip);
                LayThroughWorkSurface(dfb, before, stretched,
                                      {Scale::AdjustX(at.x), Scale::AdjustY(at.y),
                                       Scale::AdjustW(b.w), Scale::AdjustH(b.h)});
                before->SetClip(before, nullptr);
                // The box kept by a draw at the top left corner, then
                // laid over the noise at the place.
                DG_ImageCacheLimit(DG_IMAGE_CACHE_BY_SCREEN);
                DG_ImageCacheClear();
                DG_ImageCacheKeepSurfaces(keep);
                ASSERT_EQ(HR_OK, drawAt(s, places[0]));
                ASSERT_GT(DG_ImageCacheBytes(), 0u);
                CopyPixels(s, noise);
                const bool whole = at.x + b.w <= 1280 && at.y + b.h <= 720;
                if (whole) // then laid from the kept box alone
                    dfbtest::BlockFileReads(path);
                s->SetClip(s, clip);
                const HRESULT r = draw(s);
                s->SetClip(s, nullptr);
                dfbtest::UnblockFileReads();
                DG_ImageCacheKeepSurfaces(false);
                ASSERT_EQ(HR_OK, r);
                laidFromKept += whole;
                EXPECT_EQ(0u, Differing(expected, s));
                EXPECT_EQ(0u, Differing(before, s));
                const size_t drawn = Differing(noise, s);
                EXPECT_GT(drawn, 0u);
                EXPECT_NE((size_t)-1, drawn);
            }
    }
    // Seven places (with the key and without) leave the box whole.
    EXPECT_EQ(2u * 7, laidFromKept);
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, KeptBoxLayTest, testing::ValuesIn(LayTargets()),
                         [](const testing::TestParamInfo<LayTarget>& info) {
                             return std::string(info.param.screen) + "_" + info.param.format;
                         });

} // namespace

namespace
{

// Pairs of draws of one file into boxes the surface shows whole that differ
// in one thing only the stretched pixels depend on (the box's width or
// height, a side of the source rectangle, the colour key on or off, or its
// colour): the second, drawn after the first kept its box, shows what it
// shows with nothing kept, at 720p and under the host's 1080p scale. The
// image holds blocks of both key colours and one of 0 (a key of 0 takes
// them, no key leaves them), so either key takes pixels the other leaves.
TEST_F(ImageCacheTest, KeptBoxServesOnlyDrawsOfItsOwnKind)
{
    const unsigned key1 = 0xFF102030u, key2 = 0xFFC0B0A0u;
    const std::string path = dir + "/icon.png";
    ASSERT_TRUE(imagefiles::WritePng(path, imagefiles::RgbaPng(120, 120, [&](int x, int y) {
                                         if (x < 40 && y < 40)
                                             return key1 << 8 | 0xFFu;
                                         if (x >= 70 && y >= 70)
                                             return key2 << 8 | 0xFFu;
                                         if (x >= 70 && y < 30)
                                             return 0u;
                                         return IconRgba(x, y);
                                     })));
    dfbtest::LetFileTimesSettle();
    DGIMAGEHDR* h = ReadHeader(path);
    ASSERT_NE(nullptr, h);
    struct Draw {
        int w, h;
        int sx, sy, sw, sh;
        bool keyed;
        unsigned key;
    };
    const Draw base = {100, 100, 10, 10, 100, 100, true, key1};
    auto with = [&](auto change) {
        Draw d = base;
        change(d);
        return d;
    };
    const struct {
        const char* name;
        Draw first, second;
    } pairs[] = {
        {"another height", base, with([](Draw& d) { d.h = 60; })},
        {"another width", base, with([](Draw& d) { d.w = 60; })},
        {"another source left", base, with([](Draw& d) { d.sx = 20; })},
        {"another source top", base, with([](Draw& d) { d.sy = 20; })},
        {"another source width", base, with([](Draw& d) { d.sw = 90; })},
        {"another source height", base, with([](Draw& d) { d.sh = 90; })},
        {"another key colour", base, with([&](Draw& d) { d.key = key2; })},
        {"keyed after not keyed", with([](Draw& d) { d.keyed = false; }), base},
        {"not keyed after keyed", base, with([](Draw& d) { d.keyed = false; })},
        {"a key of 0 after no key", with([](Draw& d) { d.keyed = false, d.key = 0; }),
         with([](Draw& d) { d.key = 0; })},
        {"no key after a key of 0", with([](Draw& d) { d.key = 0; }),
         with([](Draw& d) { d.keyed = false, d.key = 0; })},
    };
    const struct {
        const char* name;
        int screenW, screenH;
    } screens[] = {{"720p", 1280, 720}, {"1080p", 1920, 1080}};
    auto draw = [&](IDirectFBSurface* s, const Draw& d) {
        testing::internal::CaptureStdout();
        const HRESULT r = DG_DrawPngCommon(s, 30, 20, d.w, d.h, false, h, d.sx, d.sy, d.sw, d.sh,
                                           d.keyed ? COLORKEY_SRC : COLORKEY_NONE, d.key,
                                           ALPHAMODE_0, 255, 0, nullptr, false);
        testing::internal::GetCapturedStdout();
        return r;
    };
    for (const auto& screen : screens) {
        Scale::SetCoeff(1280, screen.screenW, 720, screen.screenH);
        IDirectFBSurface* s = MakeSurface(screen.screenW, screen.screenH, DSPF_ARGB, "screen");
        IDirectFBSurface* expected =
            MakeSurface(screen.screenW, screen.screenH, DSPF_ARGB, "expected");
        for (const auto& p : pairs) {
            SCOPED_TRACE(testing::Message() << screen.name << ", " << p.name);
            DG_ImageCacheLimit(0);
            FillPixels(expected, kBack);
            ASSERT_EQ(HR_OK, draw(expected, p.second));
            DG_ImageCacheLimit(DG_IMAGE_CACHE_BY_SCREEN);
            DG_ImageCacheClear();
            ASSERT_EQ(HR_OK, draw(s, p.first));
            ASSERT_GT(DG_ImageCacheBytes(), 0u);
            FillPixels(s, kBack);
            ASSERT_EQ(HR_OK, draw(s, p.second));
            const Pixels want = ReadPixels(expected), got = ReadPixels(s);
            size_t differ = 0;
            for (size_t i = 0; i < want.words.size(); ++i)
                differ += want.words[i] != got.words[i];
            EXPECT_EQ(0u, differ);
            // The second draw drew, and both keys' blocks are in its box.
            EXPECT_LT(want.Count(0, 0, screen.screenW, screen.screenH, kBack),
                      screen.screenW * screen.screenH);
        }
    }
}

} // namespace

namespace
{

// With surfaces kept, four threads redraw boxes of their own images from
// the cache onto RGB16 surfaces of their own, each box laid through many
// strips of the work surface: the cache lends its work surface to one draw
// at a time (the others make their own), so every redraw shows its own
// image alone.
TEST_F(ImageCacheTest, KeptWorkSurfaceServesOneDrawAtATime)
{
    const int kThreads = 4;
    std::vector<DGIMAGEHDR*> hs;
    for (int t = 0; t < kThreads; ++t) {
        const std::string path = dir + "/photo" + std::to_string(t) + ".png";
        ASSERT_TRUE(imagefiles::WritePng(path, imagefiles::RgbaPng(64, 64, [t](int x, int y) {
                                             return IconRgba(x + 50 * t, y);
                                         })));
        dfbtest::LetFileTimesSettle();
        hs.push_back(ReadHeader(path));
        ASSERT_NE(nullptr, hs.back());
    }
    auto draw = [&](IDirectFBSurface* s, int t) {
        FillPixels(s, kBack);
        const HRESULT r = DG_DrawPngCommon(s, 3, 5, 300, 400, false, hs[t], 0, 0, 64, 64,
                                           COLORKEY_NONE, 0, ALPHAMODE_0, 255, 0, nullptr, false);
        return r == HR_OK ? ReadPixels(s).words : std::vector<uint32_t>();
    };
    testing::internal::CaptureStdout();
    std::vector<IDirectFBSurface*> surfaces;
    std::vector<std::vector<uint32_t>> expected;
    DG_ImageCacheLimit(0);
    for (int t = 0; t < kThreads; ++t) {
        surfaces.push_back(MakeSurface(320, 420, DSPF_RGB16, "thread"));
        expected.push_back(draw(surfaces.back(), t));
    }
    DG_ImageCacheLimit(DG_IMAGE_CACHE_BY_SCREEN);
    DG_ImageCacheKeepSurfaces(true);
    for (int t = 0; t < kThreads; ++t)
        draw(surfaces[t], t); // each box kept
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i)
                if (draw(surfaces[t], t) != expected[t])
                    ++wrong;
        });
    for (std::thread& t : threads)
        t.join();
    DG_ImageCacheKeepSurfaces(false);
    testing::internal::GetCapturedStdout();
    for (const auto& e : expected)
        ASSERT_FALSE(e.empty());
    EXPECT_EQ(0, wrong.load());
}

} // namespace

namespace
{

// An RGB16 surface (as other formats than ARGB are laid through the work
// surface) with noise in it, and the picture of draws with nothing kept.
class WorkSurfaceTest : public ImageCacheTest
{
protected:
    void SetUp() override
    {
        ImageCacheTest::SetUp();
        const std::string path = dir + "/icon.png";
        ASSERT_TRUE(imagefiles::WritePng(path, imagefiles::RgbaPng(300, 300, IconRgba)));
        dfbtest::LetFileTimesSettle();
        h = ReadHeader(path);
        ASSERT_NE(nullptr, h);
        noise = MakeSurface(640, 480, DSPF_RGB16);
        FillNoise(noise);
        s = MakeSurface(640, 480, DSPF_RGB16, "screen");
        expected = MakeSurface(640, 480, DSPF_RGB16, "expected");
    }
    HRESULT Draw(IDirectFBSurface* into, int x, int y, int w, int h2)
    {
        testing::internal::CaptureStdout();
        const HRESULT r = DG_DrawPngCommon(into, x, y, w, h2, false, h, 0, 0, 300, 300,
                                           COLORKEY_NONE, 0, ALPHAMODE_0, 255, 0, nullptr, false);
        lastOutput = testing::internal::GetCapturedStdout();
        return r;
    }
    // The box drawn with nothing kept over the noise, into `into` (the
    // cache is emptied).
    void Expect(IDirectFBSurface* into, int x, int y, int w, int h2)
    {
        const size_t old = DG_ImageCacheLimit(0);
        CopyPixels(into, noise);
        ASSERT_EQ(HR_OK, Draw(into, x, y, w, h2));
        DG_ImageCacheLimit(old);
    }

    DGIMAGEHDR* h = nullptr;
    IDirectFBSurface* noise = nullptr;
    IDirectFBSurface* s = nullptr;
    IDirectFBSurface* expected = nullptr;
    std::string lastOutput;
};

// Work surfaces the draws make (not those over kept pixels).
struct WorkSurfacesMade {
    WorkSurfacesMade()
    {
        requests.beforeCreate = [this](const DFBSurfaceDescription* d) {
            made += !(d->flags & DSDESC_PREALLOCATED) && !IsTheLastReleased(d);
        };
    }
    int made = 0;
    dfbtest::SurfaceRequests requests;
};

// A surface of the noise's size and format made apart from the fixture,
// released by the caller (DirectFB holds the last surface a surface blitted
// from until that surface's next blit or its end).
std::unique_ptr<IDirectFBSurface, void (*)(IDirectFBSurface*)> OwnSurface(int w, int h)
{
    IDirectFBSurface* s = dfbtest::NewSurface(w, h, DSPF_RGB16);
    EXPECT_NE(nullptr, s);
    return {s, [](IDirectFBSurface* s) {
                if (s)
                    s->Release(s);
            }};
}

// With surfaces kept, boxes of three widths redrawn in turn, each from the
// box it kept: one work surface serves the narrower boxes after a wider
// one, and a wider box has one of its width made in its place (the one
// before goes); each box is laid whole. Once keeping ends and the cache is
// emptied (and the surface drawn into is gone), the heap holds no more than
// before.
TEST_F(WorkSurfaceTest, OneServesKeptBoxesNoWiderThanItself)
{
    const struct {
        int x, y, w, h;
    } boxes[] = {{5, 5, 500, 40}, {10, 100, 200, 200}, {20, 60, 600, 300}};
    std::vector<IDirectFBSurface*> pictures;
    for (const auto& b : boxes) {
        pictures.push_back(MakeSurface(640, 480, DSPF_RGB16, "expected"));
        Expect(pictures.back(), b.x, b.y, b.w, b.h);
    }
    auto target = OwnSurface(640, 480);
    ASSERT_TRUE(target);
    const size_t before = SettledHeapInUse();
    DG_ImageCacheKeepSurfaces(true);
    for (const auto& b : boxes)
        ASSERT_EQ(HR_OK, Draw(target.get(), b.x, b.y, b.w, b.h)); // each kept
    WorkSurfacesMade work;
    dfbtest::BlockFileReads(h->filename);
    for (int round = 0; round < 2; ++round)
        for (const auto& b : boxes) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", box " << b.w << "x" << b.h);
            CopyPixels(target.get(), noise);
            ASSERT_EQ(HR_OK, Draw(target.get(), b.x, b.y, b.w, b.h));
            EXPECT_EQ(0u, Differing(pictures[&b - boxes], target.get()));
        }
    EXPECT_EQ(2, work.made); // the 500 wide one, then the 600 wide one
    target.reset();
    DG_ImageCacheKeepSurfaces(false);
    DG_ImageCacheClear();
    EXPECT_LE(SettledHeapInUse(), before + (64 << 10));
}

// Keeping ends, and starts again, while a redraw holds the kept work
// surface (from inside DirectFB's blit onto the surface drawn into): the
// redraw goes on with it and lets it go at its end, and the next redraw
// has one kept anew that serves the one after it. Once keeping ends and the
// cache is emptied (and the surface drawn into is gone), neither is left on
// the heap.
TEST_F(WorkSurfaceTest, KeepingEndsWhileARedrawHoldsIt)
{
    Expect(expected, 30, 40, 600, 240);
    auto target = OwnSurface(640, 480);
    ASSERT_TRUE(target);
    IDirectFBSurface* s = target.get();
    const size_t before = SettledHeapInUse();
    DG_ImageCacheKeepSurfaces(true);
    ASSERT_EQ(HR_OK, Draw(s, 30, 40, 600, 240));
    ASSERT_EQ(HR_OK, Draw(s, 30, 40, 600, 240)); // the work surface kept
    int blits = 0;
    CopyPixels(s, noise);
    {
        dfbtest::DfbHook<&IDirectFBSurface::Blit> hook(
            s, [&](auto original, IDirectFBSurface* self, IDirectFBSurface* from,
                   const DFBRectangle_C* rect, int x, int y) {
                if (blits++ == 0) {
                    DG_ImageCacheKeepSurfaces(false);
                    DG_ImageCacheKeepSurfaces(true);
                }
                return original(self, from, rect, x, y);
            });
        dfbtest::BlockFileReads(h->filename);
        ASSERT_EQ(HR_OK, Draw(s, 30, 40, 600, 240));
    }
    EXPECT_GT(blits, 1);
    EXPECT_EQ(0u, Differing(expected, s));
    WorkSurfacesMade work;
    for (int i = 0; i < 2; ++i) {
        CopyPixels(s, noise);
        ASSERT_EQ(HR_OK, Draw(s, 30, 40, 600, 240));
        EXPECT_EQ(0u, Differing(expected, s));
    }
    EXPECT_EQ(1, work.made);
    target.reset();
    DG_ImageCacheKeepSurfaces(false);
    DG_ImageCacheClear();
    EXPECT_LE(SettledHeapInUse(), before + (64 << 10));
}

// DirectFB refusing the work surface, or the surface over the kept box: the
// redraw fails with the layer's message and leaves the surface as it was,
// with surfaces kept and not. An ARGB surface needs no work surface.
TEST_F(WorkSurfaceTest, RefusedSurfacesFailTheRedraw)
{
    IDirectFBSurface* argb = MakeSurface(640, 480, DSPF_ARGB, "argb");
    IDirectFBSurface* argbNoise = MakeSurface(640, 480, DSPF_ARGB);
    FillNoise(argbNoise);
    IDirectFBSurface* argbExpected = MakeSurface(640, 480, DSPF_ARGB, "argb expected");
    DG_ImageCacheLimit(0);
    CopyPixels(argbExpected, argbNoise);
    ASSERT_EQ(HR_OK, Draw(argbExpected, 30, 40, 320, 240));
    DG_ImageCacheLimit(DG_IMAGE_CACHE_BY_SCREEN);
    for (bool keep : {false, true})
        for (bool overKept : {false, true})
            for (bool rgb16 : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << (rgb16 ? "RGB16" : "ARGB")
                             << (overKept ? ", over the kept box" : ", work surface")
                             << (keep ? ", surfaces kept" : ""));
                IDirectFBSurface* target = rgb16 ? s : argb;
                DG_ImageCacheKeepSurfaces(keep);
                DG_ImageCacheClear();
                ASSERT_EQ(HR_OK, Draw(target, 30, 40, 320, 240)); // kept
                CopyPixels(target, rgb16 ? noise : argbNoise);
                HRESULT r;
                {
                    dfbtest::DfbHook<&IDirectFB::CreateSurface> hook(
                        dfb, [&](auto original, IDirectFB* self, const DFBSurfaceDescription* d,
                                 IDirectFBSurface** out) {
                            const bool over = (d->flags & DSDESC_PREALLOCATED) != 0;
                            return over == overKept ? DFB_NOVIDEOMEMORY : original(self, d, out);
                        });
                    r = Draw(target, 30, 40, 320, 240);
                }
                DG_ImageCacheKeepSurfaces(false);
                if (rgb16 || overKept) {
                    EXPECT_EQ(HR_FAIL, r);
                    EXPECT_NE(std::string::npos,
                              lastOutput.find("XXXXXXXXXX - SW dec PNG - alloc memory fail!!!! "))
                        << lastOutput;
                    EXPECT_EQ(0u, Differing(target, rgb16 ? noise : argbNoise));
                } else {
                    EXPECT_EQ(HR_OK, r);
                    EXPECT_EQ(0u, Differing(argbExpected, argb));
                }
            }
}

// A redraw from a kept box leaves the surface's blitting state as a draw
// that keeps nothing leaves it: a host that set blending before the draw
// and blits after it without setting its flags, then blends without
// setting the Porter-Duff rule, sees what it sees after a draw that keeps
// nothing, on ARGB and RGB16 surfaces.
TEST_F(WorkSurfaceTest, RedrawLeavesTheSurfaceStateAsADrawThatKeepsNothing)
{
    IDirectFBSurface* keyed = MakeSurface(64, 64, DSPF_ARGB);
    FillPixels(keyed, 0xFF00FF00u);
    FillPixels(keyed, 0, 0, 32, 64, 0x80FF0000u);
    keyed->SetSrcColorKey(keyed, 0x00, 0xFF, 0x00);
    for (DFBSurfacePixelFormat format : {DSPF_ARGB, DSPF_RGB16}) {
        SCOPED_TRACE(format == DSPF_ARGB ? "ARGB" : "RGB16");
        IDirectFBSurface* from = MakeSurface(640, 480, format);
        FillNoise(from);
        auto host = [&](IDirectFBSurface* into, bool keep) {
            CopyPixels(into, from);
            into->SetBlittingFlags(into, DSBLIT_BLEND_ALPHACHANNEL);
            into->SetPorterDuff(into, DSPD_SRC_OVER);
            const size_t old = DG_ImageCacheLimit(keep ? DG_IMAGE_CACHE_BY_SCREEN : 0);
            if (keep) {
                DG_ImageCacheClear();
                EXPECT_EQ(HR_OK, Draw(into, 30, 40, 320, 240));
                CopyPixels(into, from);
                into->SetBlittingFlags(into, DSBLIT_BLEND_ALPHACHANNEL);
                into->SetPorterDuff(into, DSPD_SRC_OVER);
            }
            EXPECT_EQ(HR_OK, Draw(into, 30, 40, 320, 240));
            DG_ImageCacheLimit(old);
            into->Blit(into, keyed, nullptr, 100, 100);
            into->SetBlittingFlags(into, DSBLIT_BLEND_ALPHACHANNEL);
            into->Blit(into, keyed, nullptr, 200, 100);
        };
        IDirectFBSurface* want = MakeSurface(640, 480, format, "want");
        IDirectFBSurface* got = MakeSurface(640, 480, format, "got");
        host(want, false);
        host(got, true);
        EXPECT_EQ(0u, Differing(want, got));
    }
}

} // namespace
