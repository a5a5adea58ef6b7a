// The store's files when something else stands in their place: a FIFO, a
// directory or a device is a damaged copy, never a wait, and the next copy
// is taken; and saves whose files cannot be put in place say why, once for
// each save that stays pending.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FileFaults.h"
#include "SetupDefaultImages.h"
#include "SetupStoreSupport.h"

using namespace setup_test;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace
{

const std::string kEtc = "/usr/local/etc/tavrune/";
const std::string kBackup = "/tmp/factory/backup/";
// A call still running after this long is taken as waiting on a FIFO: far
// from the work of any call here (tens of milliseconds on a quiet machine,
// a second or two under emulation beside other work), so that only a wait
// that no writer ends reaches it, however busy the machine is.
const auto kWaitBound = std::chrono::seconds(30);

bool IsFifo(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool IsRegular(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Runs call on a thread. One that is still running after the bound waits on
// one of the FIFOs: it is let go (each FIFO opened at both ends and closed
// again, so a blocked open returns and its read ends) until it returns, so
// a regression fails here instead of hanging the suite. Returns whether the
// call returned within the bound; log is what it printed.
bool ReturnsWithinBound(const std::function<void()>& call, const std::vector<std::string>& fifos,
                        std::string* log)
{
    signal(SIGPIPE, SIG_IGN); // a writer let go writes into a FIFO nobody reads
    std::atomic<bool> done{false};
    fflush(stdout);
    testing::internal::CaptureStdout();
    std::thread worker([&] {
        call();
        done = true;
    });
    const auto start = std::chrono::steady_clock::now();
    bool waited = false;
    while (!done) {
        if (std::chrono::steady_clock::now() - start > kWaitBound) {
            waited = true;
            for (const std::string& f : fifos) {
                int r = open(f.c_str(), O_RDONLY | O_NONBLOCK);
                int w = open(f.c_str(), O_WRONLY | O_NONBLOCK);
                if (w >= 0)
                    close(w);
                if (r >= 0)
                    close(r);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    fflush(stdout);
    *log = testing::internal::GetCapturedStdout();
    return !waited;
}

std::string DefaultHotel()
{
    return std::string(reinterpret_cast<const char*>(g_SetupDefaultHotelImage), 60);
}

// Each file the store reads, a FIFO in its place: Init, the repair and the
// backup go on at once with a message naming it, take the next copy, and
// repair it as they repair a copy whose signature fails.
TEST(SetupOddFiles, AFifoInPlaceOfAStoreFileIsADamagedCopy)
{
    const std::string good = UserFile(3), older = UserFile(4), bad = UserFile(5).substr(0, 20291);
    struct Case {
        const char* name;
        std::string fifo;
        std::function<void()> prepare; // the other files
        std::function<void(Store&)> call;
        std::function<void(Store&)> check;
        std::string said = ""; // the message, when not the FIFO's own
    };
    const std::function<void(Store&)> init = [](Store& s) { s.Init(); };
    const Case cases[] = {
        {"the settings file", kMain,
         [&] {
             WriteFile(kFactory, FactoryFile(1));
             WriteFile(kBak, good);
         },
         init,
         [&](Store& s) {
             EXPECT_TRUE(s.User() == good) << "not the backup's settings";
             EXPECT_FALSE(s.IsLoadFromDefault());
             EXPECT_TRUE(ReadFile(kMain) == good) << "the settings file not rebuilt";
             EXPECT_TRUE(IsFifo(std::string(kMain) + ".tmp")) << "not moved aside";
         }},
        {"its first backup", kBak,
         [&] {
             WriteFile(kFactory, FactoryFile(1));
             WriteFile(kMain, bad);
             WriteFile(kBak2, older);
         },
         init,
         [&](Store& s) {
             EXPECT_TRUE(s.User() == older) << "not the second backup's settings";
             EXPECT_TRUE(ReadFile(kMain) == older) << "the settings file not rebuilt";
         }},
        {"its second backup", kBak2,
         [&] {
             WriteFile(kFactory, FactoryFile(1));
             WriteFile(kMain, bad);
             WriteFile(kBak, bad);
         },
         init,
         [&](Store& s) {
             EXPECT_TRUE(s.IsLoadFromDefault());
             EXPECT_TRUE(Signed(s.User(), 20276));
             EXPECT_TRUE(ReadFile(kMain) == s.User()) << "the defaults not saved";
             EXPECT_TRUE(ReadFile(kBak) == s.User()) << "the defaults not saved";
         }},
        {"the factory file", kFactory, [&] { WriteFile(kMain, good); }, init,
         [&](Store& s) {
             EXPECT_EQ(s.Factory()[234], '0');
             EXPECT_EQ(s.Factory()[235], '2');
             EXPECT_TRUE(ReadFile(kFactory) == s.Factory()) << "the factory defaults not saved";
             EXPECT_TRUE(Signed(ReadFile(kFactory), 368));
             EXPECT_TRUE(IsFifo(std::string(kFactory) + ".bad")) << "not kept aside";
             EXPECT_TRUE(s.User() == good);
         }},
        {"the hotel file", kHotel,
         [&] {
             WriteFile(kFactory, FactoryFile(1));
             WriteFile(kMain, good);
         },
         init,
         [&](Store& s) {
             EXPECT_EQ(s.Hotel(), DefaultHotel());
             EXPECT_EQ(ReadFile(kHotel), DefaultHotel()) << "the hotel defaults not saved";
         }},
        {"the settings file, backed up", kMain,
         [&] {
             WriteFile(kBak2, older);
             WriteFile(kEtc + "dtvChannelT.txt", "air channels");
         },
         [](Store&) { QM047_Backup_Etc_to_Factory(); },
         [&](Store&) {
             EXPECT_TRUE(ReadFile(kBak2) == older) << "the last resort changed";
             EXPECT_EQ(ReadFile(kBackup + "dtvChannelT.txt.bak"), "air channels");
         }},
        {"a channel file, backed up", kEtc + "dtvChannelT.txt",
         [&] { WriteFile(kEtc + "dtvChannelC.txt", "cable channels"); },
         [](Store&) { QM047_Backup_Etc_to_Factory(); },
         [&](Store&) {
             EXPECT_FALSE(Exists((kBackup + "dtvChannelT.txt.bak").c_str()));
             EXPECT_EQ(ReadFile(kBackup + "dtvChannelC.txt.bak"), "cable channels");
         }},
        {"a channel file's backup, recovered", kBackup + "dtvChannelT.txt.bak",
         [&] { WriteFile(kBackup + "dtvChannelC.txt.bak", "cable channels"); },
         [](Store&) { QM047_Recover_Factory_to_Etc(); },
         [&](Store&) {
             EXPECT_FALSE(Exists((kEtc + "dtvChannelT.txt").c_str()));
             EXPECT_EQ(ReadFile(kEtc + "dtvChannelC.txt"), "cable channels");
         }},
        {"a file copied", "/tmp/factory/source", [&] { WriteFile("/tmp/factory/copy", "kept"); },
         [](Store& s) {
             EXPECT_EQ(s.file_fcopy(const_cast<char*>("/tmp/factory/copy"),
                                    const_cast<char*>("/tmp/factory/source")),
                       -1);
         },
         [&](Store&) { EXPECT_EQ(ReadFile("/tmp/factory/copy"), "kept"); }},
        {"the settings file, printed", kMain, [] {},
         [](Store& s) { s.QM047_md5(nullptr, const_cast<char*>(kMain)); }, [](Store&) {}},
        {"a channel file, printed", kEtc + "idtvChannelT.bin", [] {},
         [&](Store& s) {
             s.QM047_md5_channel(nullptr, const_cast<char*>((kEtc + "idtvChannelT.bin").c_str()));
         },
         [](Store&) {}},
        {"the self-test's file", "/tmp/factory/medium", [] {},
         [](Store&) { EXPECT_EQ(test_flow("/tmp/factory/medium"), -1); }, [](Store&) {},
         "Cannot open file: /tmp/factory/medium"},
        {"the self-test's file, read", "/tmp/factory/medium", [] {},
         [](Store&) { EXPECT_EQ(read_bin_file("/tmp/factory/medium"), -1); }, [](Store&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatform();
        SetupClassBinary::m_isBackup_Etc_to_Factory = 0;
        c.prepare();
        ASSERT_EQ(mkfifo(c.fifo.c_str(), 0666), 0) << strerror(errno);
        Store store;
        std::string log;
        EXPECT_TRUE(ReturnsWithinBound([&] { c.call(store); }, {c.fifo, c.fifo + ".tmp"}, &log))
            << "it waited on the FIFO";
        const std::string said = c.said.empty() ? c.fifo + " is a FIFO, not read" : c.said;
        EXPECT_NE(log.find(said), std::string::npos) << log;
        c.check(store);
    }
}

// A directory or a device where the settings file should be: the same.
TEST(SetupOddFiles, ADirectoryOrADeviceInPlaceOfTheSettingsFileIsADamagedCopy)
{
    const std::string good = UserFile(8);
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* said;
        std::string aside; // where the loader moved it
    };
    const Case cases[] = {
        {"a directory", [] { ASSERT_EQ(mkdir(kMain, 0777), 0); }, " is a directory, not read",
         std::string(kMain) + ".tmp"},
        // A device bound over the file: it cannot be moved aside, but it is
        // never read and the backup's settings are loaded.
        {"a device",
         [] {
             WriteFile(kMain, "");
             ASSERT_EQ(mount("/dev/null", kMain, nullptr, MS_BIND, nullptr), 0) << strerror(errno);
         },
         " is a character device, not read", ""},
        {"a socket",
         [] {
             sockaddr_un address = {};
             address.sun_family = AF_UNIX;
             strncpy(address.sun_path, kMain, sizeof address.sun_path - 1);
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
                 << strerror(errno);
             close(fd);
         },
         " is a socket, not read", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatform();
        WriteFile(kFactory, FactoryFile(1));
        WriteFile(kBak, good);
        c.make();
        Store store;
        testing::internal::CaptureStdout();
        store.Init();
        fflush(stdout);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(std::string(kMain) + c.said), std::string::npos) << log;
        EXPECT_EQ(log.find("fopen error"), std::string::npos) << log;
        EXPECT_TRUE(store.User() == good);
        if (!c.aside.empty()) {
            struct stat st;
            EXPECT_TRUE(stat(c.aside.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
            EXPECT_TRUE(ReadFile(kMain) == good);
        } else {
            umount2(kMain, MNT_DETACH);
        }
    }
}

size_t Count(const std::string& log, const std::string& what)
{
    size_t n = 0;
    for (size_t p = 0; (p = log.find(what, p)) != std::string::npos; p += what.size())
        ++n;
    return n;
}

// A save that fails says so in one line naming its file and why, once for
// as long as the save stays pending (the retries of every tick say nothing
// more); once saved, the next failing save says so again.
TEST(SetupOddFiles, AFailedSaveSaysWhyOncePerPendingSave)
{
    struct Case {
        const char* name;
        std::function<void()> damage, mend;
        std::function<void(Store&)> change; // makes a save pending
        std::string file;                   // named in the line
        std::string why;
    };
    const auto nonEmptyDirectory = [](const char* path) {
        return [path] {
            unlink(path);
            ASSERT_EQ(mkdir(path, 0777), 0);
            WriteFile(std::string(path) + "/inside", "x");
        };
    };
    // A small medium of its own over the folder, filled up: the temporary
    // file is made, its write fails.
    const auto fullMedium = [](const char* folder) {
        return [folder] {
            ASSERT_EQ(mount("tmpfs", folder, "tmpfs", 0, "size=64k"), 0) << strerror(errno);
            const std::string fill = std::string(folder) + "/fill";
            int fd = open(fill.c_str(), O_WRONLY | O_CREAT, 0666);
            ASSERT_GE(fd, 0);
            const std::string piece(4096, 'f');
            while (write(fd, piece.data(), piece.size()) > 0) {
            }
            close(fd);
        };
    };
    const auto unmount = [](const char* folder) {
        return [folder] { ASSERT_EQ(umount2(folder, MNT_DETACH), 0); };
    };
    const auto removeDirectory = [](const char* path) {
        return [path] { ASSERT_EQ(system(("rm -rf " + std::string(path)).c_str()), 0); };
    };
    int volume = 10, vcom = 1;
    unsigned char hotelByte = 1;
    const std::function<void(Store&)> changeUser = [&](Store& s) { s.SetVolume(++volume); };
    const std::function<void(Store&)> changeFactory = [&](Store& s) {
        s.SetFactory_VcomAdj(++vcom);
    };
    const std::function<void(Store&)> changeHotel = [&](Store& s) {
        s.HotelRaw()[5] = ++hotelByte;
        s.SyncHotel();
    };
    const Case cases[] = {
        {"the settings file a directory", nonEmptyDirectory(kMain), removeDirectory(kMain),
         changeUser, kMain, "cannot be renamed onto it (Is a directory)"},
        {"the factory file a directory", nonEmptyDirectory(kFactory), removeDirectory(kFactory),
         changeFactory, kFactory, "cannot be renamed onto it (Is a directory)"},
        {"the hotel file a directory", nonEmptyDirectory(kHotel), removeDirectory(kHotel),
         changeHotel, kHotel, "cannot be renamed onto it (Is a directory)"},
        {"the settings folder missing", removeDirectory("/usr/local/etc/tavrune"),
         [] { ASSERT_EQ(mkdir("/usr/local/etc/tavrune", 0777), 0); }, changeUser, kBak,
         "cannot be created (No such file or directory)"},
        {"the factory folder missing", removeDirectory("/tmp/factory"),
         [] { ASSERT_EQ(mkdir("/tmp/factory", 0777), 0); }, changeFactory, kFactory,
         "cannot be created (No such file or directory)"},
        {"the settings folder full", fullMedium("/usr/local/etc/tavrune"),
         unmount("/usr/local/etc/tavrune"), changeUser, kBak,
         "cannot be written (No space left on device)"},
        {"the factory folder full", fullMedium("/tmp/factory"), unmount("/tmp/factory"),
         changeFactory, kFactory, "cannot be written (No space left on device)"},
        {"the hotel folder full", fullMedium("/tmp/factory"), unmount("/tmp/factory"), changeHotel,
         kHotel, "cannot be written (No space left on device)"},
        // Its write is the first file call of the save, its sync the second;
        // the retries fail at their writes. (What is printed meanwhile stays
        // in the buffer of stdout, whose writes would fail too.)
        {"the factory file's sync failing", [] { sim::FailFileOpsFrom(2); }, [] {}, changeFactory,
         kFactory, "cannot be synced (Input/output error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatform();
        WriteFile(kFactory, FactoryFile(1));
        WriteFile(kMain, UserFile(2));
        WriteFile(kHotel, std::string(60, '\x11'));
        Store store(9u);
        store.Init();
        SetupClass::m_ptr = &store;
        const std::string line = "SetupClassBinary: " + c.file + " not saved: ";
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "first failing save" : "a failing save after a success");
            c.damage();
            testing::internal::CaptureStdout();
            c.change(store);
            for (int tick = 0; tick < 4; ++tick) {
                store.AutoSync(); // the host's timer
                store.Sync();     // and the host's own saves
            }
            sim::StopFailingFileOps();
            fflush(stdout);
            const std::string log = testing::internal::GetCapturedStdout();
            EXPECT_EQ(Count(log, line), 1u) << log;
            EXPECT_THAT(log, testing::HasSubstr(c.why));
            EXPECT_EQ(Count(log, " not saved: "), 1u) << log;
            c.mend();
            testing::internal::CaptureStdout();
            store.AutoSync();
            store.Sync();
            fflush(stdout);
            EXPECT_EQ(Count(testing::internal::GetCapturedStdout(), " not saved: "), 0u);
            EXPECT_TRUE(IsRegular(c.file)) << "not saved once mended";
        }
        SetupClass::m_ptr = nullptr;
    }
}

} // namespace
