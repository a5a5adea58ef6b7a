// Remote allocation: when the driver has no memory, a media processor hands
// some out over RPC (program 98, procedure 1).
#include <gtest/gtest.h>

#include <cstring>

#include "MediaProcessorModel.h"
#include "PliTestSupport.h"
#include "rpc_transport.h"

namespace
{

uint32_t addressOf(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

class FpPliRemote : public FpPli
{
protected:
    sim::MediaProcessorModel& mp = sim::MediaProcessorModel::Instance();
    void SetUp() override
    {
        FpPli::SetUp();
        mp.Reset();
    }
    void TearDown() override
    {
        mp.Reset();
        FpPli::TearDown();
    }
};

TEST_F(FpPliRemote, DriverWithoutMemoryFallsBackToTheMediaProcessor)
{
    Init();
    // The media processor's memory is a part of the same physical memory.
    const uint32_t pool = auth.AllocatePhysical(0x10000);
    ASSERT_NE(pool, 0u);
    mp.SetRemoteMemory(0x80000000u + pool, 0x10000);
    auth.noMemory = true;

    uint32_t alias = 0, phys = 0;
    void* cached = pli_allocContinuousMemoryMesg("remote", 5000, &alias, &phys);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(phys, pool);
    EXPECT_EQ(addressOf(cached), auth.CachedOf(pool));
    EXPECT_EQ(alias, addressOf(cached) + 0x20000000u);
    std::memset(reinterpret_cast<void*>(static_cast<uintptr_t>(alias)), 0x3C, 5000);
    EXPECT_EQ(static_cast<unsigned char*>(cached)[4999], 0x3C);

    EXPECT_STREQ(record_pointer->name, "remote");
    EXPECT_EQ(record_pointer->size, 5000u);
    EXPECT_EQ(record_pointer->allocSize, 8192u);

    // The driver was asked first, then the media processor, once.
    const std::vector<sim::FpAuthDriverModel::Request> r = auth.Requests();
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[r.size() - 2].command, 0x20006B03u);
    EXPECT_EQ(r.back().command, 0x80086B1Eu);
    const std::vector<sim::RpcCall> calls = mp.CallsOf(98, 1);
    ASSERT_EQ(calls.size(), 1u);
    const sim::RpcCall& c = calls[0];
    EXPECT_EQ(c.device, rpcChannelPath[4]); // blocking, alternate descriptor of pair C (0x13)
    EXPECT_EQ(c.versionNumber, 0u);
    EXPECT_NE(c.taskId, 0u);
    EXPECT_EQ(c.peerId, 0xFFFFFFFFu);
    EXPECT_EQ(c.paramSize, 4u);
    EXPECT_EQ(c.message.size(), 32u);
    EXPECT_EQ(c.Word(0), 5000u);
}

TEST_F(FpPliRemote, NeitherSideHasMemory)
{
    Init();
    const uint32_t pool = auth.AllocatePhysical(0x2000);
    mp.SetRemoteMemory(0x80000000u + pool, 0x2000);
    auth.noMemory = true;
    ASSERT_NE(pli_allocContinuousMemoryMesg("fits", 0x2000, nullptr, nullptr), nullptr);
    uint32_t alias = 1, phys = 1;
    Capture();
    EXPECT_EQ(pli_allocContinuousMemoryMesg("toomuch", 0x2000, &alias, &phys), nullptr);
    const std::string out = Captured();
    EXPECT_EQ(
        out.find("[PLI] allocation failure... Allocate size = 8192\nmemory allocated by pli:\n"),
        0u)
        << out;
    EXPECT_NE(out.find("message: fits \n"), std::string::npos);
    EXPECT_EQ(mp.CallsOf(98, 1).size(), 2u);
    EXPECT_STREQ(record_pointer->name, "fits");
}

TEST_F(FpPliRemote, FailedSubmissionCountsAsNoMemory)
{
    Init();
    auth.noMemory = true;
    mp.FailWrites(1, -1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(pli_allocRemoteMemory(4096), 0u);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cnt: -1, size_ToShm: 32\n");
    // A successful call afterwards gets its address from the default pool.
    EXPECT_NE(pli_allocRemoteMemory(4096), 0u);
    EXPECT_EQ(mp.CallsOf(98, 1).size(), 1u);
}

} // namespace
