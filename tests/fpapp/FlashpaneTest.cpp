// flashpane end to end: the test build run as a process on scripted status
// lines; its log, exit, the picture the display DMA showed, the renderer's
// calls, the display requests and the LED timeline are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TestFiles.h"

namespace
{

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::WriteFile;

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kPng[] = "/tmp/fp-shown.png";
const char kLeds[] = "/tmp/fp-leds.txt";
const char kText[] = "/tmp/fp-text.txt";
const char kRequests[] = "/tmp/fp-requests.txt";
const char kLines[] = "/tmp/fp-lines.txt";

const uint32_t kGrey = 0xFFF0F0F0, kOrange = 0xFFFF6600, kBlue = 0xFF99CCFF, kPale = 0xFFFFCC99,
               kGreen = 0xFF00FF00;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);)
        lines.push_back(l);
    return lines;
}

// The monotonic clock in ms: the test build times its events on it too, so
// a time of the program's compares with one of the test's.
double NowMs()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Input {
    int delayMs; // before the text is written: after the previous line (the
                 // first: after the start), or after afterDrawn was drawn
    std::string text;
    std::string afterDrawn = ""; // first wait until the program drew this
};

struct RunResult {
    bool exited = false;
    int status = -1;
    int signal = 0;
    std::string out;
    // Times in ms on the monotonic clock.
    double started = 0;            // the program was started
    std::vector<double> written;   // each input was about to be written
    std::vector<double> writtenBy; // each input's write had returned
    double closed = -1;            // its standard input was closed
    double ended = 0;              // its output closed: it ended then
    double sigintAt = -1;          // SIGINT was sent; -1 never
    // (time, output size then) after each piece of output
    std::vector<std::pair<double, size_t>> arrivals;
    // When text first stood in the output; -1 never.
    double TimeOf(const std::string& text) const
    {
        const size_t at = out.find(text);
        if (at == std::string::npos)
            return -1;
        for (const auto& a : arrivals)
            if (a.second >= at + text.size())
                return a.first;
        return -1;
    }
};

struct RunOptions {
    // SIGINT this long after the last line was written, or after the
    // program drew sigintAfterDrawn; or at once when it printed sigintAfter.
    int sigintMs = -1;
    std::string sigintAfterDrawn;
    std::string sigintAfter;
    int closeMs = -1;       // stdin closes this long after the last line or the SIGINT
    int stallEngineMs = -1; // the engine stops completing commands this long
                            // after the start screen was shown (0: from the start)
};

// True once the program has handed text to the renderer; waits for it
// until the program ends (or 20 s).
bool WaitDrawn(const std::string& text, const std::atomic<bool>& ended)
{
    const std::string call = "|" + text + "\n";
    for (int i = 0; i < 4000 && !ended; ++i) {
        if (ReadFile(kText).find(call) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ReadFile(kText).find(call) != std::string::npos;
}

// Runs the test build with the lines written as scheduled. A run that has
// not ended 40 s after its start is killed.
RunResult RunFlashpane(const std::vector<Input>& input, const RunOptions& options)
{
    for (const char* p : {kPng, kLeds, kText, kRequests, kLines})
        unlink(p);
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    const std::string stall = std::to_string(options.stallEngineMs);
    RunResult r;
    r.started = NowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        execl(FLASHPANE_SIM, FLASHPANE_SIM, "--png", kPng, "--leds", kLeds, "--text", kText,
              "--requests", kRequests, "--lines", kLines, "--stall-engine", stall.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // In ms after the start: a word every target reads and writes atomically.
    std::atomic<int> sigintAfterStart{-1};
    auto sendSigint = [&] {
        sigintAfterStart = static_cast<int>(NowMs() - r.started);
        kill(pid, SIGINT);
    };
    std::atomic<bool> ended{false};
    std::thread reader([&] {
        char buf[4096];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) {
            r.out.append(buf, static_cast<size_t>(n));
            r.arrivals.push_back({NowMs(), r.out.size()});
            if (!options.sigintAfter.empty() && sigintAfterStart < 0 &&
                r.out.find(options.sigintAfter) != std::string::npos)
                sendSigint();
        }
        r.ended = NowMs();
        ended = true;
    });
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 4000 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!finished)
            kill(pid, SIGKILL);
    });
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    for (const Input& line : input) {
        if (!line.afterDrawn.empty()) {
            EXPECT_TRUE(WaitDrawn(line.afterDrawn, ended)) << "never drawn: " << line.afterDrawn;
            last = Clock::now();
        }
        last += std::chrono::milliseconds(line.delayMs);
        std::this_thread::sleep_until(last);
        r.written.push_back(NowMs());
        EXPECT_EQ(write(in[1], line.text.data(), line.text.size()),
                  static_cast<ssize_t>(line.text.size()));
        r.writtenBy.push_back(NowMs());
    }
    if (options.sigintAfter.empty() && options.sigintMs >= 0) {
        if (!options.sigintAfterDrawn.empty()) {
            EXPECT_TRUE(WaitDrawn(options.sigintAfterDrawn, ended))
                << "never drawn: " << options.sigintAfterDrawn;
            last = Clock::now();
        }
        std::this_thread::sleep_until(last + std::chrono::milliseconds(options.sigintMs));
        sendSigint();
    } else if (!options.sigintAfter.empty()) {
        while (sigintAfterStart < 0 && !ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (sigintAfterStart >= 0)
        last = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(r.started + sigintAfterStart)));
    if (options.closeMs >= 0)
        std::this_thread::sleep_until(last + std::chrono::milliseconds(options.closeMs));
    r.closed = NowMs();
    close(in[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    finished = true;
    watchdog.join();
    reader.join();
    close(out[0]);
    r.sigintAt = sigintAfterStart < 0 ? -1.0 : r.started + sigintAfterStart;
    r.exited = WIFEXITED(status);
    r.status = r.exited ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return r;
}

RunResult RunFlashpane(const std::vector<Input>& input)
{
    return RunFlashpane(input, RunOptions());
}

// A status line as the program took it from its input, or the end of it:
// when the read that took it began and how long the host held the program
// in it; the pause that followed: when it began and ended (-1 for none), how
// long the host held the program before its first sleep and after its last
// began. (Held: kept waiting for a processor while ready to run.)
struct Taken {
    double ms;
    bool end;
    std::string text; // without its line end
    double readBegun = -1, readHeld = 0;
    double pauseBegun = -1, pauseEnded = -1, pauseHeld = 0;
};

// When the program showed its surface, in order.
std::vector<double> ShowTimes()
{
    std::vector<double> shows;
    for (const std::string& l : Lines(ReadFile(kLines))) {
        double ms;
        int n = 0;
        if (std::sscanf(l.c_str(), "%lf shown%n", &ms, &n) == 1 && n > 0)
            shows.push_back(ms);
    }
    return shows;
}

std::vector<Taken> LinesTaken()
{
    std::vector<Taken> taken;
    double readBegun = -1, readHeld = 0;
    for (const std::string& l : Lines(ReadFile(kLines))) {
        double ms, begun, held;
        int n = 0;
        // (The text after one space, its own blanks kept.)
        if (std::sscanf(l.c_str(), "%lf read %lf %lf", &ms, &begun, &held) == 3) {
            readBegun = begun;
            readHeld = held;
        } else if (std::sscanf(l.c_str(), "%lf line%n", &ms, &n) == 1 && n > 0 &&
                   l.size() > static_cast<size_t>(n))
            taken.push_back({ms, false, l.substr(static_cast<size_t>(n) + 1), readBegun, readHeld});
        else if (std::sscanf(l.c_str(), "%lf end%n", &ms, &n) == 1 && n > 0)
            taken.push_back({ms, true, "", readBegun, readHeld});
        else if (std::sscanf(l.c_str(), "%lf paused %lf %lf", &ms, &begun, &held) == 3 &&
                 !taken.empty()) {
            taken.back().pauseBegun = begun;
            taken.back().pauseEnded = ms;
            taken.back().pauseHeld = held;
        }
    }
    return taken;
}

// The program's pauses, timed from its own taking of each line: a second
// after each of the lines, then five after the end of its input, after which
// it ends. Each pause lasts that long, and at most 30 ms more, and more by
// as long as the host measurably held the program before its first sleep
// and after its last began (kept it waiting for a processor: the test's
// output says so; time the program itself sleeps or works is not
// excused); the program
// ends within 3 s of the last (its display thread's last pass and the display
// path's closing, which a busy host makes slow under emulation).
::testing::AssertionResult PausesKept(const RunResult& r, const std::vector<std::string>& lines)
{
    const std::vector<Taken> taken = LinesTaken();
    std::ostringstream all;
    all << std::fixed;
    for (const Taken& t : taken)
        all << t.ms << (t.end ? " end" : " line ") << t.text << "; paused " << t.pauseBegun << " "
            << t.pauseEnded << ", held " << t.pauseHeld << "\n";
    if (taken.size() != lines.size() + 1 || !taken.back().end)
        return ::testing::AssertionFailure() << "taken:\n" << all.str();
    for (size_t i = 0; i < taken.size(); ++i) {
        const Taken& t = taken[i];
        if (i < lines.size() && (t.end || t.text != lines[i]))
            return ::testing::AssertionFailure() << "line " << i << " taken as \"" << t.text
                                                 << "\", not \"" << lines[i] << "\":\n"
                                                 << all.str();
        const double ms = t.end ? 5000 : 1000;
        const double length = t.pauseEnded - t.pauseBegun;
        const double hostLate = std::max(0.0, t.pauseHeld);
        // (Times are written to a tenth of a ms.)
        if (t.pauseBegun < t.ms - 0.1 || length < ms - 0.2 || length >= ms + 30 + hostLate ||
            (i + 1 < taken.size() && taken[i + 1].ms < t.pauseEnded - 0.1))
            return ::testing::AssertionFailure()
                   << "the pause after taking " << i << " is not " << ms << " ms:\n"
                   << all.str();
        if (length >= ms + 30)
            std::printf("the pause after taking %zu lasted %.1f ms: the host held the program "
                        "%.1f ms before its first sleep and after its last\n",
                        i, length, hostLate);
    }
    const double closing = r.ended - taken.back().pauseEnded;
    if (closing < 0 || closing >= 3000)
        return ::testing::AssertionFailure() << "ended " << closing << " ms after its last pause:\n"
                                             << all.str();
    return ::testing::AssertionSuccess();
}

// True when each piece appears in text, in this order.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& pieces)
{
    size_t at = 0;
    for (const std::string& p : pieces) {
        const size_t found = text.find(p, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing, in order: \"" << p << "\" in\n"
                                                 << text;
        at = found + p.size();
    }
    return ::testing::AssertionSuccess();
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

Picture ReadPng(const std::string& path)
{
    Picture p;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return p;
    image.format = PNG_FORMAT_BGRA; // little-endian words of ARGB
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.argb.resize(static_cast<size_t>(p.width) * p.height);
    if (!png_image_finish_read(&image, nullptr, p.argb.data(), 0, nullptr))
        p = Picture();
    return p;
}

struct Box {
    int x, y, w, h;
    uint32_t colour;
    bool inside(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Text pixels: the drawer blends the text colour towards colour2, both
// handed over as pixel values of the surface, whose bytes it moves for this
// format (0xFF0000FF is stored as 0x0000FFFF, 0xFFCC99FF as 0x99CCFFFF). So
// each text pixel lies between 0xFF0000FF and 0xFF99CCFF as the display
// shows them: blue full, red and green in the ratio 0x99 : 0xCC.
bool TextPixel(uint32_t argb)
{
    const int r = static_cast<int>(argb >> 16 & 0xFF), g = static_cast<int>(argb >> 8 & 0xFF);
    return (argb & 0xFF0000FF) == 0xFF0000FF && g <= 0xCC && std::abs(r * 0xCC - g * 0x99) <= 0xCC;
}

// The picture is made of these fills, later ones over earlier ones; a pixel
// inside one of the text boxes may instead be a text pixel. Returns the
// number of text pixels in each text box.
std::vector<int> ExpectPicture(const Picture& p, const std::vector<Box>& fills,
                               const std::vector<Box>& textBoxes)
{
    std::vector<int> ink(textBoxes.size());
    EXPECT_EQ(p.width, 720);
    EXPECT_EQ(p.height, 576);
    if (p.width != 720 || p.height != 576)
        return ink;
    int wrong = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint32_t want = 0;
            for (const Box& b : fills)
                if (b.inside(x, y))
                    want = b.colour;
            if (p.at(x, y) == want)
                continue;
            bool text = false;
            for (size_t i = 0; i < textBoxes.size(); ++i)
                if (textBoxes[i].inside(x, y) && TextPixel(p.at(x, y))) {
                    ++ink[i];
                    text = true;
                }
            if (!text && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << p.at(x, y)
                              << ", not " << want;
        }
    EXPECT_EQ(wrong, 0);
    return ink;
}

// Fills every final screen has: bars, body, message box.
std::vector<Box> Frame()
{
    return {{0, 0, 720, 40, kGrey},
            {0, 40, 720, 496, kOrange},
            {0, 536, 720, 40, kGrey},
            {80, 80, 560, 100, kPale}};
}

// Texts the program handed to the renderer, in order.
std::vector<std::string> TextsDrawn()
{
    std::vector<std::string> texts;
    for (const std::string& l : Lines(ReadFile(kText)))
        if (l.rfind("TextOut ", 0) == 0)
            texts.push_back(l);
    return texts;
}

std::string TextCall(int x, int y, const std::string& text)
{
    // Box 500 x 80, colours in the surface's format (16), charset 3, style
    // 0, the renderer's height, italic 16384, no rotation.
    return "TextOut " + std::to_string(x) + " " + std::to_string(y) +
           " 500 80 ff0000ff ffcc99ff 3 0 -1 0 0 0 0 16384 16 0 -1 -1 -1 -1 -1 -1 -1|" + text;
}

// A change of pin 0 as the GPIO model's poller saw it: it happened after lo
// (the last poll that saw the old level) and by hi.
struct Edge {
    double lo, hi;
    int level;
};

std::vector<Edge> PolledEdges()
{
    std::vector<Edge> edges;
    int last = 0; // the pin is low until the program sets it
    for (const std::string& l : Lines(ReadFile(kLeds))) {
        double hi, lo;
        int level;
        if (std::sscanf(l.c_str(), "%lf %d %lf", &hi, &level, &lo) != 3 || level == last)
            continue;
        edges.push_back({lo, hi, level});
        last = level;
    }
    return edges;
}

// A change of pin 0 the program made through setISOGPIO: when, and how long
// the host held the thread that made it (kept it waiting for a processor)
// since it last began a sleep.
struct PinChange {
    double ms;
    int level;
    double held;
};

std::vector<PinChange> PinChanges()
{
    std::vector<PinChange> changes;
    for (const std::string& l : Lines(ReadFile(kLeds))) {
        PinChange c;
        if (std::sscanf(l.c_str(), "# set %lf %d %lf", &c.ms, &c.level, &c.held) == 3)
            changes.push_back(c);
    }
    return changes;
}

// How late this host woke the GPIO poller at worst during the run, in ms.
double WorstPollDelay()
{
    double ms = 0;
    for (const std::string& l : Lines(ReadFile(kLeds)))
        if (std::sscanf(l.c_str(), "# worst poll delay %lf", &ms) == 1)
            break;
    return ms;
}

// Expected edges of the patterns: each cycle's steps {level, ms}.
std::vector<std::pair<double, int>> Pattern(const std::vector<std::pair<int, int>>& cycles)
{
    // cycles: {kind, count}: 1 burn, 2 success, 3 fail
    std::vector<std::pair<double, int>> edges;
    double t = 0;
    for (const auto& c : cycles)
        for (int n = 0; n < c.second; ++n) {
            std::vector<std::pair<int, int>> steps;
            if (c.first == 1)
                steps = {{1, 300}, {0, 300}, {1, 300}, {0, 1500}};
            else if (c.first == 2)
                steps = {{1, 300}, {0, 300}, {1, 300}, {0, 300}, {1, 300},
                         {0, 300}, {1, 300}, {0, 300}, {1, 300}, {0, 1500}};
            else
                steps = {{1, 300}, {0, 300}};
            for (const auto& s : steps) {
                edges.push_back({t, s.first});
                t += s.second;
            }
        }
    return edges;
}

// The pin followed the program's changes: each edge the poller saw is a
// change the program made since the edge before, and each change that stood
// longer than the poller's longest gap was seen standing.
::testing::AssertionResult PinFollowsChanges()
{
    const std::vector<Edge> edges = PolledEdges();
    const std::vector<PinChange> changes = PinChanges();
    double since = -1e300;
    for (const Edge& e : edges) {
        bool made = false;
        for (const PinChange& c : changes)
            made = made || (c.level == e.level && c.ms > since && c.ms <= e.hi);
        if (!made)
            return ::testing::AssertionFailure()
                   << "the pin went to " << e.level << " between " << e.lo << " and " << e.hi
                   << " ms, not by a change of the program's:\n"
                   << ReadFile(kLeds);
        since = e.lo;
    }
    // (A change reaches the register a little after the call: 5 ms more.)
    const double gap = 0.5 + WorstPollDelay() + 5.0;
    for (size_t i = 0; i + 1 < changes.size(); ++i) {
        if (changes[i + 1].ms - changes[i].ms <= gap)
            continue;
        int level = 0; // as polled until the next change
        for (const Edge& e : edges)
            if (e.hi < changes[i + 1].ms)
                level = e.level;
        if (level != changes[i].level)
            return ::testing::AssertionFailure() << "the change to " << changes[i].level << " at "
                                                 << changes[i].ms << " ms never reached the pin:\n"
                                                 << ReadFile(kLeds);
    }
    return ::testing::AssertionSuccess();
}

// The LED's changes until untilMs after its first rise follow the pattern's
// levels and times: the program sleeps to deadlines planned from the
// pattern's start, so a change is never early and late only by as much as
// the host was late to run it, without drift. The pattern's start is the
// earliest the changes allow; each change may then be 30 ms late, and more
// by as long as the host measurably held its thread since the thread began
// its last sleep (kept it waiting for a processor: the test's output says
// so; time the program itself sleeps or works is not excused).
::testing::AssertionResult LedEdgesMatch(const std::vector<std::pair<double, int>>& want,
                                         double untilMs)
{
    ::testing::AssertionResult pin = PinFollowsChanges();
    if (!pin)
        return pin;
    std::vector<PinChange> got = PinChanges();
    while (!got.empty() && got.front().level != 1)
        got.erase(got.begin());
    std::vector<std::pair<double, int>> expected;
    for (const auto& e : want)
        if (e.first < untilMs)
            expected.push_back(e);
    if (got.size() < expected.size() || expected.empty())
        return ::testing::AssertionFailure()
               << got.size() << " changes, not " << expected.size() << ":\n"
               << ReadFile(kLeds);
    const double origin = got.front().ms;
    double start = 1e300;
    for (size_t i = 0; i < expected.size(); ++i)
        start = std::min(start, got[i].ms - origin - expected[i].first);
    for (size_t i = 0; i < expected.size(); ++i) {
        // From its planned time, or from the change before when that came
        // later: a late change is made up in the next steps, whose sleeps
        // then end at once.
        const double from = std::max(expected[i].first + start,
                                     i > 0 ? got[i - 1].ms - origin : expected[i].first + start);
        const double late = got[i].ms - origin - from;
        const double excused = std::max(0.0, got[i].held);
        if (got[i].level != expected[i].second || late >= 30.0 + excused)
            return ::testing::AssertionFailure()
                   << "change " << i << " to " << got[i].level << " at " << got[i].ms - origin
                   << " ms, its thread held " << got[i].held << " ms; planned: to "
                   << expected[i].second << " at " << expected[i].first << " ms after a start at "
                   << start << " ms\n"
                   << ReadFile(kLeds);
        if (late >= 30.0)
            std::printf("change %zu of the LED came %.1f ms late: the host held its thread "
                        "%.1f ms\n",
                        i, late, got[i].held);
    }
    // Nothing more before untilMs.
    if (got.size() > expected.size() && got[expected.size()].ms - origin - start < untilMs)
        return ::testing::AssertionFailure()
               << "change " << expected.size() << " at " << got[expected.size()].ms - origin
               << " ms was not planned:\n"
               << ReadFile(kLeds);
    return ::testing::AssertionSuccess();
}

// Runs the program and checks its LED timeline.
RunResult RunForLeds(const std::vector<Input>& input,
                     const std::vector<std::pair<double, int>>& want, double untilMs)
{
    const RunResult r = RunFlashpane(input);
    EXPECT_TRUE(LedEdgesMatch(want, untilMs));
    return r;
}

size_t CountRequests(const std::string& request)
{
    size_t n = 0;
    for (const std::string& l : Lines(ReadFile(kRequests)))
        n += l.rfind(request, 0) == 0;
    return n;
}

class Flashpane : public ::testing::Test
{
protected:
    void SetUp() override { WriteFile("/tmp/font.ttf", ReadFile(kFont)); }
};

// The LED's burn cycles before a line that changes its state: those that had
// begun when the program took the line (one more when the line came just
// as a cycle began). Each burn cycle is four changes from its rise on.
std::vector<int> BurnCyclesBefore(double takenMs)
{
    std::vector<PinChange> got = PinChanges();
    while (!got.empty() && got.front().level != 1)
        got.erase(got.begin());
    int k = 0;
    while (4u * k < got.size() && got[4 * k].ms < takenMs)
        ++k;
    if (4u * k < got.size() && got[4 * k].ms - takenMs < 5.0)
        return {k, k + 1};
    return {k};
}

TEST_F(Flashpane, MainRoad)
{
    // The last line once "Install Kernel" is on the screen: a status of a
    // second may fall between two display passes (a second apart and each
    // taking its time).
    const RunResult r = RunFlashpane(
        {{0, "START_BURN\nPARTNAME:Kernel\n"}, {0, "BURN_SUCCESS\n", "Install Kernel"}});
    ASSERT_TRUE(r.exited) << r.out;
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(PausesKept(r, {"START_BURN", "PARTNAME:Kernel", "BURN_SUCCESS"}));
    // The LED burns until the cycle after the program took "BURN_SUCCESS".
    const std::vector<Taken> taken = LinesTaken();
    ASSERT_GE(taken.size(), 3u);
    const std::vector<PinChange> changes = PinChanges();
    ASSERT_FALSE(changes.empty());
    ::testing::AssertionResult leds = ::testing::AssertionFailure();
    for (int k : BurnCyclesBefore(taken[2].ms)) {
        const double origin = changes.front().level == 1 ? changes.front().ms : changes[1].ms;
        const double until = std::min(2400.0 * k + 5200, taken[2].ms - origin + 5500);
        leds = LedEdgesMatch(Pattern({{1, k}, {2, 2}}), until);
        if (leds)
            break;
    }
    EXPECT_TRUE(leds);
    EXPECT_TRUE(
        InOrder(r.out, {"\nFlashpane - Compiled at ", "pli initialization...\n",
                        "Flashpane graphicInit\n", "Flashpane DISP = 1920*1080\n",
                        "open pli interface twice...\n", "Flashpane close VFLIP....return = 0\n",
                        "Flashpane thread... show lastest graphic.",
                        "\033[1;31m\"graphicDeInit()\"\033[m\n", "Flashpane Completed..\n"}));

    // The final screen: "Install Completed !" in its box, the strip cleared.
    // Text only where the program's text box and the message box meet.
    const std::vector<int> ink = ExpectPicture(ReadPng(kPng), Frame(), {{100, 100, 500, 80, 0}});
    EXPECT_GT(ink[0], 1500); // "Install Completed !" at 32 pixels

    const std::vector<std::string> texts = TextsDrawn();
    const std::vector<std::string> want = {TextCall(100, 100, "Start Installation..."),
                                           TextCall(100, 100, "Please do not turn off the power!"),
                                           TextCall(100, 100, "Install Kernel"),
                                           TextCall(100, 100, "Install Completed !")};
    EXPECT_EQ(texts, want);
    EXPECT_TRUE(InOrder(ReadFile(kText), {"new /tmp/font.ttf engine 1\n", "SetHeight 32\n",
                                          "SetPAR 11 12\n", "TextOut"}));

    // Set-up of the display DMA, then the first show and later shows.
    const std::vector<std::string> req = Lines(ReadFile(kRequests));
    ASSERT_GE(req.size(), 7u);
    EXPECT_EQ(req[0], "40047a10 00 00 00 00");
    EXPECT_EQ(req[1], "40047a09 00 00 00 00 00 00 00 00 80 07 38 04");
    EXPECT_EQ(req[2], "40047a00 00 00 00 00 00 00 00 00 d0 02 40 02 00 00 00 00 80 07 38 04 01 00 "
                      "00 00");
    EXPECT_EQ(req[3].substr(0, 8), "40047a01");
    EXPECT_EQ(req[4].substr(0, 8), "40047a03");
    EXPECT_EQ(req[5].substr(0, 8), "40047a02");
    for (size_t i = 6; i < req.size(); ++i)
        EXPECT_EQ(req[i].substr(0, 8), "40047a03") << i;
    EXPECT_GE(req.size(), 9u); // the start screen and at least three passes
}

TEST_F(Flashpane, ErrorMessageStopsTheScreen)
{
    const RunResult r =
        RunFlashpane({{1500, "ERR_MSG:Disk full\n", "Please do not turn off the power!"}});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(InOrder(r.out, {"Flashpane thread... show lastest graphic.", "graphicDeInit",
                                "Flashpane Completed.."}));
    std::vector<Box> fills = Frame();
    fills.push_back({80, 180, 560, 40, kPale});
    // The status text's box above, the error's inside the message and error boxes.
    const std::vector<int> ink =
        ExpectPicture(ReadPng(kPng), fills, {{100, 100, 500, 60, 0}, {100, 160, 500, 60, 0}});
    EXPECT_GT(ink[0], 1500); // "Please do not turn off the power!"
    EXPECT_GT(ink[1], 500);  // "Disk full"
    const std::vector<std::string> texts = TextsDrawn();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), TextCall(100, 160, "Disk full"));
    // Nothing is shown after the error screen.
    const size_t shows = CountRequests("40047a03");
    EXPECT_GE(shows, 2u);
    EXPECT_LE(shows, 4u);
}

TEST_F(Flashpane, FailedBurnKeepsTheBlocksMoving)
{
    const RunResult r =
        RunForLeds({{0, "START_BURN\n"}, {0, "BURN_FAIL\n"}}, Pattern({{1, 1}, {3, 7}}), 6400);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("show lastest graphic"), std::string::npos);
    EXPECT_EQ(TextsDrawn().back(), TextCall(100, 100, "Install Failed !"));
    // One show a second (and a pass's time) until the end: each pass after
    // the first comes after a second's sleep, and two or more come while the
    // program pauses five seconds after the end of its input.
    const std::vector<double> shows = ShowTimes();
    EXPECT_EQ(shows.size(), CountRequests("40047a03"));
    for (size_t i = 2; i < shows.size(); ++i) // (0: the start screen, 1: the first pass)
        EXPECT_GE(shows[i] - shows[i - 1], 999.8) << i;
    const std::vector<Taken> taken = LinesTaken();
    ASSERT_FALSE(taken.empty());
    EXPECT_GE(
        std::count_if(shows.begin(), shows.end(), [&](double ms) { return ms > taken.back().ms; }),
        2);
    const Picture p = ReadPng(kPng);
    ASSERT_EQ(p.width, 720);
    int green = 0;
    for (int x = 0; x < 720; ++x)
        green += p.at(x, 340) == kGreen;
    EXPECT_GE(green, 40); // two blocks or more stand in the strip
    EXPECT_EQ(green % 20, 0);
}

TEST_F(Flashpane, WithoutAUsableFontNothingIsDrawn)
{
    struct Case {
        bool present;
        const char* bytes;
        const char* message;
    };
    const Case cases[] = {
        {false, "", "flashpane - startUI...file not found  ( /tmp/font.ttf) \n"},
        {true, "not a font file", "flashpane - startUI FontRenderer fault..\n"},
    };
    for (const Case& c : cases) {
        unlink("/tmp/font.ttf");
        if (c.present)
            WriteFile("/tmp/font.ttf", c.bytes);
        // The LED still follows the input.
        const RunResult r = RunForLeds({{0, "START_BURN\n"}}, Pattern({{1, 3}}), 5000);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(PausesKept(r, {"START_BURN"}));
        EXPECT_TRUE(InOrder(r.out, {c.message, "graphicDeInit", "Flashpane Completed.."}));
        EXPECT_FALSE(FileExists(kPng)); // nothing shown
        EXPECT_EQ(CountRequests("40047a01"), 0u);
        EXPECT_TRUE(TextsDrawn().empty());
    }
}

TEST_F(Flashpane, LongLineIsReadAsTwo)
{
    const std::string line = "PARTNAME:" + std::string(291, 'x') + "\n"; // 300 characters
    const RunResult r = RunFlashpane({{0, line}});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    // Two lines, a second each, then five.
    EXPECT_TRUE(PausesKept(r, {"PARTNAME:" + std::string(246, 'x'), std::string(45, 'x')}));
    EXPECT_EQ(TextsDrawn().back(), TextCall(100, 100, "Install " + std::string(246, 'x')));
}

TEST_F(Flashpane, LinesThatChangeNothingAndMessagePieces)
{
    // A status stands until a display pass has drawn it.
    const RunResult r = RunFlashpane({{500, "  START_BURN\n"},
                                      {1000, "\n"},
                                      {1000, "PARTNAME\n"},
                                      {1000, "ERR_MSG\n"},
                                      {1000, "PARTNAME_X:rootfs\n"},
                                      {1000, "PARTNAME:a b\\nc d\\xe\n", "Install rootfs"},
                                      {1000, "START_BURN \t\r\n"}});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    // A second after each line, whatever it held.
    EXPECT_TRUE(PausesKept(r, {"  START_BURN", "", "PARTNAME", "ERR_MSG", "PARTNAME_X:rootfs",
                               "PARTNAME:a b\\nc d\\xe", "START_BURN \t\r"}));
    // "ERR_MSG" without a text neither stops the screen nor changes the status.
    EXPECT_EQ(r.out.find("show lastest graphic"), std::string::npos);
    const std::vector<std::string> want = {
        TextCall(100, 100, "Start Installation..."),
        TextCall(100, 100, "Please do not turn off the power!"),
        TextCall(100, 100, "Install rootfs"),
        TextCall(100, 100, "Install a b"), // a backslash and "n" start a new box
        TextCall(100, 150, "c d"),
        TextCall(100, 200, "e")}; // a backslash drops the letter after it
    EXPECT_EQ(TextsDrawn(), want);
    const Picture p = ReadPng(kPng);
    ASSERT_EQ(p.width, 720);
    for (int y : {81, 179, 229, 279})
        EXPECT_EQ(p.at(600, y), kPale) << y;
    EXPECT_EQ(p.at(600, 285), kOrange);
    // Each piece's text shows in its box, over the part of the box before it
    // that the next box does not cover; no text pixel anywhere else.
    const Box pieces[] = {{100, 100, 500, 30, 0}, {100, 150, 500, 30, 0}, {100, 200, 500, 80, 0}};
    int ink[3] = {}, stray = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (!TextPixel(p.at(x, y)))
                continue;
            int i = 0;
            while (i < 3 && !pieces[i].inside(x, y))
                ++i;
            ++(i < 3 ? ink[i] : stray);
        }
    EXPECT_GT(ink[0], 300); // "Install a b"
    EXPECT_GT(ink[1], 150); // "c d"
    EXPECT_GT(ink[2], 50);  // "e"
    EXPECT_EQ(stray, 0);
    // The LED starts only with the last line: a leading blank does not match,
    // trailing blanks do. It rises after the line was written, as soon as the
    // program took it: within the LED thread's idle pass (20 ms), and what
    // the host held that thread.
    EXPECT_TRUE(PinFollowsChanges());
    const std::vector<PinChange> changes = PinChanges();
    const std::vector<Taken> taken = LinesTaken();
    ASSERT_FALSE(changes.empty()) << ReadFile(kLeds);
    ASSERT_GE(taken.size(), 7u);
    ASSERT_EQ(r.written.size(), 7u);
    const PinChange& rise = changes.front();
    EXPECT_EQ(rise.level, 1);
    EXPECT_GT(rise.ms, r.written[6]) << ReadFile(kLeds);
    EXPECT_GE(rise.ms, taken[6].ms);
    EXPECT_LT(rise.ms - taken[6].ms, 50.0 + rise.held);
    // Each line was taken as soon as it was there and the program read: one
    // line a write, within 50 ms and as long as the host held the program
    // in the read.
    ASSERT_EQ(r.writtenBy.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_LT(taken[i].ms - std::max(r.writtenBy[i], taken[i].readBegun),
                  50.0 + taken[i].readHeld)
            << i << "\n"
            << ReadFile(kLines);
}

TEST_F(Flashpane, SigintWhileDrawing)
{
    // SIGINT a second after the first display pass drew its text.
    RunOptions options;
    options.sigintAfterDrawn = "Please do not turn off the power!";
    options.sigintMs = 1000;
    options.closeMs = 1000;
    const RunResult r = RunFlashpane({{0, "START_BURN\n"}}, options);
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.signal, SIGKILL);
    ASSERT_GE(r.sigintAt, 0);
    EXPECT_LT(r.ended - r.sigintAt, 1000.0);
    EXPECT_TRUE(
        InOrder(r.out, {"Flashpane Hanler got SIGINT\n", "\033[1;31m\"graphicDeInit()\"\033[m\n"}));
    // Nothing is printed after the display path is closed.
    const std::string last = "\033[1;31m\"graphicDeInit()\"\033[m\n";
    ASSERT_GE(r.out.size(), last.size());
    EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
    EXPECT_EQ(r.out.find("Flashpane Completed.."), std::string::npos);

    // Without a display thread the program goes on reading its input.
    unlink("/tmp/font.ttf");
    RunOptions idleOptions;
    idleOptions.sigintAfter = "flashpane - startUI...file not found";
    idleOptions.closeMs = 700;
    const RunResult idle = RunFlashpane({{0, "START_BURN\n"}}, idleOptions);
    ASSERT_TRUE(idle.exited);
    EXPECT_EQ(idle.status, 0);
    EXPECT_TRUE(PausesKept(idle, {"START_BURN"}));
    EXPECT_TRUE(InOrder(
        idle.out, {"Flashpane Hanler got SIGINT\n", "graphicDeInit", "Flashpane Completed.."}));
}

// A graphics engine that stops completing commands, from the start or while
// the screen runs: a wait on it ends once it has made no progress for the
// stall limit, with a message naming the wait, and the end of input and
// SIGINT still end the program in time.
TEST_F(Flashpane, StalledEngineDoesNotHangTheProgram)
{
    const char stalled[] = ": the graphics engine made no progress for 1000 ms\n";
    struct Case {
        const char* name;
        int stallMs; // after the start screen was shown
        bool sigint; // as soon as a wait ended on the stalled engine
        int closeMs; // after the line, or after the SIGINT
    };
    const Case cases[] = {
        {"stalled from the start, end of input", 0, false, 3000},
        {"stalled while the screen runs, end of input", 1500, false, 3000},
        {"stalled while the screen runs, SIGINT", 1500, true, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.stallEngineMs = c.stallMs;
        if (c.sigint)
            options.sigintAfter = stalled;
        options.closeMs = c.closeMs;
        const RunResult r = RunFlashpane({{0, "START_BURN\n"}}, options);
        EXPECT_NE(r.out.find(stalled), std::string::npos) << r.out;
        if (!c.sigint) {
            // The end of input ends the program five seconds later, status 0.
            ASSERT_TRUE(r.exited) << r.out;
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(PausesKept(r, {"START_BURN"}));
            EXPECT_TRUE(InOrder(r.out, {"graphicDeInit", "Flashpane Completed..\n"}));
        } else {
            EXPECT_FALSE(r.exited);
            EXPECT_EQ(r.signal, SIGKILL);
            ASSERT_GE(r.sigintAt, 0);
            // Well before the end of input, 1.5 s after the signal (within a
            // tenth of a second on an idle host, 0.6 s seen on a busy one).
            EXPECT_LT(r.ended - r.sigintAt, 1000.0);
            EXPECT_TRUE(InOrder(r.out, {"Flashpane Hanler got SIGINT\n", "graphicDeInit"}));
        }
    }
}

// A SIGINT during the start screen (made long by an engine that does not
// complete) is acted on at once, not when the next line or the end of input
// comes: the display path closes and no display thread starts, and the
// program goes on reading its input until it ends.
TEST_F(Flashpane, SigintDuringTheStartScreen)
{
    RunOptions options;
    options.stallEngineMs = 0;
    options.sigintAfter = "Flashpane close VFLIP....return = 0\n";
    options.closeMs = 2300;
    // The start screen lasts the engine's stall limit (a second) after that
    // line; a host that holds this test longer sends the signal after it,
    // which shows: the start screen was shown. Then the run proves nothing
    // and is made once more (twice at most).
    RunResult r = RunFlashpane({}, options);
    auto shownBefore = [&] {
        const std::vector<double> shows = ShowTimes();
        return !shows.empty() && shows.front() < r.sigintAt;
    };
    for (int i = 0; i < 2 && shownBefore(); ++i) {
        std::printf("the host held this test: SIGINT came %.1f ms after the line, after the start "
                    "screen; once more\n",
                    r.sigintAt - r.TimeOf(options.sigintAfter));
        r = RunFlashpane({}, options);
    }
    ASSERT_GE(r.sigintAt, 0);
    ASSERT_FALSE(shownBefore()) << "SIGINT came after the start screen";
    // Acted on before the program took the end of its input (2.3 s after
    // the signal), within a second of the signal (a quarter on an idle host).
    const std::vector<Taken> taken = LinesTaken();
    ASSERT_EQ(taken.size(), 1u);
    const double handled = r.TimeOf("Flashpane Hanler got SIGINT\n");
    ASSERT_GE(handled, 0) << r.out;
    EXPECT_LT(handled, taken[0].ms) << r.out;
    EXPECT_LT(handled - r.sigintAt, 1000.0) << r.out;
    ASSERT_TRUE(r.exited) << r.out;
    EXPECT_EQ(r.status, 0);
    const double closed = r.TimeOf("\033[1;31m\"graphicDeInit()\"\033[m\n");
    EXPECT_GE(closed, handled);
    EXPECT_LT(closed, taken[0].ms);
    EXPECT_LT(closed - r.sigintAt, 1000.0);
    EXPECT_TRUE(InOrder(
        r.out, {"Flashpane Hanler got SIGINT\n", "graphicDeInit", "Flashpane Completed..\n"}));
    EXPECT_EQ(r.out.find("show lastest graphic"), std::string::npos);
    // It went on reading until its input ended, then five seconds more.
    EXPECT_TRUE(PausesKept(r, {}));
    EXPECT_GE(taken[0].ms, r.closed - 0.1); // (written to a tenth of a ms)
}

} // namespace
