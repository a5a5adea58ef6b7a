// The keyboard's main road end to end through the stand-in TV application
// (sim/app's kbdhost) run as a process: remote keys as command records and
// as DirectFB key events, the confirmed text, the window's opacity, the
// owner file and a screenshot of the primary surface.
#include <gtest/gtest.h>
#include <png.h>
#include <stdio.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace
{

// The host's own lines ("@ ...") of a run, in order.
std::vector<std::string> RunHost(const std::initializer_list<std::string>& commands,
                                 int* status = nullptr)
{
    if (chdir(VELQUIN_BINARY_DIR) != 0)
        ADD_FAILURE() << "cannot enter the build tree";
    std::string out;
    int s = testing_support::RunProgram(KBDHOST, commands, &out);
    if (status)
        *status = s;
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 2, "@ ") == 0)
            lines.push_back(line.substr(2));
    return lines;
}

bool PngSize(const std::string& path, unsigned* w, unsigned* h)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        *w = png_get_image_width(png, info);
        *h = png_get_image_height(png, info);
        ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return ok;
}

TEST(KeyboardHost, MainRoadByCommandRecords)
{
    int status = -1;
    auto lines = RunHost({"start", "focus", "opacity", "owner", "key right", "focus", "key select",
                          "key play", "output", "key right", "shot /tmp/kbd-records.png",
                          "close full", "output", "opacity", "owner"},
                         &status);
    EXPECT_EQ(status, 0);
    const std::vector<std::string> expected = {
        "start -> 0", // the dummy system has no keyboard device
        "focus 11",         "opacity 255",
        "owner [keyboard]", "key right -> 0",
        "focus 12",         "key select -> 0",
        "key play -> 1",    "output 0 [b]",
        "key right -> 1",   "shot /tmp/kbd-records.png written",
        "close full",       "output -1 [ ]",
        "opacity 0",        "owner [unknown]",
    };
    EXPECT_EQ(lines, expected);
    unsigned w = 0, h = 0;
    EXPECT_TRUE(PngSize("/tmp/kbd-records.png", &w, &h));
    EXPECT_EQ(w, 1280u);
    EXPECT_EQ(h, 720u);
}

TEST(KeyboardHost, MainRoadByDirectFBEvents)
{
    auto lines = RunHost({"start", "dfb right", "release right", "dfb enter", "dfb a", "dfb left",
                          "dfb enter", "dfb play", "output", "close partial", "output"});
    const std::vector<std::string> expected = {
        "start -> 0",    "dfb right -> 0", "release right -> 0", "dfb enter -> 0",
        "dfb a -> 0",    "dfb left -> 0",  "dfb enter -> 0",     "dfb play -> 1",
        "output 0 [ba]", "close partial",  "output -1 [ ]",
    };
    EXPECT_EQ(lines, expected);
}

TEST(KeyboardHost, EscapeCancels)
{
    auto lines = RunHost({"start", "key select", "dfb escape", "output", "key select"});
    const std::vector<std::string> expected = {"start -> 0", "key select -> 0", "dfb escape -> 2",
                                               "output 0 []", "key select -> 2"};
    EXPECT_EQ(lines, expected);
}

TEST(KeyboardHost, SearchTextFromTheEnvironment)
{
    auto lines =
        RunHost({"start", "key search", "setenvhex User_Input C4E3BAC3", "key search", "output"});
    const std::vector<std::string> expected = {"start -> 0", "key search -> 0", "key search -> 1",
                                               "output 0 [\xE4\xBD\xA0\xE5\xA5\xBD]"};
    EXPECT_EQ(lines, expected);
}

TEST(KeyboardHost, LanguageIdHandedBack)
{
    // Traditional pinyin first: the cycle is 4, 0, 3, 5.
    auto lines = RunHost({"lang 2", "start", "layout", "key green", "layout", "key green", "layout",
                          "close full", "langid"});
    const std::vector<std::string> expected = {"start -> 0", "layout 4",       "key green -> 0",
                                               "layout 0",   "key green -> 0", "layout 3",
                                               "close full", "lang_id 1"};
    EXPECT_EQ(lines, expected);
}

// A null resource directory from the host: the keyboard starts without
// strings or resource manager, takes keys, confirms and closes, and the host's
// program goes on to its own end (status 0; in the sanitizer builds also
// nothing leaked). A directory handed later makes the manager.
TEST(KeyboardHost, NullResourcePathStartsWithoutStrings)
{
    for (const char* close : {"close partial", "close full"}) {
        SCOPED_TRACE(close);
        int status = -1;
        auto lines = RunHost({"noresource",
                              "start",
                              "resources",
                              "key right",
                              "key select",
                              "key left",
                              "key select",
                              "key play",
                              "output",
                              close,
                              "start",
                              "resources",
                              "key select",
                              "key play",
                              "output",
                              "close full",
                              "resource ./Resource",
                              "start",
                              "resources",
                              "close full"},
                             &status);
        EXPECT_EQ(status, 0);
        const std::vector<std::string> expected = {
            "start -> 0",      "resources none", "key right -> 0",
            "key select -> 0", "key left -> 0",  "key select -> 0",
            "key play -> 1",   "output 0 [ba]",  close,
            "start -> 0",      "resources none", "key select -> 0",
            "key play -> 1",   "output 0 [a]",   "close full",
            "start -> 0",      "resources made", "close full",
        };
        EXPECT_EQ(lines, expected);
    }
}

// Layouts switched by the host through the start menu's exported calls: each
// replaced one closes the host's provider once, and the program ends with
// nothing leaked (status 0 under LeakSanitizer).
TEST(KeyboardHost, LayoutSwitchesByTheHost)
{
    int status = -1;
    auto lines = RunHost({"suggest", "lang 3", "start", "layout", "repeat 25 switch 3",
                          "repeat 25 switch 4", "repeat 25 init", "repeat 25 switch 0", "closes",
                          "key select", "key play", "output", "close full", "closes", "switch 3"},
                         &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), 109u); // 100 switches and 9 lines more
    EXPECT_EQ(lines[0], "start -> 0");
    EXPECT_EQ(lines[1], "layout 5");
    for (size_t i = 2; i < 27; ++i)
        EXPECT_EQ(lines[i], "switch -> layout 3");
    for (size_t i = 52; i < 77; ++i)
        EXPECT_EQ(lines[i], "init -> layout 5");
    const std::vector<std::string> end(lines.end() - 7, lines.end());
    const std::vector<std::string> expected = {
        "closes 100", "key select -> 0", "key play -> 1",      "output 0 [a]",
        "close full", "closes 101",      "switch: no keyboard"};
    EXPECT_EQ(end, expected);
}

TEST(KeyboardHost, BadCommandStops)
{
    int status = 0;
    auto lines = RunHost({"start", "frobnicate", "output"}, &status);
    EXPECT_EQ(status, 2);
    const std::vector<std::string> expected = {"start -> 0", "bad command: frobnicate"};
    EXPECT_EQ(lines, expected);
}

} // namespace
