// Backup and repair of the settings directory, the loss detector, the
// last-resort restore through the YAFFS2 tool, the shell runner and the
// storage self-test: files compared byte for byte, logs line for line, tool
// calls from the stand-ins' record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mount.h>

#include <memory>
#include <string>
#include <vector>

#include "SetupStoreSupport.h"
#include "Threads.h"

using namespace setup_test;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace
{

const std::string kEtc = "/usr/local/etc/tavrune/";
const std::string kBackup = "/tmp/factory/backup/";

// Working file -> backup file, as the backup set pairs them.
struct Pair {
    const char* working;
    const char* backup;
};
const Pair kSet[] = {
    {"CadmiraSetup.dat", "CadmiraSetup.dat.bak"},  {"dtvChannelT.txt", "dtvChannelT.txt.bak"},
    {"idtvChannelT.bin", "idtvChannelT.bin.bak"},  {"dtvChannelC.txt", "dtvChannelC.txt.bak"},
    {"idtvChannelC.bin", "idtvChannelC.bin.bak"},  {"wps.conf.3", "wps.conf.3.bak"},
    {"vipTable/picMode", "picMode.bak"},           {"vipTable/colorData", "colorData.bak"},
    {"vipTable/colorFacMode", "colorFacMode.bak"}, {"vipTable/colorTemp", "colorTemp.bak"},
};

std::string Content(const std::string& name, const char* tag)
{
    return std::string(tag) + " of " + name + std::string(300, static_cast<char>(name.size()));
}

// A tmpfs of its own at a path, taken down at the end of the test.
class ScopedTmpfs
{
public:
    ScopedTmpfs(const char* path, const char* options) : m_path(path)
    {
        mkdir(path, 0777);
        m_ok = mount("tmpfs", path, "tmpfs", 0, options) == 0;
    }
    ~ScopedTmpfs()
    {
        if (m_ok)
            umount2(m_path.c_str(), MNT_DETACH);
    }
    bool Ok() const { return m_ok; }
    bool MakeReadOnly()
    {
        return mount("tmpfs", m_path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string m_path;
    bool m_ok;
};

std::vector<std::string> Entries(const char* dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

class SetupRepair : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetPlatform();
        // The device's system files, as the launcher laid them.
        int rc = system("cp -a '" VELQUIN_SOURCE_DIR "/sim/etc/.' /usr/local/etc/");
        ASSERT_EQ(0, rc);
        SetupClassBinary::m_isBackup_Etc_to_Factory = 0;
    }
};

TEST_F(SetupRepair, LossDetectorNamesTheFirstMissingFile)
{
    struct Case {
        std::vector<const char*> missing;
        int result;
        const char* log;
    };
    const Case cases[] = {
        {{}, 0, ""},
        {{"hosts"}, 1, "\033[1;31m [tvcode]2031\033[m\n"},
        {{"passwd", "magic"}, 1, "\033[1;31m [tvcode]2037\033[m\n"},
        {{"magic"}, 1, "\033[1;31m [tvcode]2043\033[m\n"},
        {{"tavrune/dmem.bin"}, 1, "\033[1;31m [tvcode]2049\033[m\n"},
        {{"group", "ld.so.conf"}, 1, "\033[1;31m [tvcode]2055\033[m\n"},
        {{"hdd.old", "profile"}, 1, "\033[1;31m [tvcode]2061\033[m\n"},
        {{"hdd.old"}, 1, "\033[1;31m [tvcode]2067\033[m\n"},
        {{"ld.so.conf"}, 1, "\033[1;31m [tvcode]2073\033[m\n"},
        {{"ld.so.conf", "tavrune/dmem.bin", "hosts"}, 1, "\033[1;31m [tvcode]2031\033[m\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        for (const char* name : c.missing)
            ASSERT_EQ(0, unlink(("/usr/local/etc/" + std::string(name)).c_str())) << name;
        testing::internal::CaptureStdout();
        int r = QM047_DataLoss_Detect();
        std::string log = testing::internal::GetCapturedStdout();
        std::string what = c.missing.empty() ? "none" : c.missing[0];
        EXPECT_EQ(c.result, r) << what;
        EXPECT_EQ(c.log, log) << what;
    }
}

TEST_F(SetupRepair, BackupCopiesTheFilesThatExist)
{
    // The backup folder is made when missing; files of the set that do not
    // exist leave no backup; an old longer backup does not keep its tail.
    ASSERT_EQ(0, system("rm -rf /tmp/factory/backup"));
    mkdir((kEtc + "vipTable").c_str(), 0777);
    WriteFile(kEtc + "CadmiraSetup.dat", UserFile(3));
    const std::vector<std::string> present = {"dtvChannelT.txt", "idtvChannelC.bin", "wps.conf.3",
                                              "vipTable/colorData", "vipTable/colorTemp"};
    for (const std::string& name : present)
        WriteFile(kEtc + name, Content(name, "working"));

    testing::internal::CaptureStdout();
    QM047_Backup_Etc_to_Factory();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ("[tvcode]Etc_to_Factory start \n[tvcode]Etc_to_Factory end \n", log);
    EXPECT_EQ(0, SetupClassBinary::m_isBackup_Etc_to_Factory);

    for (const Pair& p : kSet) {
        bool exists = false;
        std::string backup = ReadFile(kBackup + p.backup, &exists);
        bool expected = FileExists(kEtc + p.working);
        EXPECT_EQ(expected, exists) << p.backup;
        if (expected) {
            EXPECT_EQ(ReadFile(kEtc + p.working), backup) << p.backup;
        }
    }
    EXPECT_EQ(Entries("/tmp/factory/backup").size(), present.size() + 1); // no leftovers

    // A second run over longer old backups leaves exact copies.
    WriteFile(kEtc + "wps.conf.3", "short");
    QM047_Backup_Etc_to_Factory();
    EXPECT_EQ("short", ReadFile(kBackup + "wps.conf.3.bak"));
}

TEST_F(SetupRepair, BackupKeepsTheLastResortWhenTheSettingsFileIsDamaged)
{
    const std::string good = UserFile(5);
    WriteFile(kBackup + "CadmiraSetup.dat.bak", good);
    std::string damaged = UserFile(6);
    damaged[100] ^= 1;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"signature fails", damaged},
        {"short file", UserFile(6).substr(0, 20000)},
        {"empty file", ""},
        {"longer file", UserFile(6) + "x"},
    };
    for (const Case& c : cases) {
        WriteFile(kEtc + "CadmiraSetup.dat", c.bytes);
        WriteFile(kEtc + "dtvChannelT.txt", Content(c.name, "channels"));
        testing::internal::CaptureStdout();
        QM047_Backup_Etc_to_Factory();
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(good, ReadFile(kBackup + "CadmiraSetup.dat.bak")) << c.name;
        EXPECT_NE(std::string::npos,
                  log.find("[tvcode]Etc_to_Factory /usr/local/etc/tavrune/CadmiraSetup.dat fails "
                           "its signature, /tmp/factory/backup/CadmiraSetup.dat.bak kept\n"))
            << c.name;
        // The rest of the set is still backed up.
        EXPECT_EQ(Content(c.name, "channels"), ReadFile(kBackup + "dtvChannelT.txt.bak")) << c.name;
    }
}

TEST_F(SetupRepair, BackupGuardLetsOneBackupRunAtATime)
{
    WriteFile(kEtc + "dtvChannelT.txt", "channels");

    // Set by someone else: only the end line, nothing copied, flag kept.
    SetupClassBinary::m_isBackup_Etc_to_Factory = 1;
    testing::internal::CaptureStdout();
    QM047_Backup_Etc_to_Factory();
    EXPECT_EQ("[tvcode]Etc_to_Factory end \n", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(Exists("/tmp/factory/backup/dtvChannelT.txt.bak"));
    EXPECT_EQ(1, SetupClassBinary::m_isBackup_Etc_to_Factory);
    SetupClassBinary::m_isBackup_Etc_to_Factory = 0;

    // A backup held inside its first copy on another thread (the copy mutex
    // is taken here): a second one returns at once and copies nothing.
    Store store; // a store makes the copy mutex
    osal_MutexLock(&SetupClassBinary::m_isfcopy);
    pthread_t first;
    ASSERT_EQ(0, pthread_create(
                     &first, nullptr,
                     [](void*) -> void* {
                         QM047_Backup_Etc_to_Factory();
                         return nullptr;
                     },
                     nullptr));
    while (__atomic_load_n(&SetupClassBinary::m_isBackup_Etc_to_Factory, __ATOMIC_ACQUIRE) == 0)
        sched_yield();
    WriteFile(kEtc + "dtvChannelT.txt", "changed");
    QM047_Backup_Etc_to_Factory();
    EXPECT_FALSE(Exists("/tmp/factory/backup/dtvChannelT.txt.bak"));
    osal_MutexUnlock(&SetupClassBinary::m_isfcopy);
    pthread_join(first, nullptr);
    EXPECT_EQ("changed", ReadFile(kBackup + "dtvChannelT.txt.bak"));
    EXPECT_EQ(0, SetupClassBinary::m_isBackup_Etc_to_Factory);
}

TEST_F(SetupRepair, RecoveryCopiesExactlyTheMissingFiles)
{
    // Every backup exists; the working folder lacks some files. Present
    // files stay as they are, even when their backup is newer.
    for (const Pair& p : kSet)
        WriteFile(kBackup + p.backup, Content(p.working, "backup"));
    struct Case {
        const char* name;
        std::vector<std::string> present; // working files kept
        bool vipTable;                    // folder exists
        const char* log;
    };
    const Case cases[] = {
        {"all present",
         {"dtvChannelT.txt", "idtvChannelT.bin", "dtvChannelC.txt", "idtvChannelC.bin",
          "wps.conf.3", "vipTable/picMode", "vipTable/colorData", "vipTable/colorFacMode",
          "vipTable/colorTemp"},
         true,
         ""},
        {"only wps.conf.3 present",
         {"wps.conf.3"},
         true,
         "load dtvChannelT.txt\nload idtvChannelT.bin\nload dtvChannelC.txt\nload "
         "idtvChannelC.bin\nload picMode\nload colorData\nload colorFacMode\nload colorTemp\n"},
        {"no vipTable",
         {"dtvChannelT.txt", "idtvChannelT.bin", "dtvChannelC.txt", "wps.conf.3"},
         false,
         "load idtvChannelC.bin\nmkdir vipTable\nload picMode\nload colorData\nload "
         "colorFacMode\nload colorTemp\n"},
        {"some vip files",
         {"dtvChannelT.txt", "idtvChannelT.bin", "dtvChannelC.txt", "idtvChannelC.bin",
          "vipTable/colorData"},
         true,
         "load wps.conf.3\nload picMode\nload colorFacMode\nload colorTemp\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, system("rm -rf /usr/local/etc/tavrune/*"));
        if (c.vipTable)
            mkdir((kEtc + "vipTable").c_str(), 0777);
        for (const std::string& name : c.present)
            WriteFile(kEtc + name, Content(name, "working"));
        WriteFile(kEtc + "CadmiraSetup.dat", "not restored here");
        unlink((kBackup + "CadmiraSetup.dat.bak").c_str());
        WriteFile(kBackup + "CadmiraSetup.dat.bak", UserFile(1));

        testing::internal::CaptureStdout();
        QM047_Recover_Factory_to_Etc();
        EXPECT_EQ(c.log, testing::internal::GetCapturedStdout()) << c.name;
        for (const Pair& p : kSet) {
            if (std::string(p.working) == "CadmiraSetup.dat")
                continue;
            bool kept = false;
            for (const std::string& name : c.present)
                kept = kept || name == p.working;
            EXPECT_EQ(Content(p.working, kept ? "working" : "backup"), ReadFile(kEtc + p.working))
                << c.name << ": " << p.working;
        }
        EXPECT_EQ("not restored here", ReadFile(kEtc + "CadmiraSetup.dat")) << c.name;
    }
}

TEST_F(SetupRepair, RecoveryStopsWhenTheVipTableCannotBeMade)
{
    // Without the settings folder nothing can be restored: the channel files
    // are tried (and logged, with why the copy failed), the vipTable folder
    // cannot be made, and the vip files are not tried.
    ASSERT_EQ(0, system("rm -rf /usr/local/etc/tavrune"));
    WriteFile(kBackup + "dtvChannelC.txt.bak", "c");
    WriteFile(kBackup + "picMode.bak", "p");
    testing::internal::CaptureStdout();
    QM047_Recover_Factory_to_Etc();
    EXPECT_THAT(
        testing::internal::GetCapturedStdout(),
        testing::MatchesRegex("load dtvChannelC.txt\n"
                              "SetupClassBinary: /usr/local/etc/tavrune/dtvChannelC.txt not "
                              "saved: [^\n]* cannot be created \\(No such file or "
                              "directory\\)\n"
                              "mkdir vipTable\n"));
    EXPECT_FALSE(Exists("/usr/local/etc/tavrune"));
}

TEST_F(SetupRepair, InitRestoresMissingFilesUnlessStartingOnDefaults)
{
    WriteFile(kBackup + "dtvChannelT.txt.bak", "air channels");
    WriteFile(kBackup + "colorTemp.bak", "colour temperature");

    // A good settings file: the missing files come back.
    WriteFile(kFactory, FactoryFile(1));
    WriteFile(kMain, UserFile(2));
    {
        Store store;
        store.Init();
        EXPECT_FALSE(store.IsLoadFromDefault());
    }
    EXPECT_EQ("air channels", ReadFile(kEtc + "dtvChannelT.txt"));
    EXPECT_EQ("colour temperature", ReadFile(kEtc + "vipTable/colorTemp"));

    // No settings file anywhere: a first start, nothing restored.
    ResetPlatform();
    WriteFile(kBackup + "dtvChannelT.txt.bak", "air channels");
    {
        Store store;
        store.Init();
        EXPECT_TRUE(store.IsLoadFromDefault());
    }
    EXPECT_FALSE(Exists("/usr/local/etc/tavrune/dtvChannelT.txt"));
    EXPECT_FALSE(Exists("/usr/local/etc/tavrune/vipTable"));
}

TEST_F(SetupRepair, DataLossRecoveryRunsTheBackupToolOfTheBoard)
{
    // /usr/local/bin/Tavrune tells a device from a development board that
    // runs from the network share.
    const std::string nfs = "/tmp/nfs/system/project/QM047_ADTV/yaffs2_backup/";
    const std::string dev = "/usr/local/bin/yaffs2_backup/";
    struct Case {
        const char* name;
        bool device;
        bool toolInstalled;
        const char* firstCode;
    };
    const Case cases[] = {
        {"board", false, true, "2087"},
        {"device", true, true, "2092"},
        {"board without the tool", false, false, "2087"},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(0, system("rm -rf /tmp/nfs"));
        ScopedTmpfs bin("/usr/local/bin", "mode=0755");
        ASSERT_TRUE(bin.Ok());
        const std::string dir = c.device ? dev : nfs;
        if (c.device)
            WriteFile("/usr/local/bin/Tavrune", "");
        if (c.toolInstalled) {
            ASSERT_EQ(0, system(("mkdir -p " + dir +
                                 " && cp '" VELQUIN_SOURCE_DIR "/sim/tools/yaffs2_backup' " + dir)
                                    .c_str()));
        }
        WriteFile(kBackup + "idtvChannelT.bin.bak", "terrestrial");

        testing::internal::CaptureStdout();
        QM047_DataLoss_Recover();
        std::string log = testing::internal::GetCapturedStdout();
        // Whatever the tool printed (a shell's complaint when it is missing)
        // comes between the codes.
        std::string first = std::string("\033[1;31m [tvcode]") + c.firstCode + "\033[m\n";
        std::string last = "load idtvChannelT.bin\nmkdir vipTable\n\033[1;31m [tvcode]2098\033[m\n";
        EXPECT_EQ(0u, log.find(first)) << c.name << log;
        EXPECT_EQ(log.size() - last.size(), log.rfind(last)) << c.name << log;
        EXPECT_EQ("terrestrial", ReadFile(kEtc + "idtvChannelT.bin")) << c.name;

        std::string expected = c.toolInstalled
                                   ? dir + "yaffs2_backup -b " + dir + "usr.local.etc.tar.bz2 -m " +
                                         dir + "mkyaffs2image\n"
                                   : "";
        EXPECT_EQ(expected, ReadFile(kToolsLog)) << c.name;
    }
}

TEST_F(SetupRepair, ShellCommandIsTriedTenTimes)
{
    struct Case {
        const char* name;
        const char* command;
        int result;
        int tries;
        const char* failLine; // printed after each failed try
    };
    const Case cases[] = {
        {"succeeds", "echo x >> /tmp/tries", 0, 1, nullptr},
        {"always fails", "echo x >> /tmp/tries; false", -1, 10,
         "Can't exec command:echo x >> /tmp/tries; false, (line=1974) (file=SetupClassBinary) "
         "(ret=256)\r\n"},
        {"succeeds at the third try", "echo x >> /tmp/tries; [ $(wc -l < /tmp/tries) -ge 3 ]", 0, 3,
         "Can't exec command:echo x >> /tmp/tries; [ $(wc -l < /tmp/tries) -ge 3 ], (line=1974) "
         "(file=SetupClassBinary) (ret=256)\r\n"},
        {"exits with 3", "echo x >> /tmp/tries; exit 3", -1, 10,
         "Can't exec command:echo x >> /tmp/tries; exit 3, (line=1974) (file=SetupClassBinary) "
         "(ret=768)\r\n"},
    };
    for (const Case& c : cases) {
        unlink("/tmp/tries");
        testing::internal::CaptureStdout();
        int r = QM047_exe_command(c.command);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.result, r) << c.name;
        EXPECT_EQ(static_cast<size_t>(c.tries), ReadFile("/tmp/tries").size() / 2) << c.name;
        std::string expected;
        int failures = c.result == 0 ? c.tries - 1 : c.tries;
        for (int i = 0; i < failures; ++i)
            expected += c.failLine;
        EXPECT_EQ(expected, log) << c.name;
    }

    // No command: no shell, no line.
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, QM047_exe_command(nullptr));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

TEST_F(SetupRepair, ForcedTraceLines)
{
    char text[] = "0123456789abcdefghijklmnopqrstuvwxyz"; // 36 characters
    char shortText[] = "USB";
    struct Case {
        int code;
        char* text;
        const char* line;
    };
    const Case cases[] = {
        {0, shortText, "QM047_force_printf 1996 AbtractAP:xBackgroundInit start\n"},
        {1, nullptr, "QM047_force_printf 1999 AbtractAP:xBackgroundInit 03 round\n"},
        {2, shortText, "QM047_force_printf 2002 AbtractAP:xBackgroundInit end\n"},
        {12, shortText,
         "\033[1;32mSetupClassBinary QM047_force_printf 2005 __wrap_setenv (USB)\033[m\n"},
        {13, text,
         "\033[1;32mSetupClassBinary QM047_force_printf 2008 __wrap_get "
         "(0123456789abcdefghijklmnopqrstu)\033[m\n"},
        {14, nullptr,
         "\033[1;32mSetupClassBinary QM047_force_printf 2011 __wrap_unsetenv ()\033[m\n"},
        {15, shortText,
         "\033[1;32mSetupClassBinary QM047_force_printf 2014 __wrap_putenv (USB)\033[m\n"},
        {16, shortText, "\033[1;32mrs232_source_finish_detect  (USB)\033[m\n"},
        {3, shortText, ""},
        {11, shortText, ""},
        {17, shortText, ""},
        {-1, shortText, ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        QM047_force_printf(c.code, c.text);
        EXPECT_EQ(c.line, testing::internal::GetCapturedStdout()) << c.code;
    }
    EXPECT_EQ(36u, strlen(text)); // the caller's text is not touched
}

// --- storage self-test ---

std::string Pattern(size_t size)
{
    static const char p[4] = {0x55, static_cast<char>(0xAA), static_cast<char>(0xAA), 0x55};
    std::string b(size, '\0');
    for (size_t i = 0; i < size; ++i)
        b[i] = p[i % 4];
    return b;
}

TEST_F(SetupRepair, SelfTestOnATmpfsLeavesNoFile)
{
    ScopedTmpfs medium("/tmp/medium", "size=4m");
    ASSERT_TRUE(medium.Ok());
    testing::internal::CaptureStdout();
    int r = test_flow("/tmp/medium/test.bin");
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, r);
    EXPECT_EQ("create /tmp/medium/test.bin file size 0x100000 \n"
              "file path /tmp/medium/test.bin size 0x100000 \n"
              "compare file /tmp/medium/test.bin content size 0x100000 is ok! \n"
              "remove file_path /tmp/medium/test.bin successful! \n",
              log);
    EXPECT_TRUE(Entries("/tmp/medium").empty());
}

TEST_F(SetupRepair, SelfTestFileHoldsThePattern)
{
    ScopedTmpfs medium("/tmp/medium", "size=4m");
    ASSERT_TRUE(medium.Ok());
    for (unsigned size : {1u, 10u, 8192u, 8192u * 2 + 3}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(0, create_bin_file("/tmp/medium/p", size));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(Pattern(size), ReadFile("/tmp/medium/p")) << size;
        testing::internal::CaptureStdout();
        EXPECT_EQ(0, read_bin_file("/tmp/medium/p")) << size;
        testing::internal::GetCapturedStdout();
    }
    // A longer file is cut to the new size.
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, create_bin_file("/tmp/medium/p", 6));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Pattern(6), ReadFile("/tmp/medium/p"));
}

TEST_F(SetupRepair, SelfTestFailures)
{
    ScopedTmpfs medium("/tmp/medium", "size=4m");
    ASSERT_TRUE(medium.Ok());
    const std::string f = "/tmp/medium/t";
    std::string bad0 = Pattern(0x100000);
    bad0[0] = 0;
    std::string badLater = Pattern(0x100000);
    badLater[8192 + 6] = 0x12; // third byte of the second group of the second piece
    std::string badTail = Pattern(10);
    badTail[9] = 0x54;
    struct Case {
        const char* name;
        bool exists;
        std::string bytes;
        const char* log;
    };
    const Case cases[] = {
        {"bad byte at offset 0", true, bad0,
         "file path /tmp/medium/t size 0x100000 \n"
         "loop 0 value_0 0x0 ok 0x55 value_1 0xffffffaa ok 0xAA value_2 0xffffffaa ok 0xAA "
         "value_3 0x55 ok 0x55 \n"},
        {"bad byte in the second piece", true, badLater,
         "file path /tmp/medium/t size 0x100000 \n"
         "loop 4 value_0 0x55 ok 0x55 value_1 0xffffffaa ok 0xAA value_2 0x12 ok 0xAA "
         "value_3 0x55 ok 0x55 \n"},
        {"bad byte in a short tail", true, badTail,
         "file path /tmp/medium/t size 0xa \n"
         "loop 8 value_0 0x55 ok 0x55 value_1 0x54 ok 0xAA value_2 0x0 ok 0xAA "
         "value_3 0x0 ok 0x55 \n"},
        {"missing file", false, "", "Can't find file /tmp/medium/t size\r\n"},
    };
    for (const Case& c : cases) {
        unlink(f.c_str());
        if (c.exists)
            WriteFile(f, c.bytes);
        testing::internal::CaptureStdout();
        int r = read_bin_file(f.c_str());
        EXPECT_EQ(c.log, testing::internal::GetCapturedStdout()) << c.name;
        EXPECT_EQ(-1, r) << c.name;
    }

    unsigned size = 77;
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, get_size_of_file("/tmp/medium/none", &size));
    EXPECT_EQ("Can't find file /tmp/medium/none size\r\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(0u, size);

    struct Bad {
        const char* path;
        unsigned size;
        const char* log;
    };
    const Bad bad[] = {
        {nullptr, 16, "parameters are not correct! \n"},
        {"/tmp/medium/x", 0, "parameters are not correct! \n"},
        {"/tmp/medium/no/x", 16, "Cannot open file: /tmp/medium/no/x \n"},
    };
    for (const Bad& b : bad) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(-1, create_bin_file(b.path, b.size));
        EXPECT_EQ(b.log, testing::internal::GetCapturedStdout());
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, read_bin_file(nullptr));
    EXPECT_EQ("parameters are not correct \n", testing::internal::GetCapturedStdout());
}

TEST_F(SetupRepair, SelfTestOnAFullMediumFailsAndCleansUp)
{
    // The medium holds half of the test file: the write comes up short.
    ScopedTmpfs medium("/tmp/small", "size=512k");
    ASSERT_TRUE(medium.Ok());
    testing::internal::CaptureStdout();
    int r = test_flow("/tmp/small/test.bin");
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(-1, r);
    EXPECT_EQ(0u, log.find("create /tmp/small/test.bin file size 0x100000 \nwrite fd fail("))
        << log;
    EXPECT_NE(std::string::npos, log.find(") write_unit 8192\r\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("compare file")) << log;
    EXPECT_TRUE(Entries("/tmp/small").empty());
}

TEST_F(SetupRepair, CompareStopsAtTheLength)
{
    // Exactly sized heap buffers: a read past the end shows under ASan, and
    // a tail shorter than a group is still compared.
    struct Case {
        std::vector<unsigned char> bytes;
        int result;
    };
    const Case cases[] = {
        {{0x55, 0xAA, 0xAA, 0x55, 0x55, 0xAA}, 0},
        {{0x55, 0xAA, 0xAA, 0x55, 0x55, 0xAB}, -1},
        {{0x55}, 0},
        {{0x54}, -1},
        {{0x55, 0xAA, 0x00, 0x55}, -1}, // third byte 0x00: fails at offset 0
        {{0x55, 0xAA, 0xAA}, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<char[]> buf(new char[c.bytes.size()]);
        memcpy(buf.get(), c.bytes.data(), c.bytes.size());
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.result, compare_buf(buf.get(), static_cast<int>(c.bytes.size())))
            << c.bytes.size();
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.result != 0, log.rfind("loop ", 0) == 0) << log;
    }
    testing::internal::CaptureStdout();
    char third[4] = {0x55, static_cast<char>(0xAA), 0x00, 0x55};
    EXPECT_EQ(-1, compare_buf(third, 4));
    EXPECT_EQ("loop 0 value_0 0x55 ok 0x55 value_1 0xffffffaa ok 0xAA value_2 0x0 ok 0xAA "
              "value_3 0x55 ok 0x55 \n",
              testing::internal::GetCapturedStdout());
}

TEST_F(SetupRepair, RemoveTakesThePathAsItIs)
{
    ScopedTmpfs medium("/tmp/medium", "size=1m");
    ASSERT_TRUE(medium.Ok());

    // Missing: nothing to do.
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, remove_bin_file("/tmp/medium/none"));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());

    // A name a shell would split and run: only that file goes.
    const std::string odd = "/tmp/medium/a *;b";
    WriteFile(odd, "x");
    WriteFile("/tmp/medium/a", "kept");
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, remove_bin_file(odd.c_str()));
    EXPECT_EQ("remove file_path " + odd + " successful! \n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(std::vector<std::string>{"a"}, Entries("/tmp/medium"));

    // A folder goes with everything in it.
    ASSERT_EQ(0, system("mkdir -p /tmp/medium/d/e && touch /tmp/medium/d/f /tmp/medium/d/e/g"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, remove_bin_file("/tmp/medium/d"));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(Exists("/tmp/medium/d"));

    // A read-only medium: the removal fails with the command's message.
    ASSERT_TRUE(medium.MakeReadOnly());
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, remove_bin_file("/tmp/medium/a"));
    EXPECT_EQ("Can't exec command:rm -rf /tmp/medium/a\r\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ("kept", ReadFile("/tmp/medium/a"));
}

} // namespace
