// DG_TextOut of cached 24-pixel text against DirectFB's own DrawString of the
// same strings with the same font, on dummy-system ARGB surfaces. The three
// calls are interleaved in every iteration (order rotating) and timed in
// process CPU time, which a busy machine's other work does not lengthen;
// counters give characters per second of each and our rate over DirectFB's
// (goals: style 0 at least 1.2 times DrawString's plain rate, the background
// blend 0x100000 at least 1.2 times its rate with DSDRAW_BLEND). Built twice:
// bench_textout from the library's objects, bench_textout_so through the
// built libVelquin2.so. The Arabic case is shaped (joining forms, lam-alef
// ligatures, marks); DirectFB draws its characters unshaped.
#include <benchmark/benchmark.h>
#include <directfb.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <functional>

#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "render.h"

namespace
{

char kLatinFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
char kCjkFont[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
char kLatin[] = "The quick brown fox jumps over the lazy dog, 0123456789 times!";
// 24 CJK characters (UTF-8).
char kCjk[] = "\xe8\xbd\xaf\xe4\xbb\xb6\xe6\x9b\xb4\xe6\x96\xb0\xe6\xad\xa3\xe5\x9c\xa8"
              "\xe8\xbf\x9b\xe8\xa1\x8c\xe8\xaf\xb7\xe4\xb8\x8d\xe8\xa6\x81\xe5\x85\xb3"
              "\xe9\x97\xad\xe7\x94\xb5\xe6\xba\x90\xe7\xad\x89\xe5\xbe\x85\xe5\xae\x8c"
              "\xe6\x88\x90\xe5\x90\x8e\xe9\x87\x8d\xe6\x96\xb0\xe5\x90\xaf\xe5\x8a\xa8";

// An Arabic sentence with lam-alef ligatures and marks (UTF-8).
char kArabic[] =
    "\xd8\xa7\xd9\x84\xd8\xb3\xd9\x91\xd9\x8e\xd9\x84\xd9\x8e\xd8\xa7\xd9\x85\xd9\x8f "
    "\xd8\xb9\xd9\x8e\xd9\x84\xd9\x8e\xd9\x8a\xd9\x92\xd9\x83\xd9\x8f\xd9\x85\xd9\x92 "
    "\xd9\x84\xd8\xa7 \xd8\xa8\xd8\xa3\xd8\xb3 \xd9\x88\xd8\xb1\xd8\xad\xd9\x85\xd8\xa9 "
    "\xd9\x84\xd8\xa7 \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85";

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

IDirectFBFont* DfbFont(const char* path)
{
    DFBFontDescription d;
    memset(&d, 0, sizeof d);
    d.flags = DFDESC_HEIGHT;
    d.height = 24;
    IDirectFBFont* f = nullptr;
    if (dfb->CreateFont(dfb, path, &d, &f) != DFB_OK)
        abort();
    return f;
}

double CpuNs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

double TimedNs(const std::function<void()>& call)
{
    const double t0 = CpuNs();
    call();
    dfb->WaitIdle(dfb);
    return CpuNs() - t0;
}

// One case: our text (style) against DirectFB plain and blended.
void Run(benchmark::State& state, char* fontPath, char* text, int style)
{
    FontRenderer renderer(fontPath);
    renderer.SetCCHeight(24);
    IDirectFBFont* font = DfbFont(fontPath);
    IDirectFBSurface* s = Surface(1280, 64);
    s->SetFont(s, font);
    s->SetColor(s, 0xE0, 0xC0, 0xA0, 0xFF);
    const int chars = renderer.getStringWordCount(text, CHARSET_UTF8);
    auto ours = [&] {
        renderer.DG_TextOut(s, 0, 0, 1280, 40, (int)0xFFE0C0A0, (int)0xFF102030, text, CHARSET_UTF8,
                            style, -1, nullptr, 0, 0, 0, 0, 16384,
                            (_PIXELFORMAT)COLOURFORMAT_SURFACE, 0.0f, -1.0f, -1, -1, -1, -1, -1, -1,
                            nullptr);
    };
    auto plain = [&] {
        s->SetDrawingFlags(s, DSDRAW_NOFX);
        s->DrawString(s, text, -1, 0, 0, DSTF_TOPLEFT);
    };
    auto blended = [&] {
        s->SetDrawingFlags(s, DSDRAW_BLEND);
        s->DrawString(s, text, -1, 0, 0, DSTF_TOPLEFT);
    };
    // Cached: every glyph rasterised once before timing.
    ours();
    plain();
    blended();
    double oursNs = 0, plainNs = 0, blendNs = 0;
    int turn = 0;
    for (auto _ : state) {
        double o = 0, p = 0, b = 0;
        switch (turn) {
        case 0:
            o = TimedNs(ours), p = TimedNs(plain), b = TimedNs(blended);
            break;
        case 1:
            p = TimedNs(plain), b = TimedNs(blended), o = TimedNs(ours);
            break;
        default:
            b = TimedNs(blended), o = TimedNs(ours), p = TimedNs(plain);
            break;
        }
        turn = (turn + 1) % 3;
        oursNs += o;
        plainNs += p;
        blendNs += b;
        state.SetIterationTime(o * 1e-9);
    }
    const double n = (double)state.iterations() * chars;
    state.counters["ours_cps"] = n / (oursNs * 1e-9);
    state.counters["dfb_plain_cps"] = n / (plainNs * 1e-9);
    state.counters["dfb_blend_cps"] = n / (blendNs * 1e-9);
    state.counters["vs_plain"] = plainNs / oursNs;
    state.counters["vs_blend"] = blendNs / oursNs;
    s->Release(s);
    font->Release(font);
}

void BM_TextOutLatin(benchmark::State& state)
{
    Run(state, kLatinFont, kLatin, (int)state.range(0));
}
void BM_TextOutCjk(benchmark::State& state)
{
    Run(state, kCjkFont, kCjk, (int)state.range(0));
}

void BM_TextOutArabic(benchmark::State& state)
{
    Run(state, kLatinFont, kArabic, (int)state.range(0));
}

// Style 0 (flashpane's, shaded towards colour2) and 0x100000 (background
// blend); the Arabic text also with TEXTSTYLE_ELLIPSIS_END (0x40), whose
// test that the text fits shapes and fits it once more.
BENCHMARK(BM_TextOutLatin)->Arg(0)->Arg(0x100000)->UseManualTime();
BENCHMARK(BM_TextOutCjk)->Arg(0)->Arg(0x100000)->UseManualTime();
BENCHMARK(BM_TextOutArabic)->Arg(0)->Arg(0x100000)->Arg(0x40)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    setenv("DFBARGS", "system=dummy,quiet,mode=1280x720", 1);
    if (DirectFBInit(&argc, &argv) != DFB_OK || DirectFBCreate(&dfb) != DFB_OK)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
