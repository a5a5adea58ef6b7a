// The settings store's auto-save tick on the host's timer thread against the
// host's own saves on its thread. Run under ThreadSanitizer too (label tsan):
// what the tick and the saves keep about failed saves is shared between them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "SetupBytes.h"
#include "SetupStoreSupport.h"

using namespace setup_test;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace
{

// The host saves its factory and hotel blocks while its timer thread ticks;
// the factory folder comes and goes, so saves on both threads fail and are
// retried. Once the folder stays, one tick writes what is still pending: both
// files equal their blocks.
TEST(SetupThreads, TimerTicksAgainstTheHostsSaves)
{
    ResetPlatform();
    WriteFile(kFactory, FactoryFile(2));
    WriteFile(kMain, UserFile(6));
    WriteFile(kHotel, std::string(60, '\x11'));
    Store store(7u);
    store.Init();
    SetupClass::m_ptr = &store;
    sim::HostServices& host = sim::HostServices::Instance();

    std::atomic<bool> stop{false};
    std::atomic<int> ticks{0};
    std::thread timer([&] {
        while (!stop) {
            if (host.FireTimer(store.Handler(), 7))
                ++ticks;
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 200; ++i) {
        if (i % 20 == 0) {
            ASSERT_EQ(system(i % 40 == 0 ? "rm -rf /tmp/factory" : "mkdir -p /tmp/factory"), 0);
        }
        store.SyncHotel();
        store.SyncFactory();
        if (i % 3 == 0)
            store.Sync();
    }
    while (ticks < 50 && !HasFatalFailure())
        std::this_thread::yield();
    stop = true;
    timer.join();

    // The folder is gone again and the blocks change: both saves fail.
    ASSERT_EQ(system("rm -rf /tmp/factory"), 0);
    SetupWrite<int32_t>(store.FactoryRaw(), 200, 1234);
    store.HotelRaw()[5] = 0x5A;
    EXPECT_EQ(store.SyncFactory(), HR_FAIL);
    EXPECT_EQ(store.SyncHotel(), HR_FAIL);
    EXPECT_TRUE(store.FactoryDirty());
    ASSERT_EQ(mkdir("/tmp/factory", 0777), 0);
    ASSERT_TRUE(host.FireTimer(store.Handler(), 7));
    EXPECT_EQ(ReadFile(kFactory), store.Factory());
    EXPECT_TRUE(Signed(ReadFile(kFactory), 368));
    EXPECT_EQ(ReadFile(kHotel), store.Hotel());
    EXPECT_FALSE(store.FactoryDirty());
    SetupClass::m_ptr = nullptr;
}

} // namespace
