// The settings store's auto-save tick on the host's timer thread against the
// host's own saves on its thread, and stores made and destroyed on several
// threads. Run under ThreadSanitizer too (label tsan): what the tick and the
// saves keep about failed saves, the count of stores, the copy mutex they
// share and the shared timer id are touched from every thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "SetupBytes.h"
#include "SetupStoreSupport.h"
#include "Threads.h"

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

// Stores made and destroyed on several threads beside one that lives and
// copies files meanwhile: after each round the copy mutex still exists (the
// live store may be copying), and once the live store is gone it does not.
TEST(SetupThreads, StoresMadeAndDestroyedOnSeveralThreads)
{
    ResetPlatform();
    WriteFile("/tmp/factory/source", "copied while stores come and go");
    const int kThreads = 4, kStoresEach = 1000, kRounds = 6;
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto* live = new Store;
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; i < kStoresEach; ++i) {
                    Store passing;
                }
            });
        }
        std::atomic<int> copied{0};
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 20; ++i)
                copied += live->file_fcopy(const_cast<char*>("/tmp/factory/copy"),
                                           const_cast<char*>("/tmp/factory/source")) == 0;
        });
        go = true;
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(copied, 20);
        EXPECT_TRUE(SetupCopyMutexExists());
        EXPECT_EQ(SetupClassBinary::m_isfcopy.tag, OSAL_TAG_MUTEX) << "gone under a live store";
        delete live;
        EXPECT_FALSE(SetupCopyMutexExists());
        EXPECT_NE(SetupClassBinary::m_isfcopy.tag, OSAL_TAG_MUTEX) << "kept with no store";
    }
    EXPECT_EQ(ReadFile("/tmp/factory/copy"), "copied while stores come and go");
}

} // namespace
