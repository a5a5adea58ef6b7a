// Text rules of the toolkit's text controls (buffer copy, the edit box's
// append and delete limits at UTF-8 character boundaries) and the marquee's
// host timer and frames, driven by the host stand-in's timer ticks.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "HostServicesStandIn.h"
#include "Platform_Lib/Graphics/CommandBuffer.h"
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

// A marquee's timer side as the button runs it: a tick of its own timer
// advances the pass and records the text drawn; any other tick draws nothing.
class Marquee : public TimerHandler
{
public:
    explicit Marquee(const char* text) : m_full(text), m_shown(text), m_now(1000), m_pass{0, 0} {}
    ~Marquee() override { m_timer.Stop(this); }
    void Activate()
    {
        m_timer.Start(this);
        m_pass = {0, 0};
        Step(); // the draw that starts a pass
    }
    int HandleTimer(_command_buffer* cmd) override
    {
        if (m_timer.IsTick(cmd)) {
            m_now += static_cast<uint64_t>(m_timer.m_interval);
            Step();
        }
        return 0;
    }
    void Step()
    {
        if (const char* t =
                DGRollingAdvance(&m_pass, m_full, &m_shown, m_now, " ", DGUtf8CharLength))
            frames.push_back(t);
    }

    DGRollingTimer m_timer;
    std::vector<std::string> frames;

private:
    const char* m_full;
    const char* m_shown;
    uint64_t m_now;
    DGRollingPass m_pass;
};

class MarqueeTimer : public ::testing::Test
{
protected:
    void SetUp() override { sim::HostServices::Instance().Reset(); }
    sim::HostServices& host = sim::HostServices::Instance();
};

TEST_F(MarqueeTimer, FramesAtEachTickOfTheHostTimer)
{
    Marquee m("ABC");
    m.Activate();
    std::vector<sim::HostCall> set = host.CallsTo("CommandManager::SetTimer");
    ASSERT_EQ(set.size(), 1u);
    ASSERT_EQ(set[0].args.size(), 3u); // handler, id, interval
    EXPECT_EQ(set[0].args[0], reinterpret_cast<uintptr_t>(static_cast<TimerHandler*>(&m)));
    EXPECT_EQ(set[0].args[1], 0xFFFFFFFFu) << "the host picks the id";
    EXPECT_EQ(set[0].args[2], 200u);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(host.FireTimer(&m, static_cast<unsigned>(m.m_timer.m_timerId)));
    // The draw that starts the pass, then the ticks: the whole text twice,
    // one character less per tick, one blank tick, and over again.
    const std::vector<std::string> expected = {"ABC", "ABC", "BC", "C", " ",  "ABC",
                                               "ABC", "BC",  "C",  " ", "ABC"};
    EXPECT_EQ(m.frames, expected);
}

TEST_F(MarqueeTimer, MultiByteCharactersAdvanceWhole)
{
    Marquee m("\xE4\xB8\xAD"
              "a\xC3\xA9");
    m.Activate();
    for (int i = 0; i < 5; ++i)
        host.FireTimer(&m, static_cast<unsigned>(m.m_timer.m_timerId));
    const std::vector<std::string> expected = {"\xE4\xB8\xAD"
                                               "a\xC3\xA9",
                                               "\xE4\xB8\xAD"
                                               "a\xC3\xA9",
                                               "a\xC3\xA9",
                                               "\xC3\xA9",
                                               " ",
                                               "\xE4\xB8\xAD"
                                               "a\xC3\xA9"};
    EXPECT_EQ(m.frames, expected);
}

TEST_F(MarqueeTimer, AnotherTimersTickDrawsNothing)
{
    Marquee m("ABC");
    m.Activate();
    _command_buffer cmd;
    memset(&cmd, 0, sizeof cmd);
    DGSetCommandTimerId(&cmd, static_cast<uint32_t>(m.m_timer.m_timerId) + 1);
    m.HandleTimer(&cmd);
    EXPECT_EQ(m.frames, std::vector<std::string>{"ABC"});
}

TEST_F(MarqueeTimer, StopKillsTheTimerOnceAndRestartReplacesIt)
{
    Marquee m("ABC");
    m.Activate();
    unsigned first = static_cast<unsigned>(m.m_timer.m_timerId);
    m.m_timer.Start(&m); // restart: the running timer is killed first
    unsigned second = static_cast<unsigned>(m.m_timer.m_timerId);
    EXPECT_FALSE(host.TimerArmed(&m, first));
    EXPECT_TRUE(host.TimerArmed(&m, second));
    m.m_timer.Stop(&m);
    m.m_timer.Stop(&m); // nothing runs: no second KillTimer
    EXPECT_FALSE(m.m_timer.Running());
    EXPECT_FALSE(host.TimerArmed(&m, second));
    EXPECT_EQ(host.CallsTo("CommandManager::KillTimer").size(), 2u);
    EXPECT_FALSE(host.FireTimer(&m, second));
}

} // namespace
