// Power loss during a save: the N-th write, fsync or rename of a Sync,
// SyncFactory or file copy fails and every later one with it, for every N;
// a fresh store must then hold the old block or the new one, never a mix and
// never the defaults while a valid copy existed.
#include <gtest/gtest.h>

#include <functional>

#include "FileFaults.h"
#include "SetupStoreSupport.h"

using namespace setup_test;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace
{

class SetupPowerLoss : public ::testing::Test
{
protected:
    void SetUp() override { ResetPlatform(); }
    void TearDown() override { sim::StopFailingFileOps(); }
};

// Runs `step` with the power lost at file operation n; returns how many file
// operations the step made before or at the loss.
int WithPowerLostAt(int n, const std::function<void()>& step)
{
    sim::FailFileOpsFrom(n);
    step();
    int count = sim::FileOpCount();
    sim::StopFailingFileOps();
    return count;
}

// Every N from 1 to one past the number of operations of a clean run.
// `clean` runs after the run without loss (to take its result).
void ForEveryLossPoint(const std::function<void()>& prepare, const std::function<void()>& step,
                       const std::function<void()>& clean, const std::function<void(int)>& check)
{
    prepare();
    int total = WithPowerLostAt(0, step);
    ASSERT_GT(total, 2);
    clean();
    for (int n = 1; n <= total + 1; ++n) {
        SCOPED_TRACE("power lost at file operation " + std::to_string(n) + " of " +
                     std::to_string(total));
        prepare();
        WithPowerLostAt(n, step);
        check(n);
    }
}

TEST_F(SetupPowerLoss, SyncLeavesTheOldBlockOrTheNew)
{
    std::string oldBlock, newBlock;
    std::unique_ptr<Store> store;
    auto prepare = [&] {
        ResetPlatform();
        WriteFile(kFactory, FactoryFile(1));
        WriteFile(kMain, UserFile(5));
        WriteFile(kBak, UserFile(5));
        store = std::make_unique<Store>();
        store->Init();
        oldBlock = store->User();
        store->SetVolume(61);
        store->SetTVName(const_cast<char*>("changed"), 20);
    };
    auto step = [&] { store->Sync(); };
    auto clean = [&] {
        newBlock = store->User();
        ASSERT_TRUE(Signed(newBlock, 20276));
        ASSERT_NE(newBlock, oldBlock);
    };
    ForEveryLossPoint(prepare, step, clean, [&](int) {
        store.reset();
        Store fresh;
        fresh.Init();
        EXPECT_FALSE(fresh.IsLoadFromDefault());
        std::string held = fresh.User();
        EXPECT_TRUE(held == oldBlock || held == newBlock);
        for (const char* path : {kMain, kBak}) {
            std::string file = ReadFile(path);
            EXPECT_TRUE(file == oldBlock || file == newBlock) << path;
        }
    });
}

TEST_F(SetupPowerLoss, SyncFactoryLeavesTheOldFileOrTheNew)
{
    const std::string oldFile = FactoryFile(1);
    std::string newFile;
    std::unique_ptr<Store> store;
    auto prepare = [&] {
        ResetPlatform();
        WriteFile(kFactory, oldFile);
        WriteFile(kMain, UserFile(5));
        store = std::make_unique<Store>();
        store->Init();
        store->SetFactory_VcomAdj(77);
    };
    auto step = [&] { store->SyncFactory(); };
    auto clean = [&] {
        newFile = store->Factory();
        ASSERT_TRUE(Signed(newFile, 368));
        ASSERT_NE(newFile, oldFile);
    };
    ForEveryLossPoint(prepare, step, clean, [&](int) {
        store.reset();
        std::string file = ReadFile(kFactory);
        EXPECT_TRUE(file == oldFile || file == newFile);
        Store fresh;
        fresh.Init();
        EXPECT_FALSE(fresh.IsLoadFromDefault());
        EXPECT_FALSE(Exists("/tmp/factory/CadmiraFactory.dat.bad"));
        std::string held = fresh.Factory();
        EXPECT_TRUE(held == oldFile || held == newFile);
    });
}

TEST_F(SetupPowerLoss, SyncFactoryReportsAFailedWrite)
{
    WriteFile(kFactory, FactoryFile(1));
    WriteFile(kMain, UserFile(5));
    Store store(4u);
    store.Init();
    store.SetFactory_VcomAdj(5);
    sim::FailFileOpsFrom(1);
    EXPECT_EQ(store.SyncFactory(), HR_FAIL);
    EXPECT_EQ(store.AutoSync(), HR_OK);
    EXPECT_TRUE(store.FactoryDirty()); // retried on the next tick
    sim::StopFailingFileOps();
    EXPECT_EQ(store.AutoSync(), HR_OK);
    EXPECT_FALSE(store.FactoryDirty());
    EXPECT_EQ(Word(ReadFile(kFactory), 84), 5);
}

TEST_F(SetupPowerLoss, FileCopyLeavesTheOldFileOrTheNew)
{
    const std::string oldFile(3000, 'o');
    std::string newFile(5000, '\0');
    for (size_t i = 0; i < newFile.size(); ++i)
        newFile[i] = static_cast<char>(i);
    Store store; // the copy mutex lives with a store
    auto prepare = [&] {
        WriteFile("/tmp/factory/dst", oldFile);
        WriteFile("/tmp/factory/src", newFile);
    };
    auto step = [&] { fcopy("/tmp/factory/dst", "/tmp/factory/src"); };
    ForEveryLossPoint(
        prepare, step, [] {},
        [&](int) {
            std::string file = ReadFile("/tmp/factory/dst");
            EXPECT_TRUE(file == oldFile || file == newFile) << file.size();
        });
}

} // namespace
