// Encoding and in-place decoding of the display configure record (84 bytes,
// 82 sent) through the generated XDR routine, against a plain loop that
// byte-swaps the same values at the same offsets (the least any encoder of
// this layout has to do). Compare the XDR cases with their "swap" peers.
#include "rpc_records.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{

struct Value {
    uint8_t offset, width;
};
// The values of disp_win_config_t in wire order.
const Value kConfigValues[] = {
    {0, 4},  {4, 1},  {5, 1},  {6, 2},  {8, 2},  {10, 2}, {12, 2}, {16, 4}, {20, 4},
    {24, 4}, {28, 1}, {32, 4}, {36, 1}, {37, 1}, {38, 1}, {39, 1}, {40, 2}, {42, 2},
    {44, 2}, {46, 2}, {48, 2}, {50, 2}, {52, 2}, {54, 2}, {56, 2}, {58, 2}, {60, 2},
    {62, 2}, {64, 4}, {68, 4}, {72, 4}, {76, 4}, {80, 1}, {81, 1},
};

void swapValues(const uint8_t* in, uint8_t* out)
{
    for (const Value& v : kConfigValues) {
        if (v.width == 4) {
            uint32_t x;
            std::memcpy(&x, in + v.offset, 4);
            x = __builtin_bswap32(x);
            std::memcpy(out + v.offset, &x, 4);
        } else if (v.width == 2) {
            uint16_t x;
            std::memcpy(&x, in + v.offset, 2);
            x = __builtin_bswap16(x);
            std::memcpy(out + v.offset, &x, 2);
        } else {
            out[v.offset] = in[v.offset];
        }
    }
}

disp_win_config_t sampleConfig()
{
    disp_win_config_t c;
    std::memset(&c, 0, sizeof c);
    c.plane = 1;
    c.windowId = 3;
    c.windowAux = 255;
    c.rect = {0, 0, 1920, 1080};
    c.colorFormat = 39;
    c.colorKey = -1;
    c.alpha = 255;
    for (int i = 0; i < 4; ++i) {
        c.pitch[i] = 2880;
        c.bufferAddr[i] = 0x10000000 + i * 0x200000;
    }
    return c;
}

void BM_XdrEncodeConfig(benchmark::State& state)
{
    disp_win_config_t c = sampleConfig();
    alignas(4) char wire[sizeof c];
    for (auto _ : state) {
        XDR x;
        xdrmem_create(&x, wire, sizeof wire, XDR_ENCODE);
        benchmark::DoNotOptimize(xdr_disp_win_config_t(&x, &c));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_XdrEncodeConfig);

void BM_SwapEncodeConfig(benchmark::State& state)
{
    disp_win_config_t c = sampleConfig();
    alignas(4) uint8_t wire[sizeof c];
    for (auto _ : state) {
        swapValues(reinterpret_cast<const uint8_t*>(&c), wire);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SwapEncodeConfig);

void BM_XdrDecodeConfigInPlace(benchmark::State& state)
{
    disp_win_config_t c = sampleConfig();
    for (auto _ : state) {
        XDR x;
        xdrmem_create(&x, reinterpret_cast<char*>(&c), sizeof c, XDR_DECODE);
        benchmark::DoNotOptimize(xdr_disp_win_config_t(&x, &c));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_XdrDecodeConfigInPlace);

void BM_SwapDecodeConfigInPlace(benchmark::State& state)
{
    disp_win_config_t c = sampleConfig();
    for (auto _ : state) {
        uint8_t* p = reinterpret_cast<uint8_t*>(&c);
        swapValues(p, p);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SwapDecodeConfigInPlace);

} // namespace

BENCHMARK_MAIN();
