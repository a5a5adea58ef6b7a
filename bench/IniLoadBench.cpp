// Loading a 1 MiB INI file: Mvt_Ini::loadFile against inih building the same
// in-memory list (sections in file order, pairs appended at each one's end).
// The "ratio" counter of the Mvt_Ini case is its time over inih's.
#include "Mvt_Ini.h"

#include <benchmark/benchmark.h>
#include <ini.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

const std::string& InputFile()
{
    static const std::string path = [] {
        std::string p = "/tmp/bench-ini-" + std::to_string(getpid()) + ".ini";
        FILE* f = std::fopen(p.c_str(), "w");
        size_t written = 0;
        for (int s = 0; written < (1u << 20); ++s) {
            written += std::fprintf(f, "[section_%d]\n", s);
            for (int k = 0; k < 12; ++k)
                written +=
                    std::fprintf(f, "key_%d = value number %d of section %d\n", k, k * 7919 + s, s);
            written += std::fprintf(f, "\n");
        }
        std::fclose(f);
        std::atexit([] { std::remove(InputFile().c_str()); });
        return p;
    }();
    return path;
}

// inih builds the same list of Mvt_Ini nodes: a new section whenever the
// section name changes, pairs linked at the end of the current one.
struct InihList {
    Mvt_Ini::LLSection* head = nullptr;
    Mvt_Ini::LLSection* last = nullptr;
    Mvt_Ini::LLKeyValue* tail = nullptr;
    ~InihList() { delete head; }
};

int InihHandler(void* user, const char* section, const char* name, const char* value)
{
    InihList* list = static_cast<InihList*>(user);
    if (!list->last || std::strcmp(list->last->m_pName, section) != 0) {
        Mvt_Ini::LLSection* s = new Mvt_Ini::LLSection(const_cast<char*>(section));
        if (list->last)
            list->last->m_pNext = s;
        else
            list->head = s;
        list->last = s;
        list->tail = nullptr;
    }
    Mvt_Ini::LLKeyValue* kv =
        new Mvt_Ini::LLKeyValue(const_cast<char*>(name), const_cast<char*>(value));
    if (list->tail)
        list->tail->m_pNext = kv;
    else
        list->last->m_pHead = kv;
    list->tail = kv;
    return 1;
}

double g_inihSeconds = 0;

void BM_Inih(benchmark::State& state)
{
    const std::string& path = InputFile();
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        InihList list;
        if (ini_parse(path.c_str(), InihHandler, &list) != 0)
            state.SkipWithError("inih failed");
        benchmark::DoNotOptimize(list.head);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    g_inihSeconds = total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1 << 20));
}

void BM_MvtIni(benchmark::State& state)
{
    const std::string& path = InputFile();
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Mvt_Ini ini;
        if (ini.loadFile(const_cast<char*>(path.c_str())) != 0)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(ini.m_pSectionHead);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    double mine = total / static_cast<double>(state.iterations());
    if (g_inihSeconds > 0)
        state.counters["ratio"] = mine / g_inihSeconds;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1 << 20));
}

} // namespace

BENCHMARK(BM_Inih)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MvtIni)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
