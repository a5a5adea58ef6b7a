// Loading a 1 MiB INI file: Mvt_Ini::loadFile against inih building the same
// in-memory list (sections in file order, pairs appended at each one's end),
// interleaved within each repetition; "ratio" is Mvt_Ini's time over inih's.
#include "Interleaved.h"
#include "Mvt_Ini.h"

#include <benchmark/benchmark.h>
#include <ini.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

// The input's name, kept in plain storage: the exit handler that removes the
// file runs after the static std::string below is destroyed.
char g_inputPath[64];

const std::string& InputFile()
{
    static const std::string path = [] {
        std::string p = "/tmp/bench-ini-" + std::to_string(getpid()) + ".ini";
        std::snprintf(g_inputPath, sizeof g_inputPath, "%s", p.c_str());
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
        std::atexit([] { std::remove(g_inputPath); });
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

void BM_LoadFile(benchmark::State& state)
{
    const std::string& path = InputFile();
    auto mvtIni = [&] {
        Mvt_Ini ini;
        if (ini.loadFile(const_cast<char*>(path.c_str())) != 0)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(ini.m_pSectionHead);
    };
    auto inih = [&] {
        InihList list;
        if (ini_parse(path.c_str(), InihHandler, &list) != 0)
            state.SkipWithError("inih failed");
        benchmark::DoNotOptimize(list.head);
    };
    bench::Interleaved(state, "mvt_ini", mvtIni, "inih", inih);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1 << 20));
}

} // namespace

BENCHMARK(BM_LoadFile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
