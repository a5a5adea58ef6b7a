// The keyboard as the host drives it at 1280x720 on DirectFB's dummy system:
// startKeyboard, and one key press with its redraw and flip (handleCommand
// with RIGHT, and with SELECT on a letter). Beside each key press the share
// of its time spent inside DirectFB's own blits, fills and flips of the
// primary surface (those calls of the primary's interface are timed).
// The library's log lines go to /dev/null; the results to the real output.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "KbdHostSetup.h"

namespace
{

using Clock = std::chrono::steady_clock;

// Time spent inside the timed DirectFB calls, in nanoseconds: all of them,
// and the flips alone.
double g_dfbNs = 0;
double g_flipNs = 0;

template <bool Flip, typename Fn> struct Timed;
template <bool Flip, typename R, typename... A> struct Timed<Flip, R (*)(IDirectFBSurface*, A...)> {
    static inline R (*original)(IDirectFBSurface*, A...) = nullptr;
    static R Call(IDirectFBSurface* self, A... args)
    {
        auto t0 = Clock::now();
        R r = original(self, args...);
        double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        g_dfbNs += ns;
        if (Flip)
            g_flipNs += ns;
        return r;
    }
};

template <auto Member, bool Flip = false> void TimeCall(IDirectFBSurface* s)
{
    using Fn = decltype(s->*Member);
    using T = Timed<Flip, std::remove_reference_t<Fn>>;
    if (!T::original) {
        T::original = s->*Member;
        s->*Member = &T::Call;
    }
}

void TimeDirectFB()
{
    IDirectFBSurface* s = kbdhost::Host().surface;
    TimeCall<&IDirectFBSurface::Blit>(s);
    TimeCall<&IDirectFBSurface::StretchBlit>(s);
    TimeCall<&IDirectFBSurface::FillRectangle>(s);
    TimeCall<&IDirectFBSurface::Flip, true>(s);
}

void StartFresh()
{
    if (m_pVKeyBoardMenu)
        closeKeyboard(false);
    kbdhost::Configure();
    kbdhost::Start();
}

void BM_StartKeyboard(benchmark::State& state)
{
    kbdhost::Configure();
    kbdhost::Start(); // the first start loads the resource manager
    closeKeyboard(false);
    for (auto _ : state) {
        kbdhost::Configure();
        startKeyboard();
        state.PauseTiming();
        closeKeyboard(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartKeyboard)->Unit(benchmark::kMillisecond);

// One key press per iteration (press(i)); every clearEvery presses,
// clear(), not timed. The DirectFB share is reported beside the time.
template <class Press, class Clear>
void KeyPresses(benchmark::State& state, Press press, int clearEvery, Clear clear)
{
    StartFresh();
    TimeDirectFB();
    g_dfbNs = g_flipNs = 0;
    double totalNs = 0;
    int n = 0;
    for (auto _ : state) {
        if (clearEvery && n % clearEvery == clearEvery - 1) {
            state.PauseTiming();
            double dfbNs = g_dfbNs, flipNs = g_flipNs;
            clear();
            g_dfbNs = dfbNs;
            g_flipNs = flipNs;
            state.ResumeTiming();
        }
        auto t0 = Clock::now();
        press(n++);
        totalNs += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    }
    state.counters["us_per_press"] = totalNs / 1000.0 / (n ? n : 1);
    state.counters["dfb_share"] = totalNs > 0 ? g_dfbNs / totalNs : 0;
    state.counters["flip_share"] = totalNs > 0 ? g_flipNs / totalNs : 0;
    closeKeyboard(true);
}

void BM_KeyRight(benchmark::State& state)
{
    // Right and left in turn between the keys a and b.
    KeyPresses(
        state, [](int i) { kbdhost::Key(i % 2 ? CMD_LEFT : CMD_RIGHT); }, 0, [] {});
}
BENCHMARK(BM_KeyRight)->Unit(benchmark::kMicrosecond);

void BM_KeySelectLetter(benchmark::State& state)
{
    // Select on the key a; the text is emptied every 200 letters so the
    // edit box never reaches its limit.
    KeyPresses(
        state, [](int) { kbdhost::Key(CMD_SELECT); }, 200,
        [] {
            for (int k = 0; k < 200; ++k)
                kbdhost::Key(CMD_STOP);
        });
}
BENCHMARK(BM_KeySelectLetter)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Results to the real standard output, the library's log to /dev/null.
    int real = dup(1);
    int null = open("/dev/null", O_WRONLY);
    fflush(stdout);
    dup2(null, 1);
    close(null);
    std::ofstream out("/proc/self/fd/" + std::to_string(real));
    benchmark::Initialize(&argc, argv);
    if (!kbdhost::Host().surface)
        return 1;
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&out);
    reporter.SetErrorStream(&out);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
