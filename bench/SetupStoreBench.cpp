// The settings store on tmpfs: Init with valid files, Sync with nothing
// changed, Sync after one change, each interleaved within every iteration
// with libiberty's raw MD5 over the same 20,276 signed bytes. Counters: the
// store's time and the raw MD5's time in microseconds, their ratio, and the
// raw MD5 rate in MB/s. Goals: Init under 1 ms, an unchanged Sync within
// 1.2 times one raw MD5 of the block.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "GnuMd5.h"
#include "SetupClassBinary.h"

namespace
{
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::vector<unsigned char> g_block(20292);

double RawMd5()
{
    auto t0 = Clock::now();
    md5_ctx ctx;
    unsigned char digest[16];
    md5_init_ctx(&ctx);
    md5_process_bytes(g_block.data(), 20276, &ctx);
    md5_finish_ctx(&ctx, digest);
    benchmark::DoNotOptimize(digest);
    return Seconds(t0);
}

// Valid files, made once by a store that loads its defaults.
void PrepareFiles()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    mkdir("/usr/local/etc/tavrune", 0777);
    mkdir("/tmp/factory", 0777);
    mkdir("/tmp/factory/backup", 0777);
    SetupClassBinary store;
    store.Init();
    for (size_t i = 0; i < g_block.size(); ++i)
        g_block[i] = static_cast<unsigned char>(i * 13);
}

void Report(benchmark::State& state, double ours, double md5)
{
    double n = static_cast<double>(state.iterations());
    state.counters["store_us"] = ours / n * 1e6;
    state.counters["md5_us"] = md5 / n * 1e6;
    state.counters["ratio"] = ours / md5;
    state.counters["md5_MBps"] = 20276.0 * n / md5 / 1e6;
}

void BM_InitValidFiles(benchmark::State& state)
{
    PrepareFiles();
    double ours = 0, md5 = 0;
    for (auto _ : state) {
        md5 += RawMd5();
        auto t0 = Clock::now();
        SetupClassBinary* store = new SetupClassBinary();
        store->Init();
        delete store;
        ours += Seconds(t0);
    }
    Report(state, ours, md5);
}

void BM_SyncUnchanged(benchmark::State& state)
{
    PrepareFiles();
    SetupClassBinary store;
    store.Init();
    double ours = 0, md5 = 0;
    for (auto _ : state) {
        md5 += RawMd5();
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(store.Sync());
        ours += Seconds(t0);
    }
    Report(state, ours, md5);
}

void BM_SyncAfterOneChange(benchmark::State& state)
{
    PrepareFiles();
    SetupClassBinary store;
    store.Init();
    double ours = 0, md5 = 0;
    int volume = 0;
    for (auto _ : state) {
        md5 += RawMd5();
        store.SetVolume(++volume % 100);
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(store.Sync());
        ours += Seconds(t0);
    }
    Report(state, ours, md5);
}

} // namespace

BENCHMARK(BM_InitValidFiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncAfterOneChange)->Unit(benchmark::kMicrosecond);

// The store writes the platform's own paths: the program runs inside the
// private namespace of the test launcher (RunIsolated.cpp), with tmpfs over
// /tmp and /usr/local/etc.
int main(int argc, char** argv)
{
    std::string path = std::string(VELQUIN_SOURCE_DIR "/sim/tools:") + getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    // The store logs each save on stdout: the report goes to stderr.
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    if (freopen("/dev/null", "w", stdout) == nullptr)
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
