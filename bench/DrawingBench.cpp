// The drawing layer against the same DirectFB calls made directly, on
// dummy-system ARGB surfaces. Each iteration times both, interleaved; the
// counter "ratio" is layer time / direct time (goal: at most 1.05).
#include <benchmark/benchmark.h>
#include <directfb.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "Interleaved.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"

namespace
{

IDirectFBSurface* Surface(int w, int h)
{
    DFBSurfaceDescription d;
    memset(&d, 0, sizeof d);
    d.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
    d.width = w;
    d.height = h;
    d.pixelformat = DSPF_ARGB;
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
