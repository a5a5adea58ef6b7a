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

const uint32_t kGrey = 0xFFF0F0F0, kOrange = 0xFFFF6600, kBlue = 0xFF99CCFF, kPale = 0xFFFFCC99,
               kGreen = 0xFF00FF00;

struct Input {
    int delayMs; // before the text is written
    std::string text;
};

struct RunResult {
    bool exited = false;
    int status = -1;
    int signal = 0;
    std::string out;
    double seconds = 0;   // from the start to the end of its output
    double sigintAt = -1; // when SIGINT was sent, seconds from the start
    // (seconds from the start, output size then) after each piece of output
    std::vector<std::pair<double, size_t>> arrivals;
    // When text first stood in the output, seconds from the start; -1 never.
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
    int sigintMs = -1;       // SIGINT this long after the start
    int closeMs = -1;        // stdin closes then (or after the last line)
    std::string sigintAfter; // or SIGINT as soon as this text was printed
    int stallEngineMs = -1;  // the engine stops completing commands then
};

// Runs the test build with the lines written as scheduled. A run that has
// not ended 30 s after its start is killed.
RunResult RunFlashpane(const std::vector<Input>& input, RunOptions options)
{
    for (const char* p : {kPng, kLeds, kText, kRequests})
        unlink(p);
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    const std::string stall = std::to_string(options.stallEngineMs);
    const auto t0 = std::chrono::steady_clock::now();
    auto since = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        execl(FLASHPANE_SIM, FLASHPANE_SIM, "--png", kPng, "--leds", kLeds, "--text", kText,
              "--requests", kRequests, "--stall-engine", stall.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    RunResult r;
    double ended = 0; // when the program's output closed: it ended then
    // In microseconds: a word every target reads and writes atomically.
    std::atomic<int> sigintAtUs{-1};
    auto noteSigint = [&] { sigintAtUs = static_cast<int>(since() * 1e6); };
    std::thread reader([&] {
        char buf[4096];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) {
            r.out.append(buf, static_cast<size_t>(n));
            r.arrivals.push_back({since(), r.out.size()});
            if (!options.sigintAfter.empty() && sigintAtUs < 0 &&
                r.out.find(options.sigintAfter) != std::string::npos) {
                kill(pid, SIGINT);
                noteSigint();
            }
        }
        ended = since();
    });
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 3000 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!finished)
            kill(pid, SIGKILL);
    });
    auto at = [&](int ms) { std::this_thread::sleep_until(t0 + std::chrono::milliseconds(ms)); };
    auto interrupt = [&] {
        at(options.sigintMs);
        kill(pid, SIGINT);
        noteSigint();
        options.sigintMs = -1;
    };
    int clock = 0;
    for (const Input& line : input) {
        clock += line.delayMs;
        if (options.sigintMs >= 0 && options.sigintMs <= clock)
            interrupt();
        at(clock);
        EXPECT_EQ(write(in[1], line.text.data(), line.text.size()),
                  static_cast<ssize_t>(line.text.size()));
    }
    if (options.sigintMs >= 0)
        interrupt();
    if (options.closeMs >= 0)
        at(options.closeMs);
    close(in[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    finished = true;
    watchdog.join();
    reader.join();
    close(out[0]);
    r.seconds = ended;
    r.sigintAt = sigintAtUs < 0 ? -1.0 : sigintAtUs / 1e6;
    r.exited = WIFEXITED(status);
    r.status = r.exited ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return r;
}

// Runs the test build with the lines written as scheduled; stdin closes
// closeMs after the start (or after the last line), SIGINT at sigintMs.
RunResult RunFlashpane(const std::vector<Input>& input, int sigintMs = -1, int closeMs = -1)
{
    RunOptions options;
    options.sigintMs = sigintMs;
    options.closeMs = closeMs;
    return RunFlashpane(input, options);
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

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);)
        lines.push_back(l);
    return lines;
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
// (the last poll that saw the old level) and by hi, ms after the first rise.
struct Edge {
    double lo, hi;
    int level;
};

std::vector<Edge> LedEdges()
{
    std::vector<Edge> edges;
    double t0 = -1;
    for (const std::string& l : Lines(ReadFile(kLeds))) {
        double hi, lo;
        int level;
        if (std::sscanf(l.c_str(), "%lf %d %lf", &hi, &level, &lo) != 3)
            continue;
        if (t0 < 0 && level == 1)
            t0 = hi;
        if (t0 >= 0)
            edges.push_back({lo - t0, hi - t0, level});
    }
    return edges;
}

// How late this host woke the poller at worst during the run, in ms.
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

// The edges before untilMs match the pattern's levels, and their times keep
// the pattern's: the program sleeps to deadlines planned from the pattern's
// start, so an edge is never early and, when the host is slow to wake it,
// late by that alone, without drift. The pattern's start is the earliest the
// edges allow; each edge is then at most 30 ms late.
::testing::AssertionResult LedEdgesMatch(const std::vector<std::pair<double, int>>& want,
                                         double untilMs)
{
    std::vector<Edge> got = LedEdges();
    std::vector<std::pair<double, int>> expected;
    for (const auto& e : want)
        if (e.first < untilMs)
            expected.push_back(e);
    while (!got.empty() && got.back().hi >= untilMs)
        got.pop_back();
    if (got.size() != expected.size())
        return ::testing::AssertionFailure()
               << got.size() << " edges, not " << expected.size() << ":\n"
               << ReadFile(kLeds);
    double start = 1e9;
    for (size_t i = 0; i < got.size(); ++i)
        start = std::min(start, got[i].hi - expected[i].first);
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i].level != expected[i].second || got[i].lo - expected[i].first - start >= 30.0)
            return ::testing::AssertionFailure()
                   << "edge " << i << " to " << got[i].level << " seen between " << got[i].lo
                   << " and " << got[i].hi << " ms; planned: to " << expected[i].second << " at "
                   << expected[i].first << " ms after a start at " << start << " ms\n"
                   << ReadFile(kLeds);
    return ::testing::AssertionSuccess();
}

// Runs the program and checks its LED timeline. A run whose timeline misses
// while this host kept the GPIO poller waiting more than 5 ms (ten periods)
// is run once more: the host could not keep time then, and a wrong pattern
// or drift misses again.
RunResult RunForLeds(const std::vector<Input>& input,
                     const std::vector<std::pair<double, int>>& want, double untilMs)
{
    RunResult r = RunFlashpane(input);
    ::testing::AssertionResult match = LedEdgesMatch(want, untilMs);
    if (!match && WorstPollDelay() > 5.0) {
        std::printf("the host kept the poller waiting %.1f ms; once more, after: %s\n",
                    WorstPollDelay(), match.message());
        r = RunFlashpane(input);
        match = LedEdgesMatch(want, untilMs);
    }
    EXPECT_TRUE(match);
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

TEST_F(Flashpane, MainRoad)
{
    const RunResult r = RunForLeds({{0, "START_BURN\nPARTNAME:Kernel\nBURN_SUCCESS\n"}},
                                   Pattern({{1, 1}, {2, 2}}), 7600);
    ASSERT_TRUE(r.exited) << r.out;
    EXPECT_EQ(r.status, 0);
    EXPECT_GT(r.seconds, 7.8);
    EXPECT_LT(r.seconds, 12.0);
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
    const RunResult r = RunFlashpane({{1500, "ERR_MSG:Disk full\n"}});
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
    EXPECT_GE(CountRequests("40047a03"), 6u); // one show a second until the end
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
        EXPECT_GT(r.seconds, 5.8);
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
    EXPECT_GT(r.seconds, 6.8); // two lines, a second each, then five
    EXPECT_EQ(TextsDrawn().back(), TextCall(100, 100, "Install " + std::string(246, 'x')));
}

TEST_F(Flashpane, LinesThatChangeNothingAndMessagePieces)
{
    // Each status stands two seconds, so a display pass (one a second) sees it.
    const RunResult r = RunFlashpane({{500, "  START_BURN\n"},
                                      {1000, "\n"},
                                      {1000, "PARTNAME\n"},
                                      {1000, "ERR_MSG\n"},
                                      {1000, "PARTNAME_X:rootfs\n"},
                                      {2000, "PARTNAME:a b\\nc d\\xe\n"},
                                      {1000, "START_BURN \t\r\n"}});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_GT(r.seconds, 13.3); // at least a second after each line, whatever it held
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
    // trailing blanks do.
    std::vector<std::string> leds = Lines(ReadFile(kLeds));
    double firstRise = -1;
    for (const std::string& l : leds) {
        double ms;
        int level;
        if (std::sscanf(l.c_str(), "%lf %d", &ms, &level) == 2 && level == 1) {
            firstRise = ms;
            break;
        }
    }
    EXPECT_GT(firstRise, 7400.0);
    EXPECT_LT(firstRise, 8500.0);
}

TEST_F(Flashpane, SigintWhileDrawing)
{
    const RunResult r = RunFlashpane({{0, "START_BURN\n"}}, 1500, 2500);
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_LT(r.seconds, 2.5);
    EXPECT_TRUE(
        InOrder(r.out, {"Flashpane Hanler got SIGINT\n", "\033[1;31m\"graphicDeInit()\"\033[m\n"}));
    // Nothing is printed after the display path is closed.
    const std::string last = "\033[1;31m\"graphicDeInit()\"\033[m\n";
    ASSERT_GE(r.out.size(), last.size());
    EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
    EXPECT_EQ(r.out.find("Flashpane Completed.."), std::string::npos);

    // Without a display thread the program goes on reading its input.
    unlink("/tmp/font.ttf");
    const RunResult idle = RunFlashpane({{0, "START_BURN\n"}}, 500, 1200);
    ASSERT_TRUE(idle.exited);
    EXPECT_EQ(idle.status, 0);
    EXPECT_TRUE(InOrder(
        idle.out, {"Flashpane Hanler got SIGINT\n", "graphicDeInit", "Flashpane Completed.."}));
}

// A graphics engine that stops completing commands, from the start or while
// the screen runs: a wait on it ends once it has made no progress for the
// stall limit, with a message naming the wait, and the end of input and
// SIGINT still end the program in time.
TEST_F(Flashpane, StalledEngineDoesNotHangTheProgram)
{
    struct Case {
        const char* name;
        int stallMs, sigintMs, closeMs;
    };
    const Case cases[] = {
        {"stalled from the start, end of input", 0, -1, 3000},
        {"stalled while the screen runs, end of input", 1500, -1, 3000},
        {"stalled while the screen runs, SIGINT", 1500, 4500, 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.stallEngineMs = c.stallMs;
        options.sigintMs = c.sigintMs;
        options.closeMs = c.closeMs;
        const RunResult r = RunFlashpane({{0, "START_BURN\n"}}, options);
        EXPECT_NE(r.out.find(": the graphics engine made no progress for 1000 ms\n"),
                  std::string::npos)
            << r.out;
        if (c.sigintMs < 0) {
            // The end of input ends the program five seconds later, status 0.
            ASSERT_TRUE(r.exited) << r.out;
            EXPECT_EQ(r.status, 0);
            EXPECT_GT(r.seconds, c.closeMs / 1000.0 + 4.9);
            EXPECT_LT(r.seconds, c.closeMs / 1000.0 + 6.0);
            EXPECT_TRUE(InOrder(r.out, {"graphicDeInit", "Flashpane Completed..\n"}));
        } else {
            EXPECT_FALSE(r.exited);
            EXPECT_EQ(r.signal, SIGKILL);
            EXPECT_LT(r.seconds - r.sigintAt, 0.5);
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
    options.closeMs = 2500;
    const RunResult r = RunFlashpane({}, options);
    ASSERT_GE(r.sigintAt, 0);
    const double handled = r.TimeOf("Flashpane Hanler got SIGINT\n");
    ASSERT_GE(handled, 0) << r.out;
    EXPECT_LT(handled - r.sigintAt, 0.25) << r.out;
    ASSERT_TRUE(r.exited) << r.out;
    EXPECT_EQ(r.status, 0);
    const double closed = r.TimeOf("\033[1;31m\"graphicDeInit()\"\033[m\n");
    EXPECT_GE(closed, handled);
    EXPECT_LT(closed - r.sigintAt, 0.25);
    EXPECT_TRUE(InOrder(
        r.out, {"Flashpane Hanler got SIGINT\n", "graphicDeInit", "Flashpane Completed..\n"}));
    EXPECT_EQ(r.out.find("show lastest graphic"), std::string::npos);
    EXPECT_GT(r.seconds, 7.3);
}

} // namespace
