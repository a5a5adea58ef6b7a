// The keyboard's input methods against libchewing in the same run: time per
// key from a pinyin letter to its candidates being ready (dictionary
// loaded), beside libchewing handling one Zhuyin syllable's keys up to its
// candidate list; our Zhuyin layout on the same syllable; and the first load
// of each dictionary (time and heap bytes). Counters: ours_us, peer_us per
// key and "speedup" = peer time / our time (goal: at least 1).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include <chewing.h>

#include "PinyinDict.h"
#include "ZuinDict.h"

namespace
{
const int kBatch = 32;

std::string Dict(const char* name)
{
    return std::string(VELQUIN_BINARY_DIR) + "/" + name;
}

// A syllable as pinyin letters, as Zhuyin symbols and as the keys of
// libchewing's default keyboard (tone key included; a blank is the first tone).
struct Syllable {
    const char* pinyin;
    const char* zhuyin[4];
    const char* chewingKeys;
};
const Syllable kSyllables[] = {
    {"zhong", {"ㄓ", "ㄨ", "ㄥ", nullptr}, "5j/ "}, {"guo", {"ㄍ", "ㄨ", "ㄛ", "ˊ"}, "ejh6"},
    {"shi", {"ㄕ", "ˋ", nullptr, nullptr}, "g4"},   {"xue", {"ㄒ", "ㄩ", "ㄝ", "ˊ"}, "vm,6"},
    {"ren", {"ㄖ", "ㄣ", "ˊ", nullptr}, "bp6"},     {"ai", {"ㄞ", "ˋ", nullptr, nullptr}, "94"},
};

struct Chewing {
    ChewingContext* ctx = nullptr;
    std::string user;
    Chewing()
    {
        user = "/tmp/bench-chewing-" + std::to_string(getpid()) + ".sqlite3";
        ctx = chewing_new2("/usr/share/libchewing", user.c_str(), nullptr, nullptr);
    }
    ~Chewing()
    {
        if (ctx)
            chewing_delete(ctx);
        unlink(user.c_str());
    }
    // One syllable's keys, then its candidate list opened and counted.
    int Type(const char* keys)
    {
        for (const char* k = keys; *k; ++k)
            chewing_handle_Default(ctx, *k);
        chewing_handle_Down(ctx);
        int n = chewing_cand_TotalChoice(ctx);
        chewing_handle_Esc(ctx);
        chewing_clean_preedit_buf(ctx);
        chewing_Reset(ctx);
        return n;
    }
};

void Compare(benchmark::State& state, int keysOurs, int keysPeer, const std::function<void()>& ours,
             const std::function<void()>& peer)
{
    using Clock = std::chrono::steady_clock;
    auto timed = [](const std::function<void()>& call) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            call();
        return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kBatch;
    };
    double oursNs = 0, peerNs = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double o, p;
        if (oursFirst) {
            o = timed(ours);
            p = timed(peer);
        } else {
            p = timed(peer);
            o = timed(ours);
        }
        oursFirst = !oursFirst;
        oursNs += o / keysOurs;
        peerNs += p / keysPeer;
        state.SetIterationTime(o * kBatch * 1e-9);
    }
    state.counters["ours_us"] = oursNs / state.iterations() / 1000;
    state.counters["peer_us"] = peerNs / state.iterations() / 1000;
    state.counters["speedup"] = oursNs > 0 ? peerNs / oursNs : 0;
}

void BM_PinyinLetterToCandidates(benchmark::State& state)
{
    const Syllable& s = kSyllables[state.range(0)];
    std::string path = Dict("UTF8-pinyinSCH.map");
    PinyinDictionary dict;
    dict.LoadPYDict(path.c_str());
    Chewing chewing;
    if (!chewing.ctx || chewing.Type(s.chewingKeys) == 0) {
        state.SkipWithError("libchewing offers no candidates");
        return;
    }
    char refer[6][32];
    int letters = (int)strlen(s.pinyin);
    auto ours = [&] {
        char input[32] = "";
        int count = 0, shown = 0, clear = 0;
        for (int i = 0; i < letters; ++i) {
            VkbdPinyinTypeLetter(input, &count, &shown, s.pinyin[i], &clear);
            VkbdReferClear(refer);
            if (dict.InputPinYinAvailable(input, path.c_str()))
                dict.AppendReference(0, refer);
        }
        benchmark::DoNotOptimize(refer);
    };
    auto peer = [&] { benchmark::DoNotOptimize(chewing.Type(s.chewingKeys)); };
    Compare(state, letters, (int)strlen(s.chewingKeys), ours, peer);
    state.SetLabel(s.pinyin);
}
BENCHMARK(BM_PinyinLetterToCandidates)->DenseRange(0, 5)->UseManualTime()->Repetitions(3);

void BM_ZhuyinSymbolToCandidates(benchmark::State& state)
{
    const Syllable& s = kSyllables[state.range(0)];
    ZuinDictionary dict;
    std::string path = Dict("UTF8-pinyinwithtone.map");
    dict.LoadPYDictFile(path.c_str());
    Chewing chewing;
    int symbols = 0;
    while (symbols < 4 && s.zhuyin[symbols])
        ++symbols;
    char refer[6][32], page[8];
    auto ours = [&] {
        char text0[32] = " ", edit[32];
        int length = 0;
        for (int i = 0; i < symbols; ++i)
            if (dict.SelectSymbol(text0, &length, s.zhuyin[i], edit))
                dict.AppendReference(0, text0, refer, page);
        benchmark::DoNotOptimize(refer);
    };
    auto peer = [&] { benchmark::DoNotOptimize(chewing.Type(s.chewingKeys)); };
    Compare(state, symbols, (int)strlen(s.chewingKeys), ours, peer);
    state.SetLabel(s.pinyin);
}
BENCHMARK(BM_ZhuyinSymbolToCandidates)->DenseRange(0, 5)->UseManualTime()->Repetitions(3);

// The first load of a dictionary: time, and heap bytes it keeps.
void BM_FirstLoad(benchmark::State& state)
{
    static const char* const names[] = {"UTF8-pinyin.map", "UTF8-pinyinSCH.map",
                                        "UTF8-pinyinwithtone.map"};
    std::string path = Dict(names[state.range(0)]);
    size_t bytes = 0;
    for (auto _ : state) {
        size_t before = mallinfo2().uordblks;
        if (state.range(0) == 2) {
            ZuinDictionary d;
            d.LoadPYDictFile(path.c_str());
            bytes = mallinfo2().uordblks - before;
        } else {
            PinyinDictionary d;
            d.LoadPYDict(path.c_str());
            bytes = mallinfo2().uordblks - before;
        }
    }
    state.counters["heap_kib"] = bytes / 1024.0;
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_FirstLoad)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
