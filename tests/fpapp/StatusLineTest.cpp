// The status-line rules (LED state and status text per line) and the boxes
// a message is split into, in-process.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "GenericFlashpane_mvc318x.h"

namespace
{

std::string Status()
{
    char s[256];
    copyStatus(s);
    return s;
}

TEST(StatusLine, TrailingSpaceIsCut)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},   {"   ", ""}, {"START_BURN \t\n\v\f\r", "START_BURN"}, {" a b \n", " a b"},
        {"x", "x"},
    };
    for (const auto& c : cases) {
        std::vector<char> text(c.first.begin(), c.first.end());
        text.push_back('\0');
        trimTrailingSpace(text.data());
        EXPECT_EQ(std::string(text.data()), c.second) << "[" << c.first << "]";
    }
}

TEST(StatusLine, Rules)
{
    const int unchanged = -1;
    struct Case {
        std::string line;
        std::string status; // "" = unchanged
        int led;
    };
    const std::string x246(246, 'x');
    const Case cases[] = {
        {"START_BURN\n", "", LED_BURN},
        {"START_BURN  \r\n", "", LED_BURN},
        {" START_BURN\n", "", unchanged},
        {"BURN_FAIL\n", "Install Failed !", LED_FAIL},
        {"BURN_SUCCESS\r\n", "Install Completed !", LED_SUCCESS},
        {"burn_success\n", "", unchanged},
        {"PARTNAME:Kernel\n", "Install Kernel", unchanged},
        {"PARTNAME_X:rootfs\n", "Install rootfs", unchanged},
        {"PARTNAME:a:b\n", "Install a:b", unchanged},
        {"PARTNAME\n", "", unchanged},
        {"PARTNAME:" + x246, "Install " + x246, unchanged},
        {"ERR_MSG:Disk full\n", "ERR_MSG:Disk full", unchanged},
        {"ERR_MSG\n", "", unchanged},
        {"EXIT_BURN\n", "", unchanged},
        {"\n", "", unchanged},
    };
    for (const Case& c : cases) {
        setStatus("before");
        setLedState(LED_IDLE);
        std::vector<char> line(c.line.begin(), c.line.end());
        line.push_back('\0');
        handleStatusLine(line.data());
        EXPECT_EQ(Status(), c.status.empty() ? "before" : c.status) << c.line;
        EXPECT_EQ(static_cast<int>(ledStateNow()), c.led == unchanged ? LED_IDLE : c.led) << c.line;
    }
}

void collect(int index, const char* text, void* context)
{
    static_cast<std::vector<std::pair<int, std::string>>*>(context)->push_back({index, text});
}

TEST(StatusLine, MessagePieces)
{
    using Pieces = std::vector<std::pair<int, std::string>>;
    const std::string y255(255, 'y');
    const std::pair<std::string, Pieces> cases[] = {
        {kInitialMessage, {{0, kInitialMessage}}},
        {"a b\\nc d", {{0, "a b"}, {1, "c d"}}},
        {"a\\xb", {{0, "a"}, {1, "b"}}},
        {"a\\\\nb", {{0, "a"}, {1, "b"}}}, // a run of separators counts once
        {"a\\", {{0, "a"}}},
        {"", {{0, ""}}},
        {"x\nline", {{0, "x"}, {1, "ine"}}},
        {y255, {{0, y255}}},
    };
    for (const auto& c : cases) {
        Pieces got;
        forEachMessagePiece(c.first.c_str(), collect, &got);
        EXPECT_EQ(got, c.second) << c.first;
    }
}

} // namespace
