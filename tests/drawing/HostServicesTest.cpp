// The stand-in host: timer service fired by the test, receivers, answers,
// and the record of every call.
#include <gtest/gtest.h>
#include <string.h>

#include "HostServicesStandIn.h"

namespace
{

class RecordingHandler : public TimerHandler
{
public:
    int HandleTimer(_command_buffer* cmd) override
    {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(cmd);
        uint32_t id;
        memcpy(&id, b + 21, 4); // little-endian host
        ids.push_back(id);
        record.assign(b, b + 136);
        if (killOnTick)
            CommandManager::GetInstance()->KillTimer(this, id);
        return 7;
    }
    std::vector<uint32_t> ids;
    std::vector<unsigned char> record;
    bool killOnTick = false;
};

class HostServicesTest : public ::testing::Test
{
protected:
    void SetUp() override { host.Reset(); }
    void TearDown() override { host.Reset(); }
    sim::HostServices& host = sim::HostServices::Instance();
};

TEST_F(HostServicesTest, TimersTickOnlyWhenFiredUntilKilled)
{
    RecordingHandler h;
    CommandManager* cm = CommandManager::GetInstance();
    ASSERT_NE(nullptr, cm);
    EXPECT_EQ(30000u, cm->SetTimer(&h, 30000, 30000));
    unsigned fresh = cm->SetTimer(&h, 0xFFFFFFFFu, 200); // "any id"
    EXPECT_NE(0xFFFFFFFFu, fresh);
    EXPECT_NE(30000u, fresh);
    EXPECT_NE(fresh, cm->SetTimer(&h, 0xFFFFFFFFu, 200));
    EXPECT_TRUE(h.ids.empty()); // nothing ticks by itself

    int result = 0;
    ASSERT_TRUE(host.FireTimer(&h, 30000, &result));
    EXPECT_EQ(7, result);
    ASSERT_EQ(136u, h.record.size());
    EXPECT_EQ(0x30, h.record[21]); // 30000 = 0x7530, little-endian at byte 21
    EXPECT_EQ(0x75, h.record[22]);
    EXPECT_EQ(0, h.record[23]);
    EXPECT_EQ(0, h.record[24]);

    cm->KillTimer(&h, 30000);
    EXPECT_FALSE(host.FireTimer(&h, 30000));
    EXPECT_EQ(2, host.FireAllTimers());
    KillTimer(&h, fresh); // the free function
    EXPECT_FALSE(host.TimerArmed(&h, fresh));
    EXPECT_EQ((std::vector<uint32_t>{30000, fresh, fresh + 1}), h.ids);
}

TEST_F(HostServicesTest, RearmRestartsAndHandlerMayKillItself)
{
    RecordingHandler h;
    h.killOnTick = true;
    CommandManager* cm = CommandManager::GetInstance();
    cm->SetTimer(&h, 5, 2000);
    cm->SetTimer(&h, 5, 30000);
    ASSERT_EQ(1u, host.Timers().size());
    EXPECT_EQ(30000u, host.Timers()[0].ms);
    EXPECT_TRUE(host.FireTimer(&h, 5));
    EXPECT_FALSE(host.TimerArmed(&h, 5));
}

TEST_F(HostServicesTest, RecordsCallsAndAnswers)
{
    unsigned char user[16], hotel[4];
    set_UserDataAddr(user);
    set_HotelDataAddr(hotel);
    EXPECT_EQ(user, host.UserDataAddr());
    EXPECT_EQ(hotel, host.HotelDataAddr());

    host.modelName = "TV42X";
    _MODEL_SELECTION sel = {nullptr};
    GetModelInfobyIndex(3, &sel);
    EXPECT_STREQ("TV42X", sel.modelName);

    EXPECT_NE(nullptr, Scaler_DispGetInfoPtr());
    host.scalerInfoPresent = false;
    EXPECT_EQ(nullptr, Scaler_DispGetInfoPtr());
    host.inputInfo = 0x1234;
    EXPECT_EQ(0x1234u, Scaler_DispGetInputInfo(21));
    EXPECT_EQ(2u, Scaler_DispGetInputInfoByDisp(0x34, 41));
    host.hdmiVideoTiming = 0;
    EXPECT_EQ(0, drvif_HDMI_IsVideoTiming());

    std::vector<std::string> names;
    for (const sim::HostCall& c : host.Calls())
        names.push_back(c.function);
    EXPECT_EQ((std::vector<std::string>{
                  "set_UserDataAddr", "set_HotelDataAddr", "GetModelInfobyIndex",
                  "Scaler_DispGetInfoPtr", "Scaler_DispGetInfoPtr", "Scaler_DispGetInputInfo",
                  "Scaler_DispGetInputInfoByDisp", "drvif_HDMI_IsVideoTiming"}),
              names);
    auto byDisp = host.CallsTo("Scaler_DispGetInputInfoByDisp");
    ASSERT_EQ(1u, byDisp.size());
    EXPECT_EQ((std::vector<uint64_t>{0x34, 41}), byDisp[0].args);
    EXPECT_EQ((std::vector<uint64_t>{3, (uint64_t)(uintptr_t)&sel}),
              host.CallsTo("GetModelInfobyIndex")[0].args);
}

} // namespace
