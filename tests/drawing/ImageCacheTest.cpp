// The decoded-image cache from outside: files rewritten within their file
// system's second, the bytes many entries really take, and a screen's frame
// (a full-screen background and a handful of icons) redrawn from it at 720p
// and under the host's 1080p coordinate scale.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "DfbFixture.h"
#include "FileBlock.h"
#include "FileClock.h"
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
// taken, so the second use reads the file again. Once its times are 3 s
// past, the file is kept and served from the cache again.
TEST_F(ImageCacheTest, FileRewrittenWithinItsSecondIsReadAgain)
{
    enum Use { OwnSize, Scaled, Header };
    const struct {
        const char* name;
        Use use;
    } cases[] = {{"drawn at its own size", OwnSize}, {"drawn scaled", Scaled}, {"header", Header}};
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
        for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
            const std::string path =
                dir + "/" + std::to_string(c.use) + "-" + std::to_string(attempt) + ".png";
            testing_support::WriteFile(path, redBytes);
            struct stat before;
            ASSERT_EQ(0, stat(path.c_str(), &before));
            const struct statx_timestamp written = ChangeTime(path);
            int w = 0, h = 0;
            const uint32_t first = use(path, &w, &h);
            testing_support::WriteFile(path, blueBytes);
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
    const size_t full = HeapInUse();
    DG_ImageCacheKeepSurfaces(false);
    DG_ImageCacheClear();
    const size_t held = full - HeapInUse();
    EXPECT_LE(counted, limit);
    EXPECT_LE(held, limit);
    EXPECT_GE(counted, held);
    EXPECT_GT(held, limit / 4); // the cache did fill its room (DirectFB's share varies)
    EXPECT_EQ(0u, DG_ImageCacheBytes());
}

// A screen's frame: a background over the whole screen (a 1920x1080 image
// into the 1280x720 the widgets work in) and four 300x300 icons into
// 200x200 boxes, at 720p and with the host's coefficients on a 1920x1080
// surface. The first frame keeps what it drew: the next one comes whole
// from the cache, while no file can be read, and is the same picture.
TEST_F(ImageCacheTest, ScreenFrameRedrawsFromTheCache)
{
    const struct {
        const char* name;
        int screenW, screenH;
    } screens[] = {{"720p", 1280, 720}, {"1080p", 1920, 1080}};
    const std::string background = dir + "/background.png";
    ASSERT_TRUE(imagefiles::WritePng(background, imagefiles::RgbaPng(1920, 1080, [](int x, int y) {
                                         return ((uint32_t)(x & 0xFF) << 24) |
                                                ((uint32_t)(y & 0xFF) << 16) | 0x80FFu;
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
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        Scale::SetCoeff(1280, screen.screenW, 720, screen.screenH);
        IDirectFBSurface* s = MakeSurface(screen.screenW, screen.screenH, DSPF_ARGB, "screen");
        DG_ImageCacheClear();
        DGIMAGEHDR* bg = ReadHeader(background);
        ASSERT_NE(nullptr, bg);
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
            for (int i = 0; i < 4; ++i)
                results.push_back(DG_DrawPngCommon(s, 100 + 250 * i, 400, 200, 200, false,
                                                   iconHeaders[i], 0, 0, 300, 300, COLORKEY_NONE, 0,
                                                   ALPHAMODE_0, 255, 0, nullptr, false));
            testing::internal::GetCapturedStdout();
            for (size_t i = 0; i < results.size(); ++i)
                EXPECT_EQ(HR_OK, results[i])
                    << (i ? "icon " + std::to_string(i - 1) : "background");
            return ReadPixels(s);
        };
        const Pixels first = frame();
        EXPECT_EQ(0, first.Count(0, 0, screen.screenW, screen.screenH, kBack));
        dfbtest::BlockFileReads(background);
        for (const std::string& icon : icons)
            dfbtest::BlockFileReads(icon);
        const Pixels again = frame();
        EXPECT_TRUE(first.words == again.words);
        dfbtest::UnblockFileReads();
    }
}

} // namespace
