// The command record: its byte layout, the signed low byte that routing
// reads on every target (plain char is unsigned on ARM), and the unaligned
// timer id of a host timer tick, also as the host's timer service sends it.
#include <gtest/gtest.h>

#include <string.h>

#include "HostServicesStandIn.h"
#include "Platform_Lib/Graphics/CommandBuffer.h"

namespace
{

TEST(CommandRecord, FieldsSitAtTheirBytes)
{
    _command_buffer cmd;
    memset(&cmd, 0, sizeof cmd);
    cmd.type = COMMAND_TYPE_CHAR;
    cmd.code = 0x04030201;
    cmd.reserved = -1;
    cmd.payload[0] = 'q';
    cmd.payload[114] = 0x5A;
    unsigned char bytes[136];
    static_assert(sizeof bytes == sizeof cmd, "136 bytes");
    memcpy(bytes, &cmd, sizeof bytes);
    EXPECT_EQ(bytes[0], 22);
    EXPECT_EQ(bytes[4], 0x01);
    EXPECT_EQ(bytes[7], 0x04);
    EXPECT_EQ(bytes[8], 0xFF);
    EXPECT_EQ(bytes[11], 0xFF);
    EXPECT_EQ(bytes[21], 'q');
    EXPECT_EQ(bytes[135], 0x5A);
    EXPECT_EQ(sizeof(COMMAND_BUFFER), 136u);
}

struct CodeCase {
    int word;
    int code;
};

TEST(CommandRecord, RoutingCodeIsTheSignedLowByte)
{
    const CodeCase cases[] = {
        {19, 19},      {0x117, CMD_SELECT},   {0xFF, -1},  {0x7F, 127}, {0x80, -128},
        {0xEC, -20},   {0xC8, -56},           {0xC3, -61}, {-20, -20},  {0x12345678, 0x78},
        {0x1FF18, 24}, {int(0xFFFFFF13), 19}, {0x100, 0},  {-1, -1},
    };
    for (const CodeCase& c : cases) {
        _command_buffer cmd;
        memset(&cmd, 0, sizeof cmd);
        cmd.code = c.word;
        EXPECT_EQ(DGCommandCode(&cmd), c.code) << std::hex << c.word;
        EXPECT_EQ(DGCommandCode(c.word), c.code) << std::hex << c.word;
    }
}

TEST(CommandRecord, CharEntryCodesAreSignedWhateverPlainCharIs)
{
    // On ARM, char(0xEC) is 236: a comparison through plain char would miss
    // the negative codes there.
    for (int v = 0; v < 256; ++v) {
        const char c = static_cast<char>(v);
        EXPECT_EQ(DGCommandCode(c), v < 128 ? v : v - 256) << v;
    }
    EXPECT_EQ(DGCommandCode(static_cast<char>(-20)), -20);
    EXPECT_NE(DGCommandCode(static_cast<char>(0xEC)), 0xEC);
}

TEST(CommandRecord, TimerIdIsLittleEndianAtTheOddOffset)
{
    const uint32_t ids[] = {0, 1, 0x1000, 0x12345678, 0xFFFFFFFFu, 0x80000001u};
    for (uint32_t id : ids) {
        _command_buffer cmd;
        memset(&cmd, 0xEE, sizeof cmd);
        DGSetCommandTimerId(&cmd, id);
        unsigned char bytes[136];
        memcpy(bytes, &cmd, sizeof bytes);
        EXPECT_EQ(bytes[20], 0xEE);
        EXPECT_EQ(bytes[21], id & 0xFF);
        EXPECT_EQ(bytes[22], (id >> 8) & 0xFF);
        EXPECT_EQ(bytes[23], (id >> 16) & 0xFF);
        EXPECT_EQ(bytes[24], id >> 24);
        EXPECT_EQ(bytes[25], 0xEE);
        EXPECT_EQ(DGCommandTimerId(&cmd), id);
    }
}

class TickReader : public TimerHandler
{
public:
    int HandleTimer(_command_buffer* cmd) override
    {
        ids.push_back(DGCommandTimerId(cmd));
        return 0;
    }
    std::vector<uint32_t> ids;
};

TEST(CommandRecord, HostTimerTickCarriesTheIdItWasArmedWith)
{
    sim::HostServices::Instance().Reset();
    TickReader reader;
    const unsigned a = CommandManager::GetInstance()->SetTimer(&reader, unsigned(-1), 200);
    const unsigned b = CommandManager::GetInstance()->SetTimer(&reader, 0x01020304, 30000);
    ASSERT_TRUE(sim::HostServices::Instance().FireTimer(&reader, a));
    ASSERT_TRUE(sim::HostServices::Instance().FireTimer(&reader, b));
    EXPECT_EQ(reader.ids, (std::vector<uint32_t>{a, b}));
    CommandManager::GetInstance()->KillTimer(&reader, a);
    CommandManager::GetInstance()->KillTimer(&reader, b);
    EXPECT_FALSE(sim::HostServices::Instance().FireTimer(&reader, a));
    sim::HostServices::Instance().Reset();
}

} // namespace
