// The drawing layer against the same DirectFB calls made directly, on
// dummy-system ARGB surfaces. Each iteration times both, interleaved; the
// counter "ratio" is layer time / direct time (goal: at most 1.05).
// Beside them, the image cache: a screen's frame drawn afresh against the
// frames after it, with the process's peak memory, a box redrawn at six
// places from the one kept (with the process's growth and the heap in use),
// and a PNG header read from the cache among few and among many kept
// headers (goal: the same time).
#include <benchmark/benchmark.h>
#include <directfb.h>
#include <fcntl.h>
#include <malloc.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Interleaved.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"

namespace
{

IDirectFBSurface* Surface(int w, int h, DFBSurfacePixelFormat format = DSPF_ARGB)
{
    DFBSurfaceDescription d;
    memset(&d, 0, sizeof d);
    d.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
    d.width = w;
    d.height = h;
    d.pixelformat = format;
    IDirectFBSurface* s = nullptr;
    if (dfb->CreateSurface(dfb, &d, &s) != DFB_OK)
        abort();
    return s;
}

// The source pattern: opaque colour with every other 8-pixel column in the
// colour key (RGB FF00FF), so a colour-keyed blit skips half the pixels.
void FillSource(IDirectFBSurface* s, int w, int h)
{
    s->SetColor(s, 0x33, 0x66, 0x99, 0xFF);
    s->FillRectangle(s, 0, 0, w, h);
    s->SetColor(s, 0xFF, 0x00, 0xFF, 0xFF);
    for (int x = 0; x < w; x += 16)
        s->FillRectangle(s, x, 0, 8, h);
    dfb->WaitIdle(dfb);
}

// A filled source and a destination for one case, released at its end.
struct BlitSurfaces {
    BlitSurfaces(int srcW, int srcH, int dstW, int dstH)
        : src(Surface(srcW, srcH)), dst(Surface(dstW, dstH))
    {
        FillSource(src, srcW, srcH);
    }
    ~BlitSurfaces()
    {
        src->Release(src);
        dst->Release(dst);
    }
    IDirectFBSurface* src;
    IDirectFBSurface* dst;
};

// Both calls timed to the end of DirectFB's work, interleaved.
void Compare(benchmark::State& state, const std::function<void()>& layerCall,
             const std::function<void()>& directCall)
{
    auto layer = [&] {
        layerCall();
        dfb->WaitIdle(dfb);
    };
    auto direct = [&] {
        directCall();
        dfb->WaitIdle(dfb);
    };
    bench::Interleaved(state, "layer", layer, "direct", direct);
}

void BM_DrawRectangle(benchmark::State& state)
{
    int w = state.range(0), h = state.range(1);
    IDirectFBSurface* s = Surface(w, h);
    Compare(
        state, [&] { DG_DrawRectangle(s, 0, 0, w, h, (int)0xFF102030, nullptr); },
        [&] {
            s->SetColor(s, 0x10, 0x20, 0x30, 0xFF);
            s->FillRectangle(s, 0, 0, w, h);
        });
    s->Release(s);
}

void BM_BitBlt(benchmark::State& state)
{
    int w = state.range(0), h = state.range(1);
    BlitSurfaces s(w, h, w, h);
    IDirectFBSurface *src = s.src, *dst = s.dst;
    DFBRectangle r = {0, 0, w, h};
    Compare(
        state, [&] { DG_BitBlt(dst, 0, 0, w, h, src, 0, 0, 0, 11, nullptr, START_CONER_TOP_LEFT); },
        [&] {
            dst->SetBlittingFlags(dst, DSBLIT_NOFX);
            dst->Blit(dst, src, &r, 0, 0);
        });
}

void BM_AlphaBlt(benchmark::State& state)
{
    int w = state.range(0), h = state.range(1);
    BlitSurfaces s(w, h, w, h);
    IDirectFBSurface *src = s.src, *dst = s.dst;
    DFBRectangle r = {0, 0, w, h};
    Compare(
        state,
        [&] {
            DG_AlphaBlt(dst, 0, 0, w, h, src, 0, 0, 0, ALPHAMODE_2, 255, 0, 0, 0, COLORKEY_SRC,
                        0x00FF00FF, nullptr, START_CONER_TOP_LEFT);
        },
        [&] {
            src->SetSrcColorKey(src, 0xFF, 0x00, 0xFF);
            dst->SetBlittingFlags(dst, DSBLIT_SRC_COLORKEY);
            dst->SetPorterDuff(dst, DSPD_NONE);
            dst->Blit(dst, src, &r, 0, 0);
        });
}

void BM_Stretch4x(benchmark::State& state)
{
    int w = state.range(0), h = state.range(1);
    BlitSurfaces s(w / 4, h / 4, w, h);
    IDirectFBSurface *src = s.src, *dst = s.dst;
    DFBRectangle from = {0, 0, w / 4, h / 4}, to = {0, 0, w, h};
    Compare(
        state,
        [&] {
            DG_Stretch(dst, 0, 0, w, h, src, 0, 0, w / 4, h / 4, COLORKEY_NONE, 0, false, nullptr,
                       STRETCH_COEFF_DEFAULT, 0, 0);
        },
        [&] {
            dst->SetBlittingFlags(dst, DSBLIT_NOFX);
            dst->StretchBlit(dst, src, &from, &to);
        });
}

#define SIZES Args({720, 576})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_DrawRectangle)->SIZES;
BENCHMARK(BM_BitBlt)->SIZES;
BENCHMARK(BM_AlphaBlt)->SIZES;
BENCHMARK(BM_Stretch4x)->SIZES;

// ---- Image cache ----------------------------------------------------------------

using Clock = std::chrono::steady_clock;

// The image files of the cache's cases, written once and older than the
// file systems' time granule before they are drawn (younger ones are read
// at every draw).
struct ImageFiles {
    std::string dir;
    std::string background;
    std::string overlay; // a 1x720 strip, its top half the layer's transparent colour
    std::vector<std::string> icons;
    std::string photo;                // 1000x1000
    std::vector<std::string> headers; // small images, one per file

    static const int kHeaderFiles = 10000;

    ImageFiles()
    {
        char stem[] = "/tmp/bench_images.XXXXXX";
        if (!mkdtemp(stem))
            abort();
        dir = stem;
        background = dir + "/background.png";
        Write(background, 1920, 1080, [](int x, int y) {
            return ((uint32_t)(x & 0xFF) << 24) | ((uint32_t)(y & 0xFF) << 16) | 0x80FFu;
        });
        overlay = dir + "/overlay.png";
        Write(overlay, 1, 720, [](int, int y) {
            return y < 360 ? 0x38220C00u : 0x10000000u | (uint32_t)(y & 0xFF) << 8 | 0xFFu;
        });
        for (int i = 0; i < 4; ++i) {
            icons.push_back(dir + "/icon" + std::to_string(i) + ".png");
            Write(icons.back(), 300, 300, [i](int x, int y) {
                return ((uint32_t)(x * (i + 1)) << 24) | ((uint32_t)(y & 0xFF) << 8) | 0xFFu;
            });
        }
        photo = dir + "/photo.png";
        Write(photo, 1000, 1000, [](int x, int y) {
            return ((uint32_t)(x * 5 & 0xFF) << 24) | ((uint32_t)(y * 3 & 0xFF) << 16) | 0x40FFu;
        });
        Write(dir + "/small.png", 16, 8, [](int x, int y) { return (uint32_t)(x * y) | 0xFFu; });
        std::ifstream in(dir + "/small.png", std::ios::binary);
        const std::string small((std::istreambuf_iterator<char>(in)), {});
        std::filesystem::create_directory(dir + "/DCIM");
        for (int i = 0; i < kHeaderFiles; ++i) {
            headers.push_back(dir + "/DCIM/IMG_" + std::to_string(100000 + i) + ".png");
            std::ofstream(headers.back(), std::ios::binary) << small;
        }
        sleep(3);
    }
    ~ImageFiles() { std::filesystem::remove_all(dir); }

    // An RGBA PNG; rgba(x, y) gives 0xRRGGBBAA.
    static void Write(const std::string& path, int w, int h,
                      const std::function<uint32_t(int, int)>& rgba)
    {
        FILE* fp = fopen(path.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (!fp || !info || setjmp(png_jmpbuf(png)))
            abort();
        png_init_io(png, fp);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> row((size_t)w * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t v = rgba(x, y);
                for (int b = 0; b < 4; ++b)
                    row[(size_t)x * 4 + b] = (png_byte)(v >> (24 - 8 * b));
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        fclose(fp);
    }
};

ImageFiles& Files()
{
    static ImageFiles files;
    return files;
}

DGIMAGEHDR* Header(const std::string& path)
{
    DGIMAGEHDR* h = nullptr;
    if (DG_GetPngHeader(const_cast<char*>(path.c_str()), &h) != HR_OK)
        abort();
    return h;
}

// The process's peak resident memory, in MB.
double PeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return atof(line.c_str() + 6) / 1000.0;
    return 0;
}

// A screen's frame (a 1920x1080 background over the whole screen; when
// range(2) is 1, a full-screen overlay over it, a 1x720 strip stretched
// over the screen; four 300x300 icons into 200x200 boxes) with the host's
// coefficients, the widgets in 1280x720 on a screen of range(0) x range(1).
// Each iteration empties the cache and draws five frames: "frame1_ms" is
// the first, "frames2to5_ms" the mean of the others, which the cache serves.
void BM_ScreenFrame(benchmark::State& state)
{
    const int screenW = state.range(0), screenH = state.range(1);
    const bool withOverlay = state.range(2) != 0;
    ImageFiles& files = Files();
    Scale::SetCoeff(1280, screenW, 720, screenH);
    IDirectFBSurface* s = Surface(screenW, screenH);
    DGIMAGEHDR* bg = Header(files.background);
    DGIMAGEHDR* overlay = Header(files.overlay);
    std::vector<DGIMAGEHDR*> icons;
    for (const std::string& icon : files.icons)
        icons.push_back(Header(icon));
    auto frame = [&] {
        bool ok = DG_DrawPngCommon(s, 0, 0, 1280, 720, false, bg, 0, 0, 1920, 1080, COLORKEY_NONE,
                                   0, ALPHAMODE_0, 255, 0, nullptr, false) == HR_OK;
        if (withOverlay)
            ok &= DG_DrawPngCommon(s, 0, 0, 1280, 720, false, overlay, 0, 0, 1, 720, COLORKEY_NONE,
                                   0, ALPHAMODE_0, 255, 0, nullptr, false) == HR_OK;
        for (int i = 0; i < 4; ++i)
            ok &= DG_DrawPngCommon(s, 100 + 250 * i, 400, 200, 200, false, icons[i], 0, 0, 300, 300,
                                   COLORKEY_NONE, 0, ALPHAMODE_0, 255, 0, nullptr, false) == HR_OK;
        dfb->WaitIdle(dfb);
        if (!ok)
            abort();
    };
    double firstNs = 0, laterNs = 0;
    for (auto _ : state) {
        DG_ImageCacheClear();
        const auto t0 = Clock::now();
        frame();
        const auto t1 = Clock::now();
        for (int i = 0; i < 4; ++i)
            frame();
        const auto t2 = Clock::now();
        firstNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        laterNs += std::chrono::duration<double, std::nano>(t2 - t1).count() / 4;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    const double n = state.iterations() ? (double)state.iterations() : 1;
    state.counters["frame1_ms"] = firstNs / n / 1e6;
    state.counters["frames2to5_ms"] = laterNs / n / 1e6;
    state.counters["cache_MB"] = DG_ImageCacheBytes() / 1e6;
    state.counters["peak_MB"] = PeakMegabytes();
    DG_ImageCacheClear();
    for (DGIMAGEHDR* h : icons)
        DG_FreePngHeader(h);
    DG_FreePngHeader(overlay);
    DG_FreePngHeader(bg);
    s->Release(s);
    Scale::SetCoeff(1, 1, 1, 1);
}
BENCHMARK(BM_ScreenFrame)
    ->ArgNames({"w", "h", "overlay"})
    ->ArgsProduct({{1280}, {720}, {0, 1}})
    ->ArgsProduct({{1920}, {1080}, {0, 1}})
    ->ArgsProduct({{3840}, {2160}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The process's resident memory now, in MB.
double ResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return atof(line.c_str() + 6) / 1000.0;
    return 0;
}

// Bytes the heap hands out now, once the count stays the same for 50 ms
// (DirectFB releases surfaces on a thread of its own).
double SettledHeapMegabytes()
{
    auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    size_t now = inUse();
    for (int i = 0; i < 100; ++i) {
        usleep(50000);
        const size_t later = inUse();
        if (later == now)
            break;
        now = later;
    }
    return now / 1e6;
}

// A 1000x1000 PNG drawn into 800x600 boxes at six places of a 1920x1080
// surface (ARGB, or RGB16 when range(0) is 1), surfaces kept as the
// keyboard keeps them: the first draw keeps the box, each of the others is
// laid from it. "redraw_ms" is the mean time of a redraw; from the first
// iteration (later ones find the memory the process took before),
// "growth_MB" is what five more places add to the process's resident
// memory after the first draw, "heap_MB" the most the heap in use rose
// above what it was after the first draw, over twelve redraws.
void BM_KeptBoxAtSixPlaces(benchmark::State& state)
{
    const int places[6][2] = {{0, 0}, {1120, 0}, {0, 480}, {1120, 480}, {560, 240}, {301, 77}};
    ImageFiles& files = Files();
    IDirectFBSurface* s = Surface(1920, 1080, state.range(0) ? DSPF_RGB16 : DSPF_ARGB);
    s->Clear(s, 0, 0, 0, 0xFF); // its pages in memory before the growth is measured
    DGIMAGEHDR* h = Header(files.photo);
    DG_ImageCacheKeepSurfaces(true);
    auto draw = [&](int i) {
        if (DG_DrawPngCommon(s, places[i % 6][0], places[i % 6][1], 800, 600, false, h, 0, 0, 1000,
                             1000, COLORKEY_NONE, 0, ALPHAMODE_0, 255, 0, nullptr, false) != HR_OK)
            abort();
        dfb->WaitIdle(dfb);
    };
    double redrawNs = 0, growth = 0, heapRise = 0;
    bool first = true;
    for (auto _ : state) {
        state.PauseTiming();
        DG_ImageCacheClear();
        draw(0);
        const double rss = ResidentMegabytes(), heap = first ? SettledHeapMegabytes() : 0;
        state.ResumeTiming();
        const auto t0 = Clock::now();
        for (int i = 1; i < 6; ++i)
            draw(i);
        redrawNs += std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / 5;
        if (first) {
            state.PauseTiming();
            growth = ResidentMegabytes() - rss;
            for (int i = 1; i <= 12; ++i) {
                draw(i);
                heapRise = std::max(heapRise, SettledHeapMegabytes() - heap);
            }
            first = false;
            state.ResumeTiming();
        }
    }
    const double n = state.iterations() ? (double)state.iterations() : 1;
    state.counters["redraw_ms"] = redrawNs / n / 1e6;
    state.counters["growth_MB"] = growth;
    state.counters["heap_MB"] = heapRise;
    DG_ImageCacheKeepSurfaces(false);
    DG_ImageCacheClear();
    DG_FreePngHeader(h);
    s->Release(s);
}
BENCHMARK(BM_KeptBoxAtSixPlaces)->ArgName("rgb16")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The header of a kept file among range(0) kept headers, the files read in
// turn (so the least recently read one is asked for each time).
void BM_PngHeaderAmongKept(benchmark::State& state)
{
    const int kept = state.range(0);
    ImageFiles& files = Files();
    DG_ImageCacheClear();
    for (int i = 0; i < kept; ++i)
        DG_FreePngHeader(Header(files.headers[i]));
    int next = 0;
    for (auto _ : state) {
        DG_FreePngHeader(Header(files.headers[next]));
        next = next + 1 < kept ? next + 1 : 0;
    }
    state.counters["cache_MB"] = DG_ImageCacheBytes() / 1e6;
    DG_ImageCacheClear();
}
BENCHMARK(BM_PngHeaderAmongKept)
    ->Arg(100)
    ->Arg(ImageFiles::kHeaderFiles)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("DFBARGS", "system=dummy,quiet,mode=1280x720", 1);
    if (DirectFBInit(&argc, &argv) != DFB_OK || DirectFBCreate(&dfb) != DFB_OK)
        return 1;
    // The layer prints a line per fill; keep it out of the report.
    int report = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    std::ofstream out("/proc/self/fd/" + std::to_string(report));
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&out);
    reporter.SetErrorStream(&out);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
