// The settings store end to end: start-up with its fallbacks, saving with
// signatures and backups, the auto-save on the host's timers, factory and
// hotel files, all through the real files inside the test's namespace.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "SetupBytes.h"
#include "SetupStoreSupport.h"

using namespace setup_test;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace
{

class SetupStore : public ::testing::Test
{
protected:
    void SetUp() override { ResetPlatform(); }
    void TearDown() override { SetupClass::m_ptr = nullptr; }

    static std::string Captured(std::unique_ptr<Store>& store)
    {
        testing::internal::CaptureStdout();
        store->Init();
        fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

// The host's road: first start without files, changes written 2 s after the
// last one by the auto-save timer, a restart reads them back.
TEST_F(SetupStore, MainRoadThroughTheHostTimers)
{
    sim::HostServices& host = sim::HostServices::Instance();
    auto store = std::make_unique<Store>(7u);
    store->Init();

    // No files: defaults, both settings files written with their signature.
    EXPECT_TRUE(store->IsLoadFromDefault());
    std::string main = ReadFile(kMain), bak = ReadFile(kBak);
    ASSERT_EQ(main.size(), 20292u);
    EXPECT_TRUE(Signed(main, 20276));
    EXPECT_EQ(main, bak);
    EXPECT_EQ(main, store->User());
    EXPECT_EQ(ReadFile(kFactory).size(), 384u);
    EXPECT_TRUE(Signed(ReadFile(kFactory), 368));
    EXPECT_EQ(ReadFile(kHotel).size(), 60u);
    EXPECT_EQ(store->GetTvSystem(), 5); // a default of the video image
    ASSERT_TRUE(host.TimerArmed(store->Handler(), 7));

    // A burst of changes: each re-arms the timer to 2 s; nothing written yet.
    store->SetOsdLanguage(static_cast<osd_language>(3));
    store->SetVolume(42);
    store->SetNetWlan0ProfileName(const_cast<char*>("home"), 1);
    EXPECT_EQ(ReadFile(kMain), main);
    std::vector<sim::HostTimer> timers = host.Timers();
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].ms, 2000u);

    // The tick 2 s after the last change writes once, both files.
    unlink(kMain);
    unlink(kBak);
    ASSERT_TRUE(host.FireTimer(store->Handler(), 7));
    std::string saved = ReadFile(kMain);
    ASSERT_EQ(saved.size(), 20292u);
    EXPECT_TRUE(Signed(saved, 20276));
    EXPECT_EQ(saved, ReadFile(kBak));
    EXPECT_EQ(saved, store->User());
    EXPECT_EQ(Word(saved, 0), 3);
    EXPECT_EQ(Word(saved, 11800), 42);

    // An idle tick writes nothing and arms the 30 s period.
    unlink(kMain);
    ASSERT_TRUE(host.FireTimer(store->Handler(), 7));
    EXPECT_FALSE(Exists(kMain));
    EXPECT_EQ(host.Timers()[0].ms, 30000u);
    ASSERT_EQ(fcopy(kMain, kBak), 0);

    // A restart reads the changes back.
    store.reset();
    auto again = std::make_unique<Store>();
    again->Init();
    EXPECT_FALSE(again->IsLoadFromDefault());
    EXPECT_EQ(again->GetOsdLanguage(), 3);
    EXPECT_EQ(again->GetVolume(), 42);
    EXPECT_STREQ(again->GetNetWlan0ProfileName(1), "home");
    EXPECT_EQ(again->User(), saved);
}

TEST_F(SetupStore, TimerCallsOfConstructionChangesAndDestruction)
{
    sim::HostServices& host = sim::HostServices::Instance();
    {
        Store store(7u);
        TimerHandler* h = store.Handler();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(SetupClassBinary::m_AutoSaveTimerID, 7u);
        auto kills = host.CallsTo("CommandManager::KillTimer");
        auto sets = host.CallsTo("CommandManager::SetTimer");
        ASSERT_EQ(kills.size(), 1u);
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0].args, (std::vector<uint64_t>{(uint64_t)(uintptr_t)h, 7, 30000}));
        store.SetOsdLanguage(static_cast<osd_language>(1));
        sets = host.CallsTo("CommandManager::SetTimer");
        ASSERT_EQ(sets.size(), 2u);
        EXPECT_EQ(sets[1].args[2], 2000u);
        EXPECT_EQ(host.CallsTo("CommandManager::KillTimer").size(), 2u);
        // Family S2 raises the flag without moving the tick; S3 raises nothing.
        store.SetAudioBalance(2, 5);
        EXPECT_EQ(host.CallsTo("CommandManager::SetTimer").size(), 2u);
    }
    EXPECT_EQ(host.CallsTo("KillTimer").size(), 1u); // the free function at destruction
    EXPECT_TRUE(host.Timers().empty());

    host.Reset();
    Store none;
    none.SetOsdLanguage(static_cast<osd_language>(1));
    EXPECT_TRUE(none.Dirty());
    EXPECT_TRUE(host.Calls().empty());
}

// Ticks: other ids, a store without timer built later, a factory-only tick,
// the inspection setting.
TEST_F(SetupStore, TicksActOnTheirOwnStore)
{
    sim::HostServices& host = sim::HostServices::Instance();
    auto hostStore = std::make_unique<Store>(7u);
    hostStore->Init();
    SetupClass::m_ptr = nullptr; // a tick must never go through it

    // A command record carrying another id does nothing.
    unsigned char record[136] = {};
    record[21] = 8;
    hostStore->SetVolume(9);
    EXPECT_EQ(hostStore->Handler()->HandleTimer(reinterpret_cast<_command_buffer*>(record)), 0);
    EXPECT_TRUE(hostStore->Dirty());
    EXPECT_EQ(hostStore->Handler()->HandleTimer(nullptr), 0);

    // The keyboard's store, built without a timer, does not stop the host's.
    Store keyboard;
    EXPECT_EQ(SetupClassBinary::m_AutoSaveTimerID, 0u);
    keyboard.SetVolume(1);
    hostStore->SetVolume(11);
    ASSERT_TRUE(host.FireTimer(hostStore->Handler(), 7));
    EXPECT_FALSE(hostStore->Dirty());
    EXPECT_EQ(Word(ReadFile(kMain), 11800), 11);

    // Only the factory flag: the factory file is written, "factory save" runs,
    // the timer goes back to 30 s.
    int saves = FactorySaves();
    hostStore->SetFactory_PanelSize(55);
    EXPECT_TRUE(hostStore->FactoryDirty());
    ASSERT_TRUE(host.FireTimer(hostStore->Handler(), 7));
    std::string factory = ReadFile(kFactory);
    EXPECT_EQ(Word(factory, 32), 55);
    EXPECT_TRUE(Signed(factory, 368));
    EXPECT_EQ(FactorySaves(), saves + 1);
    EXPECT_EQ(host.Timers()[0].ms, 30000u);

    // Inspection mode: the tick clears the flag and writes nothing;
    // SetCheckNumber writes even then.
    hostStore->SetInspectionSetting(static_cast<_INSPECTION_setting>(1));
    std::string before = ReadFile(kMain);
    hostStore->SetVolume(77);
    ASSERT_TRUE(host.FireTimer(hostStore->Handler(), 7));
    EXPECT_FALSE(hostStore->Dirty());
    EXPECT_EQ(ReadFile(kMain), before);
    EXPECT_EQ(hostStore->Sync(), HR_OK);
    EXPECT_EQ(ReadFile(kMain), before);
    hostStore->SetCheckNumber(1234, 2);
    std::string forced = ReadFile(kMain);
    EXPECT_EQ(Word(forced, 2328 + 5988 + 8), 1234);
    EXPECT_EQ(Word(forced, 11800), 77);
    hostStore->SetCheckNumber(99, 8); // out of range: nothing
    EXPECT_EQ(ReadFile(kMain), forced);
}

// Family S5 writes the factory file at once and commits it with the tool;
// RestoreFactoryDefault_NewFactory(false) leaves that to the next tick.
TEST_F(SetupStore, FactoryFieldsWrittenAtOnceOrAtTheNextTick)
{
    WriteFile(kFactory, FactoryFile(2));
    WriteFile(kMain, UserFile(6));
    Store store(9u);
    store.Init();
    int saves = FactorySaves();
    store.SetAutoColorFlag(true);
    std::string factory = ReadFile(kFactory);
    EXPECT_EQ(factory[232], 1);
    EXPECT_TRUE(Signed(factory, 368));
    EXPECT_EQ(FactorySaves(), saves + 1);
    EXPECT_TRUE(store.Dirty()); // and the user block's save armed

    store.RestoreFactoryDefault_NewFactory(false);
    EXPECT_EQ(ReadFile(kFactory), factory);
    EXPECT_TRUE(store.FactoryDirty());
    ASSERT_TRUE(sim::HostServices::Instance().FireTimer(store.Handler(), 9));
    EXPECT_EQ(ReadFile(kFactory), store.Factory());
    EXPECT_EQ(ReadFile(kFactory)[28], 0); // the marker of the old file is gone
    EXPECT_EQ(FactorySaves(), saves + 2);
}

// A factory or hotel save that fails keeps its block pending, whatever path
// made it; the next tick of the store's timer, or a Sync of a store without
// one, writes it, and once written nothing is written again.
TEST_F(SetupStore, FailedFactoryAndHotelSavesAreRetried)
{
    struct Case {
        const char* name;
        std::function<void(Store&)> change;
        const char* file;
    };
    const Case cases[] = {
        {"SetAutoColorFlag", [](Store& s) { s.SetAutoColorFlag(true); }, kFactory},
        {"SetFactory_AdjDataStore",
         [](Store& s) { s.SetFactory_AdjDataStore(static_cast<on_off>(1)); }, kFactory},
        {"RestoreFactoryDefault_NewFactory",
         [](Store& s) { s.RestoreFactoryDefault_NewFactory(true); }, kFactory},
        {"SyncFactory by the host",
         [](Store& s) {
             SetupWrite<int32_t>(s.FactoryRaw(), 200, 77);
             s.SyncFactory();
         },
         kFactory},
        {"RestoreHotelSettingDefault", [](Store& s) { s.RestoreHotelSettingDefault(); }, kHotel},
    };
    for (const Case& c : cases)
        for (const bool byTick : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (byTick ? ", retried by a tick" : ", by Sync"));
            ResetPlatform();
            WriteFile(kFactory, FactoryFile(2));
            WriteFile(kMain, UserFile(6));
            WriteFile(kHotel, std::string(60, '\x11'));
            Store store(byTick ? 7u : 0u);
            store.Init();
            ASSERT_EQ(system("rm -rf /tmp/factory"), 0);
            c.change(store);
            ASSERT_FALSE(Exists(c.file));
            ASSERT_EQ(mkdir("/tmp/factory", 0777), 0);
            const int saves = FactorySaves();
            auto retry = [&] {
                if (byTick)
                    ASSERT_TRUE(sim::HostServices::Instance().FireTimer(store.Handler(), 7));
                else
                    store.Sync();
            };
            retry();
            const std::string written = ReadFile(c.file);
            if (c.file == kFactory) {
                EXPECT_EQ(written, store.Factory());
                EXPECT_TRUE(Signed(written, 368));
            } else {
                EXPECT_EQ(written, store.Hotel());
            }
            EXPECT_EQ(FactorySaves(), saves + 1);
            unlink(c.file);
            retry();
            EXPECT_FALSE(Exists(c.file)) << "written twice";
        }
}

TEST_F(SetupStore, SavingWritesOnlyChangesAndNeverLosesOne)
{
    Store store;
    store.Init();
    store.AutoSync(); // the defaults' setters raised the flag; nothing is left to write
    EXPECT_FALSE(store.Dirty());
    testing::internal::CaptureStdout();
    EXPECT_EQ(store.Sync(), HR_OK);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // nothing changed

    // A change no flag marks still differs from the signature: Sync writes it.
    store.SetHdmiScreenMode(2, true);
    EXPECT_FALSE(store.Dirty());
    EXPECT_EQ(store.Sync(), HR_OK);
    EXPECT_EQ(static_cast<unsigned char>(ReadFile(kMain)[44 + 590]), 1);

    // A settings folder that cannot take the file: HR_FAIL, the block keeps
    // differing from its signature, and the next Sync after repair writes it.
    store.SetVolume(31);
    int rc = system("rm -rf /usr/local/etc/tavrune");
    (void)rc;
    EXPECT_EQ(store.Sync(), HR_FAIL);
    EXPECT_FALSE(Signed(store.User(), 20276));
    mkdir("/usr/local/etc/tavrune", 0777);
    EXPECT_EQ(store.Sync(), HR_OK);
    EXPECT_EQ(Word(ReadFile(kMain), 11800), 31);
    EXPECT_EQ(ReadFile(kMain), ReadFile(kBak));

    // The auto-save keeps the flag raised when the save failed.
    Store timed(5u);
    timed.Init();
    timed.SetVolume(32);
    rc = system("rm -rf /usr/local/etc/tavrune");
    EXPECT_EQ(timed.AutoSync(), HR_FAIL);
    EXPECT_TRUE(timed.Dirty());
    mkdir("/usr/local/etc/tavrune", 0777);
    EXPECT_EQ(timed.AutoSync(), HR_OK);
    EXPECT_FALSE(timed.Dirty());
    EXPECT_EQ(Word(ReadFile(kMain), 11800), 32);
}

// Two stores (the host's and the keyboard's) saving on two threads: each
// save is whole, so both files always come from the same save.
TEST_F(SetupStore, SavesOnTwoThreadsDoNotInterleave)
{
    Store host(6u), keyboard;
    host.Init();
    keyboard.Init();
    std::atomic<int> failures{0};
    auto run = [&failures](Store* store, int base) {
        for (int i = 0; i < 150; ++i) {
            store->SetVolume(base + i);
            if ((i % 2 ? store->Sync() : store->AutoSync()) == HR_FAIL)
                ++failures;
        }
    };
    std::thread a(run, &host, 1000), b(run, &keyboard, 5000);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    std::string main = ReadFile(kMain);
    EXPECT_TRUE(Signed(main, 20276));
    EXPECT_EQ(main, ReadFile(kBak));
    EXPECT_TRUE(main == host.User() || main == keyboard.User());
    EXPECT_FALSE(Exists("/usr/local/etc/tavrune/CadmiraSetup.dat.part"));
}

// The loader's fallback chain, by the contents of the three settings files.
TEST_F(SetupStore, FallbackChainByFileContents)
{
    const std::string A = UserFile(1), B = UserFile(2), C = UserFile(3);
    std::string badSig = A;
    badSig[500] ^= 0x40;
    const std::string shortFile = B.substr(0, 20000);
    const std::string none = "<none>";
    struct Case {
        const char* name;
        std::string main, bak, bak2;
        std::string expected; // the block held afterwards; "" = defaults
        std::vector<const char*> logLines;
        bool mainMovedAside;
    };
    const std::vector<Case> cases = {
        {"good main", A, B, C, A, {"SetupClassBinary: load setup file\n"}, false},
        {"bad main, good backup",
         badSig,
         B,
         C,
         B,
         {"[Retry_done]399 \n", "SetupClassBinary: load backup setup file\n"},
         true},
        {"short main, good backup",
         shortFile,
         B,
         C,
         B,
         {"SetupClassBinary, 383 fread error\n"},
         true},
        {"missing main and backup, good second backup",
         none,
         none,
         C,
         C,
         {"SetupClassBinary, 377 fopen error\n", "SetupClassBinary, 421 fopen error\n",
          "SetupClassBinary: load load_back2\n"},
         false},
        {"bad main and backup, good second backup",
         badSig,
         shortFile,
         C,
         C,
         {"[Retry_done]399 \n", "SetupClassBinary, 427 fread error\n"},
         true},
        {"all bad",
         badSig,
         badSig,
         shortFile,
         "",
         {"[Retry_done]443 \n", "SetupClassBinary, 469 fread error SETUPCLASS_FILE_BAK_2\n",
          "SetupClassBinary: load default setup file\n", "save SetupClass to flash(1)\n"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatform();
        WriteFile(kFactory, FactoryFile(1));
        if (c.main != none)
            WriteFile(kMain, c.main);
        if (c.bak != none)
            WriteFile(kBak, c.bak);
        if (c.bak2 != none)
            WriteFile(kBak2, c.bak2);
        auto store = std::make_unique<Store>();
        std::string log = Captured(store);
        for (const char* line : c.logLines)
            EXPECT_NE(log.find(line), std::string::npos) << line << " in:\n" << log;
        std::string held = store->User();
        if (c.expected.empty()) {
            EXPECT_TRUE(store->IsLoadFromDefault());
            EXPECT_TRUE(Signed(held, 20276));
            EXPECT_EQ(ReadFile(kMain), held);
            EXPECT_EQ(ReadFile(kBak), held);
        } else {
            EXPECT_FALSE(store->IsLoadFromDefault());
            EXPECT_EQ(held, c.expected);
            EXPECT_EQ(ReadFile(kMain), c.expected); // recreated from the backup used
        }
        if (c.mainMovedAside) {
            EXPECT_EQ(ReadFile(std::string(kMain) + ".tmp"), c.main);
        }
        if (c.bak2 != none) {
            EXPECT_EQ(ReadFile(kBak2), c.bak2); // never written by the loader
        }
    }
}

TEST_F(SetupStore, FactoryFileFormatVersionAndDamage)
{
    const std::string user = UserFile(4);
    struct Case {
        const char* name;
        std::string factory; // "" = no file
        bool factoryReset, userDefaults, keptAsBad, versionDirty;
    };
    std::string badSig = FactoryFile(9);
    badSig[10] ^= 1;
    const std::vector<Case> cases = {
        {"good", FactoryFile(9), false, false, false, false},
        {"missing", "", true, false, false, false},
        {"short", FactoryFile(9).substr(0, 300), true, false, true, false},
        {"bad signature", badSig, true, false, true, false},
        {"other format", FactoryFile(9, "03"), true, true, false, false},
        {"other data version", FactoryFile(9, "02", "1.11"), false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatform();
        WriteFile(kMain, user);
        if (!c.factory.empty())
            WriteFile(kFactory, c.factory);
        Store store;
        store.Init();
        std::string factory = store.Factory();
        EXPECT_EQ(factory[28] == 9, !c.factoryReset);
        EXPECT_EQ(factory.substr(234, 3), std::string("02\0", 3));
        EXPECT_EQ(factory.substr(242, 8), std::string("1.12\0\0\0\0", 8));
        EXPECT_EQ(store.IsLoadFromDefault(), c.factoryReset);
        EXPECT_EQ(store.User() == user, !c.userDefaults);
        EXPECT_EQ(Exists("/tmp/factory/CadmiraFactory.dat.bad"), c.keptAsBad);
        if (c.keptAsBad) {
            EXPECT_EQ(ReadFile("/tmp/factory/CadmiraFactory.dat.bad"), c.factory);
        }
        EXPECT_EQ(store.FactoryDirty(), c.versionDirty);
        if (c.factoryReset) { // written at once, with its "factory save"
            EXPECT_EQ(ReadFile(kFactory), factory);
        }
        if (c.versionDirty) {
            EXPECT_EQ(ReadFile(kFactory), c.factory); // only at the next tick
            store.AutoSync();
            EXPECT_EQ(ReadFile(kFactory).substr(242, 8), std::string("1.12\0\0\0\0", 8));
            EXPECT_TRUE(Signed(ReadFile(kFactory), 368));
        }
    }
}

TEST_F(SetupStore, HotelFileShortMissingAndWhole)
{
    Store reference;
    _hotel_setting image;
    ASSERT_EQ(reference.GetHotelDefaultSettings(&image), 1);
    EXPECT_EQ(reference.GetHotelDefaultSettings(nullptr), 0);
    const std::string defaults(reinterpret_cast<char*>(&image), 60);

    std::string thirty(30, '\x5a');
    WriteFile(kHotel, thirty);
    Store store;
    testing::internal::CaptureStdout();
    store.Init();
    fflush(stdout);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("LoadHotelDataFromFlash, 526 (Size not the same)"), std::string::npos);
    std::string expected = thirty + defaults.substr(30);
    EXPECT_EQ(store.Hotel(), expected);
    EXPECT_EQ(ReadFile(kHotel), expected);

    ResetPlatform();
    Store fresh;
    fresh.Init();
    EXPECT_EQ(ReadFile(kHotel), defaults);

    std::string whole(60, '\x11');
    WriteFile(kHotel, whole);
    Store loaded;
    loaded.Init();
    EXPECT_EQ(loaded.Hotel(), whole);
    EXPECT_EQ(ReadFile(kHotel), whole);
}

TEST_F(SetupStore, FileCopyEndsEqualOrUntouched)
{
    WriteFile("/tmp/factory/src", "short");
    WriteFile("/tmp/factory/dst", std::string(1000, 'x'));
    EXPECT_EQ(fcopy("/tmp/factory/dst", "/tmp/factory/src"), 0);
    EXPECT_EQ(ReadFile("/tmp/factory/dst"), "short");

    EXPECT_EQ(fcopy("/tmp/factory/dst", "/tmp/factory/missing"), -1);
    EXPECT_EQ(ReadFile("/tmp/factory/dst"), "short");
    EXPECT_EQ(fcopy("/tmp/nofolder/dst", "/tmp/factory/src"), -1);

    std::string big(70000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    WriteFile("/tmp/factory/big", big);
    Store store;
    store.file_fcopy(const_cast<char*>("/tmp/factory/copy"), const_cast<char*>("/tmp/factory/big"));
    EXPECT_EQ(ReadFile("/tmp/factory/copy"), big);
    struct stat st;
    ASSERT_EQ(stat("/tmp/factory/copy", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~0022u) << "mode " << std::oct << (st.st_mode & 0777);
}

TEST_F(SetupStore, CreateAndBlockAddressesForTheHost)
{
    WriteFile(kMain, UserFile(3));
    Store store;
    store.Create();
    bool exists = false;
    EXPECT_EQ(ReadFile(kMain, &exists), "");
    EXPECT_TRUE(exists);

    store.GetUserSetupSettings();
    store.GetHotelSetupSettings();
    sim::HostServices& host = sim::HostServices::Instance();
    EXPECT_EQ(host.UserDataAddr(), store.UserRaw());
    EXPECT_EQ(host.HotelDataAddr(), store.HotelRaw());
}

TEST_F(SetupStore, DebugPrintersUseTheirOwnBuffers)
{
    Store store;
    store.Init();
    std::string good = ReadFile(kMain);
    std::string bad = good;
    bad[7] ^= 1;
    WriteFile(kBak, bad);
    testing::internal::CaptureStdout();
    store.QM047_file_md5_print();
    store.QM047_channel_print();
    fflush(stdout);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(" (" + std::string(kMain) + ")=(20292)"), std::string::npos);
    EXPECT_NE(log.find("[Retry_done_ex]2268"), std::string::npos); // the damaged backup
    EXPECT_NE(log.find("2225 file not exist " + std::string(kBak2)), std::string::npos);
    EXPECT_NE(log.find("sysChNum"), std::string::npos);
    std::string hex;
    std::string digest = Md5(good.substr(0, 20276));
    for (unsigned char ch : digest) {
        char piece[8];
        snprintf(piece, sizeof piece, "(%2x)", ch);
        hex += piece;
    }
    EXPECT_NE(log.find(hex), std::string::npos);
}

} // namespace
