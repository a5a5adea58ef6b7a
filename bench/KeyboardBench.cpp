// The keyboard as the host drives it at 1280x720 on DirectFB's dummy system:
// startKeyboard, and one key press with its redraw and flip (handleCommand
// with RIGHT, with SELECT on a letter, with SELECT on a pinyin letter while
// candidates are shown, and turning the candidates' page). Beside each key
// press the share of its time spent inside DirectFB's own blits, fills and
// flips of the primary surface (those calls of the primary's interface are
// timed) and the library's own share, the rest, in microseconds too.
// The library's log lines go to /dev/null; the results to the real output.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "KbdHostSetup.h"
#include "KeyboardGlobals.h"
#include "KeyboardStartMenu.h"
#include "generated/KeyboardLabels.h"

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

// One key press per iteration (press(i)); before it, prepare(i), not
// timed. The DirectFB and own shares are reported beside the time.
// The text the presses must leave in the edit box (null: any).
template <class Press, class Prepare>
void KeyPresses(benchmark::State& state, Press press, Prepare prepare,
                const char* wantText = nullptr)
{
    TimeDirectFB();
    g_dfbNs = g_flipNs = 0;
    double totalNs = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        double dfbNs = g_dfbNs, flipNs = g_flipNs;
        prepare(n);
        g_dfbNs = dfbNs;
        g_flipNs = flipNs;
        state.ResumeTiming();
        auto t0 = Clock::now();
        press(n++);
        totalNs += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    }
    const double perPress = totalNs / 1000.0 / (n ? n : 1);
    const double dfbShare = totalNs > 0 ? g_dfbNs / totalNs : 0;
    state.counters["us_per_press"] = perPress;
    state.counters["dfb_share"] = dfbShare;
    state.counters["flip_share"] = totalNs > 0 ? g_flipNs / totalNs : 0;
    state.counters["own_share"] = 1 - dfbShare;
    state.counters["own_us"] = perPress * (1 - dfbShare);
    if (wantText && kbdhost::LayoutText() != wantText)
        state.SkipWithError(("the presses left \"" + kbdhost::LayoutText() + "\"").c_str());
    closeKeyboard(true);
}

KeyboardSubAbstractMenu* Layout()
{
    return m_pVKeyBoardMenu ? m_pVKeyBoardMenu->CurrentLayout() : nullptr;
}

void Focus(int control)
{
    if (KeyboardSubAbstractMenu* layout = Layout())
        layout->setFocusBtnId(control);
}

void BM_KeyRight(benchmark::State& state)
{
    // Right and left in turn between the keys a and b.
    StartFresh();
    KeyPresses(
        state, [](int i) { kbdhost::Key(i % 2 ? CMD_LEFT : CMD_RIGHT); }, [](int) {});
}
BENCHMARK(BM_KeyRight)->Unit(benchmark::kMicrosecond);

void BM_KeySelectLetter(benchmark::State& state)
{
    // Select on the key a; the text is emptied every 200 letters so the
    // edit box never reaches its limit.
    StartFresh();
    KeyPresses(
        state, [](int) { kbdhost::Key(CMD_SELECT); },
        [](int i) {
            if (i % 200 == 199)
                for (int k = 0; k < 200; ++k)
                    kbdhost::Key(CMD_STOP);
        });
}
BENCHMARK(BM_KeySelectLetter)->Unit(benchmark::kMicrosecond);

// The traditional pinyin layout shown, its letter keys by their labels.
void StartPinyin()
{
    StartFresh();
    for (int k = 0; k < KBD_LAYOUT_COUNT && m_pVKeyBoardMenu &&
                    m_pVKeyBoardMenu->CurrentChildIndex() != KBD_LAYOUT_TCHINESE;
         ++k)
        kbdhost::Key(CMD_GREEN);
}

int LetterKey(char c)
{
    for (int k = 0; k < KBD_LABEL_KEYS; ++k)
        if (TChinesekbd_string[k] && TChinesekbd_string[k][0] == c &&
            TChinesekbd_string[k][1] == '\0')
            return k;
    return -1;
}

void Type(const char* letters)
{
    for (const char* c = letters; *c; ++c) {
        Focus(LetterKey(*c));
        kbdhost::Key(CMD_SELECT);
    }
}

void BM_KeySelectPinyinLetter(benchmark::State& state)
{
    // "ma" typed, its candidates shown; select on n makes "man", whose
    // candidates replace them; deleting the n (not timed) comes back.
    StartPinyin();
    Type("ma");
    KeyPresses(
        state, [](int) { kbdhost::Key(CMD_SELECT); },
        [](int i) {
            if (i > 0)
                kbdhost::Key(CMD_STOP);
            Focus(LetterKey('n'));
        },
        "man");
}
BENCHMARK(BM_KeySelectPinyinLetter)->Unit(benchmark::kMicrosecond);

void BM_KeyPageCandidates(benchmark::State& state)
{
    // "zhong" typed: many pages of candidates. Right on the last candidate
    // turns to the next page (wrapping round after the last).
    StartPinyin();
    Type("zhong");
    KeyPresses(
        state, [](int) { kbdhost::Key(CMD_RIGHT); },
        [](int) { Focus(KeyboardSubAbstractMenu::CTRL_QUICK_LAST); }, "zhong");
}
BENCHMARK(BM_KeyPageCandidates)->Unit(benchmark::kMicrosecond);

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
