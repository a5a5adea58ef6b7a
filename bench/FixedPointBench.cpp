// The text renderer takes a sine, a cosine and a gradient colour per drawn
// pixel: the table-driven fixed-point forms against the C library's sine
// and a floating-point blend, in the same run (compare the ratios).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "GradientTool.h"
#include "fixedpoint.h"

namespace
{

void BM_FixSinCos16(benchmark::State& state)
{
    int angle = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        sum += fixedpoint::fixsin16(angle) + fixedpoint::fixcos16(angle);
        angle += 977;
        if (angle > 4 * 411774)
            angle = -angle;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_FixSinCos16);

void BM_LibmSinCos(benchmark::State& state)
{
    int angle = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        const float rad = static_cast<float>(angle) / 65536.0f;
        sum +=
            static_cast<int>(std::sin(rad) * 65536.0f) + static_cast<int>(std::cos(rad) * 65536.0f);
        angle += 977;
        if (angle > 4 * 411774)
            angle = -angle;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_LibmSinCos);

GradientTool makeTool()
{
    GradientTool g;
    g.m_kind = GradientTool::DIAGONAL_DOWN;
    g.m_format = 2;
    g.m_rect = {0, 0, 64, 64};
    g.m_inner = {0, 0, 64, 64};
    g.m_colourA[0] = 0xFF102030;
    g.m_colourA[1] = 0xFFF0E0D0;
    g.m_colourB[0] = 0x80000000;
    g.m_colourB[1] = 0x80FFFFFF;
    return g;
}

void BM_GetBlendColor(benchmark::State& state)
{
    GradientTool g = makeTool();
    uint32_t sum = 0;
    int i = 0;
    for (auto _ : state) {
        sum += g.GetBlendColor(i & 63, (i >> 6) & 63, static_cast<unsigned char>(i));
        ++i;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GetBlendColor);

// The same blends in floating point, channel by channel.
uint32_t floatBlend(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const float ca = static_cast<float>(a >> s & 0xFF), cb = static_cast<float>(b >> s & 0xFF);
        out |= static_cast<uint32_t>(cb + (ca - cb) * t) << s;
    }
    return out;
}

void BM_FloatBlendColor(benchmark::State& state)
{
    GradientTool g = makeTool();
    uint32_t sum = 0;
    int i = 0;
    for (auto _ : state) {
        const int x = i & 63, y = (i >> 6) & 63;
        const float r = static_cast<float>(x * y) / (64.0f * 64.0f);
        const uint32_t a = floatBlend(g.m_colourA[1], g.m_colourA[0], r);
        const uint32_t b = floatBlend(g.m_colourB[1], g.m_colourB[0], r);
        sum += floatBlend(a, b, static_cast<float>(i & 0xFF) / 255.0f);
        ++i;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_FloatBlendColor);

} // namespace

BENCHMARK_MAIN();
