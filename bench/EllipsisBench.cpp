// The leading ellipsis of a 1,000- and a 16,000-character text against one
// measurement of the same text (TextWidth), interleaved. Counters trim_us,
// width_us and "ratio" = trim / width: trimming is linear in the length when
// the ratio is about the same at both lengths; one that grows with the
// length tells of a trim that measures the text again for each character cut.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "Interleaved.h"
#include "render.h"

namespace
{

char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void BM_EllipsisStart(benchmark::State& state)
{
    FontRenderer renderer(kSans);
    std::string text;
    for (int i = 0; i < state.range(0); ++i)
        text += static_cast<char>('a' + i % 26);
    // A box that holds "..." and the last 13 characters.
    std::string kept = "..." + text.substr(text.size() - 13);
    const int box = renderer.TextWidth(&kept[0], CHARSET_UTF8, -1, 0, 16384, nullptr);
    char* trimmed =
        renderer.TrimWithEllipsis(&text[0], CHARSET_UTF8, 0, box - 1, TEXTSTYLE_ELLIPSIS_START, -1);
    if (trimmed == nullptr || kept != trimmed)
        state.SkipWithError("the kept tail differs");
    free(trimmed);
    bench::Interleaved(
        state, "trim",
        [&] {
            // Freeing the text keeps the call. (DoNotOptimize on the pointer
            // before free() handed free() another value in GCC's
            // AddressSanitizer build.)
            free(renderer.TrimWithEllipsis(&text[0], CHARSET_UTF8, 0, box - 1,
                                           TEXTSTYLE_ELLIPSIS_START, -1));
        },
        "width",
        [&] {
            benchmark::DoNotOptimize(
                renderer.TextWidth(&text[0], CHARSET_UTF8, -1, 0, 16384, nullptr));
        });
}

} // namespace

BENCHMARK(BM_EllipsisStart)
    ->Arg(1000)
    ->Arg(16000)
    ->UseManualTime()
    ->MinTime(0.05)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
