// Text rules of the toolkit's text controls (buffer copy, the edit box's
// append and delete limits at UTF-8 character boundaries) and the steps of
// the marquee's pass.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "RollingTimer.h"
#include "WidgetText.h"

namespace
{

TEST(WidgetText, CopyKeeps511BytesAndANullIsEmpty)
{
    struct Case {
        std::string src;
        bool null;
        size_t kept;
    } cases[] = {
        {"OK", false, 2},
        {std::string(511, 'a'), false, 511},
        {std::string(600, 'b'), false, 511},
        {"", true, 0},
    };
    for (const Case& c : cases) {
        char buf[DGTEXT_BUFFER_SIZE + 8];
        memset(buf, 0x5A, sizeof buf);
        size_t n = DGTextCopy(buf, DGTEXT_BUFFER_SIZE, c.null ? nullptr : c.src.c_str());
        EXPECT_EQ(n, c.kept);
        EXPECT_EQ(std::string(buf), c.src.substr(0, c.kept));
        EXPECT_EQ(buf[DGTEXT_BUFFER_SIZE], 0x5A) << "wrote past the buffer";
    }
}

TEST(WidgetText, CopyFromInsideTheBuffer)
{
    // A control's own text, or its tail, copied into the control again.
    struct Case {
        size_t from;
        std::string expected;
    } cases[] = {{0, "abcdef"}, {1, "bcdef"}, {4, "ef"}, {6, ""}};
    for (const Case& c : cases) {
        char buf[DGTEXT_BUFFER_SIZE];
        DGTextCopy(buf, sizeof buf, "abcdef");
        EXPECT_EQ(DGTextCopy(buf, sizeof buf, buf + c.from), c.expected.size());
        EXPECT_EQ(std::string(buf), c.expected) << c.from;
    }
    char full[DGTEXT_BUFFER_SIZE];
    memset(full, 'z', sizeof full - 1);
    full[sizeof full - 1] = '\0';
    DGTextCopy(full, sizeof full, full + 100);
    EXPECT_EQ(std::string(full), std::string(411, 'z'));
}

TEST(WidgetText, AppendStopsAt256Bytes)
{
    char buf[DGTEXT_BUFFER_SIZE];
    struct Case {
        size_t before;
        bool appended;
        size_t after;
    } cases[] = {
        {0, true, 1}, {255, true, 256}, {256, false, 256}, {300, false, 300}, {511, false, 511}};
    for (const Case& c : cases) {
        DGTextCopy(buf, sizeof buf, std::string(c.before, 'x').c_str());
        EXPECT_EQ(DGTextAppendByte(buf, 'A'), c.appended) << c.before;
        EXPECT_EQ(strlen(buf), c.after) << c.before;
    }
}

TEST(WidgetText, DeleteRemovesWholeUtf8Characters)
{
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"", ""},
        {"ab", "a"},
        {"a\xC3\xA9", "a"},         // two-byte character
        {"a\xE4\xB8\xAD", "a"},     // three bytes
        {"a\xF0\x9F\x98\x80", "a"}, // four bytes
        {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD"},
        {"a\xE4\xB8", "a\xE4"}, // a cut sequence goes byte by byte
        {"a\x80", "a"},         // stray continuation byte
        {"\x80\x80\x80\x80\x80", "\x80\x80\x80\x80"},
        {"a\xC3\xA9\xA9", "a\xC3\xA9"}, // one continuation too many
    };
    for (const Case& c : cases) {
        char buf[DGTEXT_BUFFER_SIZE];
        DGTextCopy(buf, sizeof buf, c.before);
        DGTextDeleteLastChar(buf);
        EXPECT_STREQ(buf, c.after) << "from " << c.before;
    }
}

TEST(WidgetText, Utf8CharacterLength)
{
    struct Case {
        const char* text;
        int length;
    } cases[] = {
        {"", 0},
        {"A", 1},
        {"\xC3\xA9x", 2},
        {"\xE4\xB8\xADx", 3},
        {"\xF0\x9F\x98\x80", 4},
        {"\x80x", 1},
        {"\xE4\xB8", 1},
        {"\xC0\x80", 1},
        {"\xFF", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DGUtf8CharLength(c.text), c.length) << c.text;
}

// The pass's steps by time: the first step starts the pass; a step at a
// time not after the start draws nothing; later steps advance one character
// (whole UTF-8 sequences), show the separator once, then start over.
TEST(MarqueePass, StepsByTime)
{
    const char* full = "\xE4\xB8\xAD"
                       "a";
    const char* shown = full;
    DGRollingPass pass{0, 0};
    std::vector<std::string> frames;
    for (uint64_t now : {1000, 1000, 1200, 1400, 1600, 1800, 1800, 2000}) {
        const char* t = DGRollingAdvance(&pass, full, &shown, now, " ", DGUtf8CharLength);
        frames.push_back(t != nullptr ? t : "(none)");
    }
    const std::vector<std::string> expected = {full, "(none)", full,     "a",
                                               " ",  full,     "(none)", full};
    EXPECT_EQ(frames, expected);
}

} // namespace
