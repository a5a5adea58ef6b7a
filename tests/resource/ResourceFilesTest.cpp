// String tables as a host, an update or a neighbour may leave them, seen
// through the device wrappers' open and read hooks: a table that fails to
// load is read once while it stays as it is, and again once it changes; one
// larger than the limit is refused unread. And the file opener's own checks
// when something else takes the path's place at the open itself.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "FileClock.h"
#include "FileFaults.h"
#include "NotAFile.h"
#include "RegularFile.h"
#include "ResourceFixture.h"
#include "TestFiles.h"

namespace
{

using resource_test::Lines;

// Opens and bytes read of one path, as the wrappers see them.
std::mutex g_watchLock;
std::string g_watched;
int g_watchedFd = -1;
int g_opens = 0;
long long g_bytesRead = 0;

void CountOpen(const char* path, int fd)
{
    std::lock_guard<std::mutex> hold(g_watchLock);
    if (fd >= 0 && g_watched == path) {
        ++g_opens;
        g_watchedFd = fd;
    } else if (fd == g_watchedFd) {
        g_watchedFd = -1; // the number now names another file
    }
}

void CountRead(int fd, ssize_t got)
{
    std::lock_guard<std::mutex> hold(g_watchLock);
    if (fd == g_watchedFd && got > 0)
        g_bytesRead += got;
}

class ResourceFiles : public resource_test::ResourceTest
{
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        table_ = dir_ + "/ENGLISH.str";
        sim::SetOpenHook(CountOpen);
        sim::SetReadHook(CountRead);
    }
    void TearDown() override
    {
        sim::SetOpenHook(nullptr);
        sim::SetReadHook(nullptr);
        dfbtest::ResetClock();
        dfbtest::WholeSecondFileTimes(false);
        ResourceTest::TearDown();
    }
    // Counts from now on the opens and reads of path.
    static void Watch(const std::string& path)
    {
        std::lock_guard<std::mutex> hold(g_watchLock);
        g_watched = path;
        g_watchedFd = -1;
        g_opens = 0;
        g_bytesRead = 0;
    }
    static int Opens()
    {
        std::lock_guard<std::mutex> hold(g_watchLock);
        return g_opens;
    }
    static long long BytesRead()
    {
        std::lock_guard<std::mutex> hold(g_watchLock);
        return g_bytesRead;
    }
    // The line of a later attempt on a table that failed as it stands.
    std::string NotReadAgain() const
    {
        return "ResourceMgr: " + table_ + " failed to load and has not changed since: not read\n";
    }

    std::string table_;
};

// A failing table of each kind, its times clearly past: of 50 managers asked
// for, the first reads it once, whole; the others do not open it and say so.
TEST_F(ResourceFiles, AFailedTableIsReadOnceWhileItStaysAsItIs)
{
    Configure(3);
    const struct {
        const char* name;
        std::string bytes;
    } failing[] = {
        {"short of lines", "s0\ns1\n"},
        {"without a line feed", std::string(100000, 'x')},
        {"empty", ""},
    };
    for (const auto& c : failing) {
        SCOPED_TRACE(c.name);
        Write("ENGLISH.str", c.bytes);
        dfbtest::LetFileTimesSettle();
        Watch(table_);
        for (int i = 0; i < 50; ++i) {
            std::string said;
            EXPECT_EQ(nullptr, Create(&said));
            if (i > 0) {
                EXPECT_NE(said.find(NotReadAgain()), std::string::npos) << said;
            }
        }
        EXPECT_EQ(1, Opens());
        EXPECT_EQ(static_cast<long long>(c.bytes.size()), BytesRead());
    }
    // A table that loads is loaded at once, and loaded again after a change.
    Write("ENGLISH.str", Lines(3));
    ASSERT_NE(nullptr, Create());
    char* s = nullptr;
    EXPECT_EQ(1, ResourceMgr::p.m_p->GetString(2, &s));
    EXPECT_STREQ("s2", s);
}

// The failed table changed in each way a file changes: tried again at the
// next request (still failing, then loading once mended).
TEST_F(ResourceFiles, AFailedTableIsTriedAgainOnceItChanges)
{
    Configure(3);
    const std::string other = dir_ + "/other.str";
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"rewritten with its size", [&] { Write("ENGLISH.str", "s0\ns9\n"); }},
        {"grown", [&] { Write("ENGLISH.str", "s0\ns1\ns2"); }},
        {"another file renamed over it",
         [&] {
             testing_support::WriteFile(other, "s0\ns1\n");
             ASSERT_EQ(0, rename(other.c_str(), table_.c_str()));
         }},
        {"its times set",
         [&] {
             const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
             ASSERT_EQ(0, utimensat(AT_FDCWD, table_.c_str(), times, 0));
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        Write("ENGLISH.str", "s0\ns1\n");
        dfbtest::LetFileTimesSettle();
        Watch(table_);
        EXPECT_EQ(nullptr, Create());
        EXPECT_EQ(nullptr, Create());
        EXPECT_EQ(1, Opens());
        c.change();
        dfbtest::LetFileTimesSettle();
        std::string said;
        EXPECT_EQ(nullptr, Create(&said));
        EXPECT_EQ(said.find(NotReadAgain()), std::string::npos) << said;
        EXPECT_EQ(2, Opens());
        EXPECT_EQ(nullptr, Create());
        EXPECT_EQ(2, Opens());
    }
    Write("ENGLISH.str", Lines(3));
    EXPECT_NE(nullptr, Create());
}

// A manager asked for a language whose table fails (short, or too large:
// 3 GiB is more than a 32-bit process can even take the size of): it loads
// nothing, as a failed load leaves it, and keeps no strings of the language
// before, also when the failure is remembered.
TEST_F(ResourceFiles, ALanguageWhoseTableFailedLeavesNoStrings)
{
    Configure(3);
    Write("ENGLISH.str", Lines(3));
    Write("SPANISH.str", "s0\n");
    Write("FRENCH.str", Lines(3));
    ASSERT_EQ(0, truncate64((dir_ + "/FRENCH.str").c_str(), 3ll << 30)) << strerror(errno);
    dfbtest::LetFileTimesSettle();
    ResourceMgr* manager = Create();
    ASSERT_NE(nullptr, manager);
    char* s = nullptr;
    for (const int language : {1, 2}) {
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(testing::Message() << "language " << language << ", time " << i + 1);
            testing::internal::CaptureStdout();
            EXPECT_FALSE(manager->SetLanguage(language));
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(0, manager->GetString(0, &s));
            EXPECT_TRUE(manager->SetLanguage(0));
            EXPECT_EQ(1, manager->GetString(0, &s));
        }
    }
}

// Two writes of one size within one second on a file system keeping whole
// seconds leave the file's stamp as it was: a table that failed is tried
// again while its times are within the file system's granule of the clock,
// so the mended one loads.
TEST_F(ResourceFiles, ATableMendedWithinItsSecondLoads)
{
    Configure(3);
    dfbtest::WholeSecondFileTimes(true);
    bool sameSecond = false;
    for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
        delete ResourceMgr::p.m_p;
        ResourceMgr::p.m_p = nullptr;
        Write("ENGLISH.str", "ab\ncd\nef");
        struct stat before;
        ASSERT_EQ(0, stat(table_.c_str(), &before));
        Watch(table_);
        EXPECT_EQ(nullptr, Create());
        Write("ENGLISH.str", "ab\ncd\ne\n");
        struct stat after;
        ASSERT_EQ(0, stat(table_.c_str(), &after));
        sameSecond = before.st_ctim.tv_sec == after.st_ctim.tv_sec &&
                     before.st_mtim.tv_sec == after.st_mtim.tv_sec;
        if (!sameSecond)
            continue; // the writes straddled a second: once more
        ASSERT_EQ(before.st_ino, after.st_ino);
        ASSERT_EQ(before.st_size, after.st_size);
        ResourceMgr* manager = Create();
        ASSERT_NE(nullptr, manager);
        EXPECT_EQ(2, Opens());
        char* s = nullptr;
        EXPECT_EQ(1, manager->GetString(2, &s));
        EXPECT_STREQ("e", s);
    }
    EXPECT_TRUE(sameSecond);
}

// A table larger than 8 MiB (sparse: no time spent writing it) is refused
// with one line and not read, nor opened again while it stays as it is; one
// of 8 MiB is read and loads.
TEST_F(ResourceFiles, ATableOverTheLimitIsRefusedUnread)
{
    Configure(3);
    const long long limit = 8ll << 20;
    const struct {
        long long size;
        bool loads;
    } sizes[] = {{limit, true}, {limit + 1, false}, {3ll << 30, false}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.size);
        delete ResourceMgr::p.m_p;
        ResourceMgr::p.m_p = nullptr;
        Write("ENGLISH.str", Lines(3));
        ASSERT_EQ(0, truncate64(table_.c_str(), c.size)) << strerror(errno);
        dfbtest::LetFileTimesSettle();
        Watch(table_);
        std::string said;
        ResourceMgr* manager = Create(&said);
        EXPECT_EQ(c.loads, manager != nullptr);
        if (c.loads) {
            EXPECT_EQ(c.size, BytesRead());
            continue;
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(nullptr, Create());
        EXPECT_EQ(0, BytesRead());
        EXPECT_LE(Opens(), 1) << "refused once, then remembered";
        // (A 32-bit process cannot tell a size of 2 GiB or more, nor open
        // such a file.)
        const std::string size = sizeof(off_t) == 8 || c.size < (1ll << 31)
                                     ? std::to_string(c.size)
                                     : std::string("2147483648 or more");
        EXPECT_NE(said.find("ResourceMgr: " + table_ + " has " + size +
                            " bytes, more than a string table may have (8388608): not read\n"),
                  std::string::npos)
            << said;
    }
}

// Failed tables are remembered for a few paths at most: of 17 that failed,
// the first is read again, the last is not.
TEST_F(ResourceFiles, SixteenFailedTablesAreRemembered)
{
    Configure(3);
    std::vector<std::string> names;
    for (int i = 0; i < 17; ++i)
        names.push_back("T" + std::to_string(i) + ".str");
    std::vector<const char*> table;
    for (const std::string& n : names) {
        table.push_back(n.c_str());
        Write(n, "s0\n");
    }
    Write("ENGLISH.str", Lines(3));
    dfbtest::LetFileTimesSettle();
    ResourceMgr* manager = Create();
    ASSERT_NE(nullptr, manager);
    pStringFileNameArray = table.data();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 17; ++i)
        EXPECT_FALSE(manager->SetLanguage(i));
    for (const int i : {16, 0}) {
        SCOPED_TRACE(i);
        Watch(dir_ + "/" + names[(size_t)i]);
        EXPECT_FALSE(manager->SetLanguage(i));
        EXPECT_EQ(i == 0 ? 1 : 0, Opens());
    }
    testing::internal::GetCapturedStdout();
}

// What the path is to become at its next open, put in place by the open
// wrapper just before it: a FIFO with no writer, or a link.
std::string g_swapAt, g_swapFrom;

void SwapBeforeOpen(const char* path)
{
    if (!g_swapAt.empty() && g_swapAt == path) {
        rename(g_swapFrom.c_str(), g_swapAt.c_str());
        g_swapAt.clear();
    }
}

// A regular file when the opener looks, and something else at its open:
// the opener never waits on it, never hands it out, never writes through
// it; one line names what was there. In every mode a caller opens with.
TEST_F(ResourceFiles, WhatTakesAFilesPlaceAtItsOpenIsRefusedAtOnce)
{
    const std::string dir = testing_support::MakeTempDir("swap-at-open");
    const std::string path = dir + "/file";
    const std::string kept = dir + "/kept";
    enum Put { Fifo, SymbolicLink, HardLink };
    const struct {
        const char* name;
        Put put;
        int flags;
        bool own; // OpenOwnFileForWriting
        const char* said;
    } cases[] = {
        {"FIFO, read", Fifo, O_RDONLY, false, "a FIFO, not read"},
        {"FIFO, written", Fifo, O_WRONLY | O_CREAT | O_TRUNC, false, "a FIFO, not written"},
        {"FIFO, own file", Fifo, O_WRONLY, true, "a FIFO, not written"},
        {"symbolic link, own file", SymbolicLink, O_WRONLY, true, "a symbolic link, not written"},
        {"hard link, own file", HardLink, O_WRONLY, true,
         "a file of more than one link, not written"},
    };
    sim::SetBeforeOpenHook(SwapBeforeOpen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::WriteFile(path, "regular");
        testing_support::WriteFile(kept, "kept");
        g_swapFrom = dir + "/swap";
        if (c.put == Fifo)
            ASSERT_EQ(0, mkfifo(g_swapFrom.c_str(), 0666));
        else if (c.put == SymbolicLink)
            ASSERT_EQ(0, symlink(kept.c_str(), g_swapFrom.c_str()));
        else
            ASSERT_EQ(0, link(kept.c_str(), g_swapFrom.c_str()));
        g_swapAt = path;
        int fd = 0;
        testing::internal::CaptureStdout();
        const auto took = testing_support::TimeBounded(
            [&] {
                fd = c.own ? OpenOwnFileForWriting(path.c_str(), "test", "as it was")
                           : OpenRegularFile(path.c_str(), c.flags, "test", "as it was");
            },
            {path});
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(g_swapAt.empty()) << "never opened";
        EXPECT_LT(took, std::chrono::seconds(5)) << "it waited on the FIFO";
        EXPECT_EQ(kFileNotRegular, fd);
        if (fd >= 0)
            close(fd);
        EXPECT_EQ(said, "test: " + path + " is " + c.said + ": as it was\n");
        EXPECT_EQ("kept", testing_support::ReadFile(kept));
        unlink(path.c_str());
    }
    sim::SetBeforeOpenHook(nullptr);
}

} // namespace
