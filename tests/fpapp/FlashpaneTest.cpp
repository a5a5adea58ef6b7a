// flashpane end to end: the test build run as a process on the event clock
// (its timeline simulated, its status lines, end of input and SIGINT
// scripted at simulated times), and once in real time. Its log, exit, the
// picture the display DMA showed, the renderer's calls, the display
// requests and the LED's changes are checked: on the event clock every time
// exactly, to the microsecond the program asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
const char kText[] = "/tmp/fp-text.txt";
const char kRequests[] = "/tmp/fp-requests.txt";
const char kLog[] = "/tmp/fp-log.txt";
const char kScript[] = "/tmp/fp-script.txt";

const uint32_t kGrey = 0xFFF0F0F0, kOrange = 0xFFFF6600, kBlue = 0xFF99CCFF, kPale = 0xFFFFCC99,
               kGreen = 0xFF00FF00;

const char kDeInit[] = "\033[1;31m\"graphicDeInit()\"\033[m\n";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);)
        lines.push_back(l);
    return lines;
}

// One record of the program's log: its time in µs (on the event clock,
// from the start), its kind and the rest of it.
struct Record {
    long long us;
    std::string kind, rest;
};

std::vector<Record> Log()
{
    std::vector<Record> log;
    for (const std::string& l : Lines(ReadFile(kLog))) {
        Record r;
        char kind[16];
        int n = 0;
        if (std::sscanf(l.c_str(), "%lld %15s%n", &r.us, kind, &n) != 2)
            continue;
        r.kind = kind;
        if (l.size() > static_cast<size_t>(n))
            r.rest = l.substr(static_cast<size_t>(n) + 1); // its own blanks kept
        log.push_back(r);
    }
    return log;
}

std::string LogText()
{
    return ReadFile(kLog);
}

// Times (in ms, exact) of the records of a kind, with this rest when given.
std::vector<double> TimesOf(const std::string& kind, const char* rest = nullptr)
{
    std::vector<double> ms;
    for (const Record& r : Log())
        if (r.kind == kind && (!rest || r.rest == rest))
            ms.push_back(r.us / 1000.0);
    return ms;
}

// When the program printed text (ms), -1 never.
double PrintedAt(std::string text)
{
    std::string one;
    for (char c : text)
        one += c == '\n' ? std::string("\\n") : std::string(1, c);
    for (const Record& r : Log())
        if (r.kind == "out" && r.rest.find(one) != std::string::npos)
            return r.us / 1000.0;
    return -1;
}

struct RunResult {
    bool exited = false;
    int status = -1;
    int signal = 0;
    std::string out;
    double realMs = 0; // how long it ran, in real time
};

// Runs the test build: on the event clock with this script ("<ms> line
// <text>", "<ms> eof", "<ms> sigint", "<ms> stall" lines), or with an
// empty script in real time, its input then written by write(fd) on a thread
// of the test. A run still going after 300 s of real time is killed (the
// event clock fails one by itself after a minute without progress).
RunResult RunFlashpane(const std::vector<std::string>& script, void (*write)(int fd) = nullptr)
{
    for (const char* p : {kPng, kText, kRequests, kLog, kScript})
        unlink(p);
    std::string text;
    for (const std::string& l : script)
        text += l + "\n";
    WriteFile(kScript, text);
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        if (script.empty())
            execl(FLASHPANE_SIM, FLASHPANE_SIM, "--png", kPng, "--text", kText, "--requests",
                  kRequests, "--log", kLog, static_cast<char*>(nullptr));
        else
            execl(FLASHPANE_SIM, FLASHPANE_SIM, "--png", kPng, "--text", kText, "--requests",
                  kRequests, "--log", kLog, "--script", kScript, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    RunResult r;
    std::thread reader([&] {
        char buf[4096];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0)
            r.out.append(buf, static_cast<size_t>(n));
    });
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 30000 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!finished)
            kill(pid, SIGKILL);
    });
    if (write)
        write(in[1]);
    close(in[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.realMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                   .count();
    finished = true;
    watchdog.join();
    reader.join();
    close(out[0]);
    r.exited = WIFEXITED(status);
    r.status = r.exited ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return r;
}

// A status line of the script: its text, and when it comes (ms).
struct Line {
    std::string text;
    double ms;
};

// The program's reading and pauses, to the microsecond: from firstReadMs
// (when its loop first reads) on, it takes each line as it comes, or as soon
// as its read begins when the line came before; after each it pauses a
// second, from the moment it took the line, and reads on at its end. Its
// input ends at eofMs: taken likewise, then five seconds' pause, and the
// program closes and ends (status 0) at its end, taking no time for it.
// With a SIGINT that kills it at killedMs (>= 0), the timeline is the same
// up to then, and nothing more comes.
::testing::AssertionResult TimelineKept(const std::vector<Line>& lines, double eofMs,
                                        double firstReadMs, double killedMs = -1)
{
    std::vector<std::string> want;
    char buf[600];
    auto add = [&](double ms, const std::string& what) {
        if (killedMs < 0 || ms < killedMs) {
            std::snprintf(buf, sizeof buf, "%lld %s", std::llround(ms * 1000), what.c_str());
            want.push_back(buf);
        }
    };
    double read = firstReadMs;
    for (size_t i = 0; i <= lines.size(); ++i) {
        const bool end = i == lines.size();
        const double taken = std::max(read, end ? eofMs : lines[i].ms);
        add(taken, "read " + std::to_string(std::llround(read * 1000)));
        add(taken, end ? "end" : "line " + lines[i].text);
        const long pause = end ? 5000 : 1000;
        add(taken + pause,
            "paused " + std::to_string(std::llround(taken * 1000)) + " " + std::to_string(pause));
        read = taken + pause;
    }
    if (killedMs < 0)
        add(read, "exit 0");
    std::vector<std::string> got;
    for (const Record& r : Log())
        if (r.kind == "read" || r.kind == "line" || r.kind == "end" || r.kind == "paused" ||
            r.kind == "exit")
            got.push_back(std::to_string(r.us) + " " + r.kind +
                          (r.rest.empty() && r.kind != "line" ? "" : " " + r.rest));
    if (got == want)
        return ::testing::AssertionSuccess();
    std::ostringstream s;
    s << "the program's reads and pauses, µs:\n";
    for (size_t i = 0; i < std::max(got.size(), want.size()); ++i)
        s << (i < got.size() ? got[i] : "-") << "   planned: " << (i < want.size() ? want[i] : "-")
          << "\n";
    return ::testing::AssertionFailure() << s.str();
}

// A change of the LED's state: the program took the line that makes it at
// ms (1 burn, 2 success, 3 fail).
struct LedState {
    double ms;
    int state;
};

// The LED's pin as the program plans it until untilMs (its end), each change
// {ms, level}: idle, its thread looks at the state every 20 ms from the
// start (at 0, 20, 40 ...); from the look that finds a pattern on, it plays
// the pattern's cycles one after the other, each step timed from the
// cycle's start, and looks again as each cycle ends. The burn cycle is
// 300 ms on, off, on and 1500 off; success five times 300 on and off, the
// last off 1500; failure 300 on, 300 off. (A change of state at the very
// moment of a look is a fault of the script: the look would race it.)
std::vector<std::pair<double, int>> LedPlan(const std::vector<LedState>& states, double untilMs)
{
    const std::vector<std::vector<int>> steps = {
        {}, {300, 300, 300, 1500}, {300, 300, 300, 300, 300, 300, 300, 300, 300, 1500}, {300, 300}};
    std::vector<std::pair<double, int>> plan;
    double t = 0;
    while (t < untilMs) {
        int state = 0;
        for (const LedState& s : states) {
            EXPECT_NE(s.ms, t) << "the state changes just as the LED thread looks";
            if (s.ms < t)
                state = s.state;
        }
        if (state == 0) {
            t += 20;
            continue;
        }
        int level = 1;
        for (int ms : steps[static_cast<size_t>(state)]) {
            if (t < untilMs)
                plan.push_back({t, level});
            level = 1 - level;
            t += ms;
        }
    }
    return plan;
}

// The LED's pin changed as planned, to the microsecond, until the program's
// end at untilMs, and stood as the program set it each time.
::testing::AssertionResult LedKept(const std::vector<LedState>& states, double untilMs)
{
    std::vector<std::string> want, got;
    for (const auto& e : LedPlan(states, untilMs))
        want.push_back(std::to_string(std::llround(e.first * 1000)) + " led " +
                       std::to_string(e.second) + " " + std::to_string(e.second));
    for (const Record& r : Log())
        if (r.kind == "led" && r.us < std::llround(untilMs * 1000))
            got.push_back(std::to_string(r.us) + " led " + r.rest);
    if (got == want)
        return ::testing::AssertionSuccess();
    std::ostringstream s;
    s << "the LED's changes, µs, asked level, level of the pin:\n";
    for (size_t i = 0; i < std::max(got.size(), want.size()); ++i)
        s << (i < got.size() ? got[i] : "-") << "   planned: " << (i < want.size() ? want[i] : "-")
          << "\n";
    return ::testing::AssertionFailure() << s.str();
}

// Shows of the program's surface: the start screen's and the display
// thread's first pass at startMs, then one a second, the last at lastMs.
std::vector<double> ShowsPlanned(double startMs, double lastMs)
{
    std::vector<double> shows = {startMs};
    for (double t = startMs; t <= lastMs; t += 1000)
        shows.push_back(t);
    return shows;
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

// The checks of the main road's final screen, texts drawn and display set-up.
void ExpectCompletedScreen(bool everyText)
{
    // "Install Completed !" in its box, the strip cleared. Text only where
    // the program's text box and the message box meet.
    const std::vector<int> ink = ExpectPicture(ReadPng(kPng), Frame(), {{100, 100, 500, 80, 0}});
    EXPECT_GT(ink[0], 1500); // "Install Completed !" at 32 pixels
    const std::vector<std::string> texts = TextsDrawn();
    const std::vector<std::string> want = {TextCall(100, 100, "Start Installation..."),
                                           TextCall(100, 100, "Please do not turn off the power!"),
                                           TextCall(100, 100, "Install Kernel"),
                                           TextCall(100, 100, "Install Completed !")};
    if (everyText)
        EXPECT_EQ(texts, want);
    else {
        ASSERT_GE(texts.size(), 3u);
        EXPECT_EQ(texts.front(), want[0]);
        EXPECT_EQ(texts.back(), want[3]);
    }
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
}

const std::vector<std::string> kMainRoadLog = {"\nFlashpane - Compiled at ",
                                               "pli initialization...\n",
                                               "Flashpane graphicInit\n",
                                               "Flashpane DISP = 1920*1080\n",
                                               "open pli interface twice...\n",
                                               "Flashpane close VFLIP....return = 0\n",
                                               "Flashpane thread... show lastest graphic.",
                                               kDeInit,
                                               "Flashpane Completed..\n"};

TEST_F(Flashpane, MainRoad)
{
    const RunResult r = RunFlashpane(
        {"530 line START_BURN", "2110 line PARTNAME:Kernel", "3210 line BURN_SUCCESS", "4330 eof"});
    ASSERT_TRUE(r.exited) << r.out;
    EXPECT_EQ(r.status, 0);
    // Each line taken as it came, a second's pause after each, five after
    // the end of input, the end at 9330 ms.
    EXPECT_TRUE(TimelineKept(
        {{"START_BURN", 530}, {"PARTNAME:Kernel", 2110}, {"BURN_SUCCESS", 3210}}, 4330, 0));
    // The LED burns from the first look after START_BURN (540 ms), until the
    // cycle after the program took BURN_SUCCESS: success from 5340 ms.
    EXPECT_TRUE(LedKept({{530, 1}, {3210, 2}}, 9330));
    // One display pass a second; the one after BURN_SUCCESS is its last.
    EXPECT_EQ(TimesOf("shown"), ShowsPlanned(0, 4000));
    EXPECT_EQ(PrintedAt("Flashpane thread... show lastest graphic."), 4000);
    EXPECT_EQ(PrintedAt(kDeInit), 9330);
    EXPECT_EQ(PrintedAt("Flashpane Completed..\n"), 9330);
    EXPECT_TRUE(InOrder(r.out, kMainRoadLog));
    ExpectCompletedScreen(true);
    EXPECT_EQ(CountRequests("40047a03"), 6u); // each show
}

// The main road once in real time, the machine as busy as it is: the order of
// what the program did and the outcome, and the end within three times the
// time it plans (9.3 s from the start).
TEST_F(Flashpane, MainRoadInRealTime)
{
    const RunResult r = RunFlashpane({}, [](int fd) {
        for (const char* line : {"START_BURN\n", "PARTNAME:Kernel\n", "BURN_SUCCESS\n"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
            EXPECT_EQ(write(fd, line, std::strlen(line)), static_cast<ssize_t>(std::strlen(line)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    });
    ASSERT_TRUE(r.exited) << r.out;
    EXPECT_EQ(r.status, 0);
    EXPECT_LT(r.realMs, 3 * 9400.0);
    EXPECT_TRUE(InOrder(r.out, kMainRoadLog));
    std::string order;
    for (const Record& rec : Log())
        if (rec.kind == "line" || rec.kind == "end" || rec.kind == "paused" || rec.kind == "exit")
            order += rec.kind + " " + rec.rest.substr(0, rec.kind == "paused" ? 0 : 64) + ";";
    EXPECT_EQ(order, "line START_BURN;paused ;line PARTNAME:Kernel;paused ;line BURN_SUCCESS;"
                     "paused ;end ;paused ;exit 0;");
    // The LED blinked, and its pin followed the program.
    const std::vector<Record> log = Log();
    int changes = 0, level = 0;
    for (const Record& rec : log)
        if (rec.kind == "led") {
            EXPECT_EQ(rec.rest, level ? "0 0" : "1 1");
            level = 1 - level;
            ++changes;
        }
    EXPECT_GE(changes, 4);
    ExpectCompletedScreen(false);
}

TEST_F(Flashpane, ErrorMessageStopsTheScreen)
{
    const RunResult r = RunFlashpane({"1530 line ERR_MSG:Disk full", "2650 eof"});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(TimelineKept({{"ERR_MSG:Disk full", 1530}}, 2650, 0));
    EXPECT_TRUE(InOrder(r.out, {"Flashpane thread... show lastest graphic.", "graphicDeInit",
                                "Flashpane Completed.."}));
    // The pass after the error shows the error screen and is the last.
    EXPECT_EQ(TimesOf("shown"), ShowsPlanned(0, 2000));
    EXPECT_EQ(PrintedAt("Flashpane thread... show lastest graphic."), 2000);
    EXPECT_EQ(CountRequests("40047a03"), 4u);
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
    EXPECT_TRUE(LedKept({}, 7650)); // the LED stays off
}

TEST_F(Flashpane, FailedBurnKeepsTheBlocksMoving)
{
    const RunResult r = RunFlashpane({"530 line START_BURN", "1610 line BURN_FAIL", "2730 eof"});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(TimelineKept({{"START_BURN", 530}, {"BURN_FAIL", 1610}}, 2730, 0));
    // A burn cycle from 540 ms, then failure cycles from its end (2940 ms).
    EXPECT_TRUE(LedKept({{530, 1}, {1610, 3}}, 7730));
    EXPECT_EQ(r.out.find("show lastest graphic"), std::string::npos);
    EXPECT_EQ(TextsDrawn().back(), TextCall(100, 100, "Install Failed !"));
    // One show a second until the end, also while the program pauses five
    // seconds after the end of its input.
    EXPECT_EQ(TimesOf("shown"), ShowsPlanned(0, 7000));
    EXPECT_EQ(CountRequests("40047a03"), 9u);
    const Picture p = ReadPng(kPng);
    ASSERT_EQ(p.width, 720);
    int green = 0;
    for (int x = 0; x < 720; ++x)
        green += p.at(x, 340) == kGreen;
    EXPECT_EQ(green, 20 * 8); // a block a pass after the first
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
        SCOPED_TRACE(c.message);
        unlink("/tmp/font.ttf");
        if (c.present)
            WriteFile("/tmp/font.ttf", c.bytes);
        const RunResult r = RunFlashpane({"530 line START_BURN", "1650 eof"});
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(TimelineKept({{"START_BURN", 530}}, 1650, 0));
        // The LED still follows the input.
        EXPECT_TRUE(LedKept({{530, 1}}, 6650));
        EXPECT_TRUE(InOrder(r.out, {c.message, "graphicDeInit", "Flashpane Completed.."}));
        EXPECT_FALSE(FileExists(kPng)); // nothing shown
        EXPECT_TRUE(TimesOf("shown").empty());
        EXPECT_EQ(CountRequests("40047a01"), 0u);
        EXPECT_TRUE(TextsDrawn().empty());
    }
}

TEST_F(Flashpane, LongLineIsReadAsTwo)
{
    const std::string line = "PARTNAME:" + std::string(291, 'x'); // 300 characters
    const RunResult r = RunFlashpane({"530 line " + line, "2650 eof"});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    // Two lines, the second taken as the pause after the first ends.
    EXPECT_TRUE(TimelineKept(
        {{"PARTNAME:" + std::string(246, 'x'), 530}, {std::string(45, 'x'), 530}}, 2650, 0));
    EXPECT_EQ(TextsDrawn().back(), TextCall(100, 100, "Install " + std::string(246, 'x')));
}

TEST_F(Flashpane, LinesThatChangeNothingAndMessagePieces)
{
    // A status stands until a display pass (one a second) has drawn it.
    const std::vector<Line> lines = {{"  START_BURN", 530},       {"", 1650},
                                     {"PARTNAME", 2770},          {"ERR_MSG", 3890},
                                     {"PARTNAME_X:rootfs", 5010}, {"PARTNAME:a b\\nc d\\xe", 6130},
                                     {"START_BURN \t\r", 7250}};
    std::vector<std::string> script;
    for (const Line& l : lines)
        script.push_back(std::to_string(static_cast<int>(l.ms)) + " line " + l.text);
    script.push_back("8370 eof");
    const RunResult r = RunFlashpane(script);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    // Each taken as it came, a second's pause after each, whatever it held.
    EXPECT_TRUE(TimelineKept(lines, 8370, 0));
    // The LED starts only with the last line: a leading blank does not
    // match, trailing blanks do. It rises at the LED thread's first look
    // after the program took the line (7260 ms).
    EXPECT_TRUE(LedKept({{7250, 1}}, 13370));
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
}

// SIGINT is handled the moment it comes: with a display thread the display
// path closes and the process kills itself then; without one the program
// closes the display path and goes on reading its input.
TEST_F(Flashpane, SigintWhileDrawing)
{
    const RunResult r = RunFlashpane({"530 line START_BURN", "1730 sigint", "2730 eof"});
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_TRUE(TimelineKept({{"START_BURN", 530}}, 2730, 0, 1730));
    EXPECT_TRUE(LedKept({{530, 1}}, 1730));
    EXPECT_EQ(TimesOf("sigint"), std::vector<double>{1730});
    EXPECT_EQ(PrintedAt("Flashpane Hanler got SIGINT\n"), 1730);
    EXPECT_EQ(PrintedAt(kDeInit), 1730);
    EXPECT_EQ(TimesOf("kill", "9"), std::vector<double>{1730});
    EXPECT_EQ(TimesOf("shown"), ShowsPlanned(0, 1000));
    EXPECT_TRUE(InOrder(r.out, {"Flashpane Hanler got SIGINT\n", kDeInit}));
    // Nothing is printed after the display path is closed.
    const std::string last = kDeInit;
    ASSERT_GE(r.out.size(), last.size());
    EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
    EXPECT_EQ(r.out.find("Flashpane Completed.."), std::string::npos);
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back().kind, "kill") << LogText();

    // Without a display thread the program goes on reading its input.
    unlink("/tmp/font.ttf");
    const RunResult idle = RunFlashpane({"310 sigint", "530 line START_BURN", "1650 eof"});
    ASSERT_TRUE(idle.exited);
    EXPECT_EQ(idle.status, 0);
    EXPECT_TRUE(TimelineKept({{"START_BURN", 530}}, 1650, 0));
    EXPECT_EQ(PrintedAt("Flashpane Hanler got SIGINT\n"), 310);
    EXPECT_EQ(PrintedAt(kDeInit), 310);
    EXPECT_TRUE(TimesOf("kill").empty());
    EXPECT_TRUE(InOrder(
        idle.out, {"Flashpane Hanler got SIGINT\n", "graphicDeInit", "Flashpane Completed.."}));
}

// A graphics engine that stops completing commands, from the start or while
// the screen runs: a wait on it ends once it has made no progress for the
// stall limit (1000 ms), with a message naming the wait, and the end of
// input and SIGINT still end the program at their time.
TEST_F(Flashpane, StalledEngineDoesNotHangTheProgram)
{
    const char stalled[] = "SE_WaitComplete: the graphics engine made no progress for 1000 ms\n";
    struct Case {
        const char* name;
        std::vector<std::string> script;
        double stalledMs;   // the first wait gives up; -1 none does
        double firstReadMs; // the program's loop first reads
        double sigintMs;    // -1 none
        double killedMs;    // the display path closed and the process killed
    };
    const Case cases[] = {
        // The start screen's wait gives up at 1000 ms; only then the
        // program reads the line that came meanwhile.
        {"stalled from the start, end of input",
         {"0 stall", "530 line START_BURN", "2650 eof"},
         1000,
         1000,
         -1,
         -1},
        // The display pass at 2000 ms waits until 3000.
        {"stalled while the screen runs, end of input",
         {"530 line START_BURN", "1500 stall", "2650 eof"},
         3000,
         0,
         -1,
         -1},
        {"stalled while the screen runs, SIGINT after the wait",
         {"530 line START_BURN", "1500 stall", "3010 sigint", "4530 eof"},
         3000,
         0,
         3010,
         3010},
        // The SIGINT cancels the display thread's wait on the engine, which
        // ends at once, no stall reported; the main thread joins it.
        {"stalled while the screen runs, SIGINT during the wait",
         {"530 line START_BURN", "1500 stall", "2500 sigint", "4530 eof"},
         -1,
         0,
         2500,
         2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = RunFlashpane(c.script);
        EXPECT_EQ(PrintedAt(stalled), c.stalledMs) << LogText();
        const double eof = std::stod(c.script.back());
        EXPECT_TRUE(TimelineKept({{"START_BURN", 530}}, eof, c.firstReadMs, c.killedMs));
        if (c.sigintMs < 0) {
            // The end of input ends the program five seconds later, status 0.
            ASSERT_TRUE(r.exited) << r.out;
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(InOrder(r.out, {"graphicDeInit", "Flashpane Completed..\n"}));
        } else {
            EXPECT_FALSE(r.exited);
            EXPECT_EQ(r.signal, SIGKILL);
            EXPECT_EQ(PrintedAt("Flashpane Hanler got SIGINT\n"), c.sigintMs);
            EXPECT_EQ(PrintedAt(kDeInit), c.killedMs);
            EXPECT_EQ(TimesOf("kill", "9"), std::vector<double>{c.killedMs});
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
    const RunResult r = RunFlashpane({"0 stall", "500 sigint", "2830 eof"});
    ASSERT_TRUE(r.exited) << r.out;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(PrintedAt("Flashpane Hanler got SIGINT\n"), 500);
    EXPECT_EQ(PrintedAt(kDeInit), 500);
    // Its loop reads from then on; five seconds after the end of input it ends.
    EXPECT_TRUE(TimelineKept({}, 2830, 500));
    EXPECT_TRUE(TimesOf("shown").empty()); // the start screen was cut short
    EXPECT_TRUE(InOrder(
        r.out, {"Flashpane Hanler got SIGINT\n", "graphicDeInit", "Flashpane Completed..\n"}));
    EXPECT_EQ(r.out.find("show lastest graphic"), std::string::npos);
}

} // namespace
