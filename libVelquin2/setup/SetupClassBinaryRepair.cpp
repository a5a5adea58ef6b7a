// Backup and repair of the settings directory (/usr/local/etc/tavrune and its
// copy under /tmp/factory/backup), the loss detector, the last-resort restore
// with the platform's YAFFS2 backup tool, and the storage self-test.
#include "SetupClassBinary.h"
#include "SetupStoreIo.h"

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char kEtc[] = "/usr/local/etc/tavrune/";
const char kBackupDir[] = "/tmp/factory/backup";

struct BackedUpFile {
    const char* working; // under /usr/local/etc/tavrune
    const char* backup;  // under /tmp/factory/backup
};

// In the order the backup copies them.
const BackedUpFile kBackupSet[] = {
    {"CadmiraSetup.dat", "CadmiraSetup.dat.bak"},  {"dtvChannelT.txt", "dtvChannelT.txt.bak"},
    {"idtvChannelT.bin", "idtvChannelT.bin.bak"},  {"dtvChannelC.txt", "dtvChannelC.txt.bak"},
    {"idtvChannelC.bin", "idtvChannelC.bin.bak"},  {"wps.conf.3", "wps.conf.3.bak"},
    {"vipTable/picMode", "picMode.bak"},           {"vipTable/colorData", "colorData.bak"},
    {"vipTable/colorFacMode", "colorFacMode.bak"}, {"vipTable/colorTemp", "colorTemp.bak"},
};
const size_t kFirstChannelFile = 1; // the settings file is restored by loading
const size_t kFirstVipFile = 6;

struct LossCheck {
    const char* path;
    int code;
};
const LossCheck kLossList[] = {
    {"/usr/local/etc/hosts", 2031},   {"/usr/local/etc/passwd", 2037},
    {"/usr/local/etc/magic", 2043},   {"/usr/local/etc/tavrune/dmem.bin", 2049},
    {"/usr/local/etc/group", 2055},   {"/usr/local/etc/profile", 2061},
    {"/usr/local/etc/hdd.old", 2067}, {"/usr/local/etc/ld.so.conf", 2073},
};

const unsigned char kPattern[4] = {0x55, 0xAA, 0xAA, 0x55};
const unsigned kPiece = 8192;

bool Exists(const char* path)
{
    return access(path, F_OK) == 0;
}

void Paths(const BackedUpFile& f, char* working, char* backup, size_t size)
{
    snprintf(working, size, "%s%s", kEtc, f.working);
    snprintf(backup, size, "%s/%s", kBackupDir, f.backup);
}

void PrintCode(int code)
{
    printf("\033[1;31m [tvcode]%d\033[m\n", code);
}

// A platform tool whose output goes to the same log: keep the order.
int RunTool(const char* command)
{
    fflush(stdout);
    fflush(stderr);
    int r = system(command);
    fflush(stdout);
    fflush(stderr);
    return r;
}

// Restores one file of the set when it is missing and its backup exists.
void RecoverOne(const BackedUpFile& f, const StoreDeadline& deadline)
{
    char working[128], backup[128];
    Paths(f, working, backup, sizeof working);
    if (Exists(working) || !Exists(backup))
        return;
    const char* slash = strrchr(f.working, '/');
    printf("load %s\n", slash != nullptr ? slash + 1 : f.working);
    CopyFile(working, backup, deadline);
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}
} // namespace

int QM047_exe_command(const char* command)
{
    if (command == nullptr)
        return -1;
    for (int attempt = 0; attempt < 10; ++attempt) {
        int ret = RunTool(command);
        if (ret == 0)
            return 0;
        printf("Can't exec command:%s, (line=%d) (file=%s) (ret=%d)\r\n", command, 1974,
               "SetupClassBinary", ret);
        fflush(stdout);
        fflush(stderr);
    }
    return -1;
}

void QM047_force_printf(int code, char* text)
{
    char copy[32] = "";
    if (text != nullptr) {
        strncpy(copy, text, sizeof copy - 1);
        copy[sizeof copy - 1] = 0;
    }
    const char* function = "QM047_force_printf";
    switch (code) {
    case 0:
        printf("%s %d AbtractAP:xBackgroundInit start\n", function, 1996);
        break;
    case 1:
        printf("%s %d AbtractAP:xBackgroundInit 03 round\n", function, 1999);
        break;
    case 2:
        printf("%s %d AbtractAP:xBackgroundInit end\n", function, 2002);
        break;
    case 12:
        printf("\033[1;32m%s %s %d __wrap_setenv (%s)\033[m\n", "SetupClassBinary", function, 2005,
               copy);
        break;
    case 13:
        printf("\033[1;32m%s %s %d __wrap_get (%s)\033[m\n", "SetupClassBinary", function, 2008,
               copy);
        break;
    case 14:
        printf("\033[1;32m%s %s %d __wrap_unsetenv (%s)\033[m\n", "SetupClassBinary", function,
               2011, copy);
        break;
    case 15:
        printf("\033[1;32m%s %s %d __wrap_putenv (%s)\033[m\n", "SetupClassBinary", function, 2014,
               copy);
        break;
    case 16:
        printf("\033[1;32mrs232_source_finish_detect  (%s)\033[m\n", copy);
        break;
    default:
        break;
    }
}

int QM047_DataLoss_Detect()
{
    for (const LossCheck& c : kLossList) {
        if (!Exists(c.path)) {
            PrintCode(c.code);
            return 1;
        }
    }
    return 0;
}

void QM047_Backup_Etc_to_Factory()
{
    // Its guard, lock and copies are let go by owners: a cancel acts only at
    // the backup's waits.
    const StoreCancels cancels;
    // Test-and-set: of two threads arriving together only one backs up.
    if (__sync_lock_test_and_set(&SetupClassBinary::m_isBackup_Etc_to_Factory, 1) == 0) {
        // Lowered however the backup ends, also when its thread is
        // cancelled: else every later backup would be skipped.
        struct Running {
            ~Running() { __sync_lock_release(&SetupClassBinary::m_isBackup_Etc_to_Factory); }
        } running;
        puts("[tvcode]Etc_to_Factory start ");
        if (!Exists(kBackupDir))
            RunTool("mkdir -p /tmp/factory/backup");
        // One call: the copies' waits for another process's save share one
        // bound, and the files it could not wait for stay for the next backup.
        const StoreDeadline deadline;
        StoreIoLock io(deadline, nullptr);
        for (size_t i = 0; i < sizeof kBackupSet / sizeof kBackupSet[0]; ++i) {
            char working[128], backup[128];
            Paths(kBackupSet[i], working, backup, sizeof working);
            if (!Exists(working))
                continue;
            if (i != 0) {
                CopyFile(backup, working, deadline);
                continue;
            }
            // The backup of the settings file is the loader's last resort:
            // never put a damaged file there.
            if (CopySignedUserFile(backup, working, deadline) == -2)
                printf("[tvcode]Etc_to_Factory %s fails its signature, %s kept\n", working, backup);
        }
    }
    puts("[tvcode]Etc_to_Factory end ");
}

void QM047_Recover_Factory_to_Etc()
{
    RecoverFactoryToEtc(StoreDeadline());
}

void RecoverFactoryToEtc(const StoreDeadline& deadline)
{
    StoreIoLock io(deadline, nullptr); // one call: one bound for the waits of all its copies
    for (size_t i = kFirstChannelFile; i < kFirstVipFile; ++i)
        RecoverOne(kBackupSet[i], deadline);
    const char vipTable[] = "/usr/local/etc/tavrune/vipTable";
    if (!Exists(vipTable)) {
        puts("mkdir vipTable");
        mkdir(vipTable, 0777);
        if (!Exists(vipTable))
            return;
    }
    for (size_t i = kFirstVipFile; i < sizeof kBackupSet / sizeof kBackupSet[0]; ++i)
        RecoverOne(kBackupSet[i], deadline);
}

void QM047_DataLoss_Recover()
{
    if (!Exists("/usr/local/bin/Tavrune")) {
        // A development board running from the network share.
        PrintCode(2087);
        RunTool("/tmp/nfs/system/project/QM047_ADTV/yaffs2_backup/yaffs2_backup -b "
                "/tmp/nfs/system/project/QM047_ADTV/yaffs2_backup/usr.local.etc.tar.bz2  -m "
                "/tmp/nfs/system/project/QM047_ADTV/yaffs2_backup/mkyaffs2image");
    } else {
        PrintCode(2092);
        RunTool("/usr/local/bin/yaffs2_backup/yaffs2_backup -b "
                "/usr/local/bin/yaffs2_backup/usr.local.etc.tar.bz2  -m "
                "/usr/local/bin/yaffs2_backup/mkyaffs2image");
    }
    QM047_Recover_Factory_to_Etc();
    PrintCode(2098);
}

int create_bin_file(const char* path, unsigned int size)
{
    if (path == nullptr || size == 0) {
        puts("parameters are not correct! ");
        return -1;
    }
    // A FIFO or a device in the test file's place is never waited on.
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        printf("Cannot open file: %s \n", path);
        return -1;
    }
    printf("create %s file size 0x%x \n", path, size);
    unsigned char buf[kPiece];
    for (unsigned i = 0; i < kPiece; ++i)
        buf[i] = kPattern[i % 4];
    unsigned remaining = size;
    while (remaining > 0) {
        unsigned unit = remaining < kPiece ? remaining : kPiece;
        ssize_t n;
        do
            n = write(fd, buf, unit);
        while (n < 0 && errno == EINTR);
        fflush(stdout);
        if (n != static_cast<ssize_t>(unit)) {
            printf("write fd fail(%d) write_unit %d\r\n", static_cast<int>(n),
                   static_cast<int>(unit));
            close(fd);
            return -1;
        }
        remaining -= unit;
    }
    if (close(fd) != 0) {
        printf("write fd fail(%d) write_unit %d\r\n", -1, 0);
        return -1;
    }
    return 0;
}

int get_size_of_file(const char* path, unsigned int* size)
{
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) {
        printf("Can't find file %s size\r\n", path != nullptr ? path : "");
        if (size != nullptr)
            *size = 0;
        return -1;
    }
    if (size != nullptr)
        *size = static_cast<unsigned int>(st.st_size);
    return 0;
}

int compare_buf(char* buf, int length)
{
    if (length <= 0)
        return 0;
    if (buf == nullptr)
        return -1;
    for (int offset = 0; offset < length; offset += 4) {
        // A tail shorter than a group is compared as far as it goes.
        int have = length - offset < 4 ? length - offset : 4;
        signed char value[4] = {0, 0, 0, 0};
        bool same = true;
        for (int k = 0; k < have; ++k) {
            value[k] = static_cast<signed char>(buf[offset + k]);
            same = same && static_cast<unsigned char>(buf[offset + k]) == kPattern[k];
        }
        if (!same) {
            printf("loop %d value_0 0x%x ok 0x55 value_1 0x%x ok 0xAA value_2 0x%x ok 0xAA "
                   "value_3 0x%x ok 0x55 \n",
                   offset, value[0], value[1], value[2], value[3]);
            return -1;
        }
    }
    return 0;
}

int read_bin_file(const char* path)
{
    if (path == nullptr) {
        puts("parameters are not correct ");
        return -1;
    }
    unsigned int size = 0;
    if (get_size_of_file(path, &size) != 0)
        return -1;
    printf("file path %s size 0x%x \n", path, size);
    int fd = OpenForReading(path);
    if (fd < 0) {
        printf("Cannot open file: %s \n", path);
        return -1;
    }
    char buf[kPiece];
    int result = 0;
    unsigned remaining = size;
    while (remaining > 0) {
        unsigned unit = remaining < kPiece ? remaining : kPiece;
        ssize_t n;
        do
            n = read(fd, buf, unit);
        while (n < 0 && errno == EINTR);
        if (n != static_cast<ssize_t>(unit)) {
            printf("read fd fail(%d) read_len %d\r\n", static_cast<int>(n), static_cast<int>(unit));
            result = -1;
            break;
        }
        if (compare_buf(buf, static_cast<int>(unit)) != 0) {
            result = -1;
            break;
        }
        remaining -= unit;
    }
    if (result == 0)
        printf("compare file %s content size 0x%x is ok! \n", path, size);
    close(fd);
    return result;
}

int remove_bin_file(const char* path)
{
    struct stat st;
    if (path == nullptr || lstat(path, &st) != 0)
        return 0;
    char command[512];
    snprintf(command, sizeof command, "rm -rf %s", path);
    // Removed directly: the path never reaches a shell.
    int r = S_ISDIR(st.st_mode) ? nftw(path, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) : unlink(path);
    fflush(stdout);
    fflush(stderr);
    if (r != 0) {
        printf("Can't exec command:%s\r\n", command);
        return -1;
    }
    printf("remove file_path %s successful! \n", path);
    return 0;
}

int test_flow(const char* path)
{
    int result = create_bin_file(path, 0x100000);
    if (path == nullptr)
        return result;
    if (result == 0)
        result = read_bin_file(path);
    // The test file goes whatever happened: a failed test leaves no
    // megabyte behind on the medium.
    int removed = remove_bin_file(path);
    return result < 0 ? result : removed;
}
