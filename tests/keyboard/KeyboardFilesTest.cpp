// The keyboard started while something else than a regular file stands in
// place of a file it reads at its start (the string table and the string-name
// index of its resource directory, the quick words): files a host or an
// update writes. It starts without waiting on it, runs, and gives the text
// typed. Its owner file in /tmp as a neighbour may leave it (links, another
// user's file), and the descriptors its starts and closes leave.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "KbdHostFixture.h"
#include "KbdHostSetup.h"
#include "KbdQuickWord.h"
#include "KeyboardStartMenu.h"
#include "NotAFile.h"
#include "TestFiles.h"

// The user the process runs as, as the keyboard sees it: while g_euid is not
// -1, another user than the owner of the files the test makes.
std::atomic<long> g_euid{-1};

extern "C" uid_t geteuid()
{
    static auto next = reinterpret_cast<uid_t (*)()>(dlsym(RTLD_NEXT, "geteuid"));
    const long euid = g_euid;
    return euid >= 0 ? static_cast<uid_t>(euid) : next();
}

namespace
{

using kbdhost::Key;
using kbdhost::LayoutText;
using kbdhost::Output;

const char kQuickWords[] = "/usr/local/etc/tavrune/quickwordmemoryfile.ini";
const char kOwner[] = "/tmp/appContext";

// The build's resource directory as a folder of links, one for each entry
// but `left`, which is left for the test to fill.
std::string ResourceWithout(const std::string& left)
{
    const std::string from = std::string(VELQUIN_BINARY_DIR) + "/Resource";
    const std::string dir = testing_support::MakeTempDir("kbd-resource");
    DIR* d = opendir(from.c_str());
    EXPECT_NE(d, nullptr) << from;
    // 64-bit entries: under a 32-bit emulator, a file system's 64-bit
    // directory offsets end a plain readdir early (EOVERFLOW).
    for (;;) {
        errno = 0;
        dirent64* e = d != nullptr ? readdir64(d) : nullptr;
        if (e == nullptr) {
            EXPECT_EQ(errno, 0) << "reading " << from << ": " << strerror(errno);
            break;
        }
        const std::string name = e->d_name;
        if (name != "." && name != ".." && name != left) {
            EXPECT_EQ(0, symlink((from + "/" + name).c_str(), (dir + "/" + name).c_str()));
        }
    }
    if (d != nullptr)
        closedir(d);
    return dir;
}

// The quick-word store is made again by the next start (it is kept for the
// library's life otherwise).
void ForgetQuickWords()
{
    delete KbdQuickWordSingleton::p;
    KbdQuickWordSingleton::p = nullptr;
}

using KeyboardFiles = kbdhost::KeyboardFixture;

TEST_F(KeyboardFiles, StartsAtOnceWhateverStandsInPlaceOfItsFiles)
{
    const struct {
        const char* file; // in the resource directory, or a path of its own
        bool manager;     // whether the resource manager is made
        const char* said;
    } files[] = {
        {"ENGLISH.str", false, ", not read: no strings from it\n"},
        {"id_list.txt", true, ", not read: no string names\n"},
        {kQuickWords, true, ", not read: the quick words start empty\n"},
        {kOwner, true, ", not written: the keyboard's owner not recorded\n"},
    };
    mkdir("/usr/local/etc/tavrune", 0755);
    for (const auto& f : files) {
        for (const auto& c : testing_support::kNotAFiles) {
            SCOPED_TRACE(std::string(f.file) + " " + c.name);
            const std::string resource = ResourceWithout(f.file);
            const std::string path = f.file[0] == '/' ? f.file : resource + "/" + f.file;
            unlink(path.c_str()); // the quick words an earlier start stored
            ASSERT_TRUE(testing_support::PutNotAFile(path, c.kind));
            inputResourcePath(const_cast<char*>(resource.c_str()));
            ForgetQuickWords();
            std::string log;
            const auto took = testing_support::TimeBounded(
                [&] {
                    testing::internal::CaptureStdout();
                    kbdhost::Start();
                    fflush(stdout);
                    log = testing::internal::GetCapturedStdout();
                },
                {path}, std::chrono::seconds(20));
            RecordProperty(std::string("start, ") + f.file + " on " + c.name + " (us)",
                           took.count());
            EXPECT_LT(took, std::chrono::seconds(20)) << "it waited on " << path;
            // The owner file is not followed: /dev/zero is reached by a link.
            const std::string said = f.file == kOwner && c.kind == testing_support::NotAFile::Device
                                         ? "a symbolic link"
                                         : c.said;
            EXPECT_NE(log.find(path + " is " + said + f.said), std::string::npos) << log;
            EXPECT_EQ(pRcMgr != nullptr, f.manager);
            ASSERT_NE(m_pVKeyBoardMenu, nullptr);
            EXPECT_EQ(Key(CMD_SELECT), 0);
            EXPECT_EQ(LayoutText(), "a");
            testing::internal::CaptureStdout();
            EXPECT_EQ(Key(CMD_PLAY), 1);
            fflush(stdout);
            log = testing::internal::GetCapturedStdout();
            EXPECT_EQ(Output(), "a");
            if (f.file == kQuickWords) {
                EXPECT_NE(
                    log.find(path + " is " + c.said + ", not written: the word is not stored\n"),
                    std::string::npos)
                    << log;
            }
            closeKeyboard(true);
            EXPECT_TRUE(testing_support::IsNotAFile(path, c.kind));
            testing_support::RemoveNotAFile(path);
        }
    }
    ForgetQuickWords();
}

// What lstat says of path: its kind, inode and link count (0s when nothing
// is there).
struct Entry {
    mode_t kind;
    ino_t inode;
    nlink_t links;
    bool operator==(const Entry& o) const
    {
        return kind == o.kind && inode == o.inode && links == o.links;
    }
};
Entry EntryAt(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return {0, 0, 0};
    return {st.st_mode & S_IFMT, st.st_ino, st.st_nlink};
}

// The owner file as a neighbour in /tmp may leave it: a symbolic link to a
// file elsewhere or to no file, a hard link to another file in /tmp, a file
// of another user. A start and a close leave it as it is, and what it
// names: no byte of another file changed, no file made; each write says so
// in one line. (A file of ours is written at each: MainRoadByCommandRecords.)
TEST_F(KeyboardFiles, TheOwnerFileIsNeverWrittenThroughALinkNorIntoAnothersFile)
{
    const std::string elsewhere = testing_support::MakeTempDir("owner-elsewhere");
    mkdir("/usr/local/etc/tavrune", 0755);
    const std::string outside = "/usr/local/etc/tavrune/kept.ini";
    const std::string nothing = "/usr/local/etc/tavrune/never-made";
    const std::string neighbour = elsewhere + "/neighbour";
    const struct {
        const char* name;
        std::function<void()> put;
        std::string target; // the file the owner file names, or ""
        const char* said;
        bool otherUser;
    } cases[] = {
        {"symbolic link to a file elsewhere",
         [&] {
             testing_support::WriteFile(outside, "[kept]\n");
             ASSERT_EQ(0, symlink(outside.c_str(), kOwner));
         },
         outside, "a symbolic link", false},
        {"symbolic link to no file", [&] { ASSERT_EQ(0, symlink(nothing.c_str(), kOwner)); },
         nothing, "a symbolic link", false},
        {"hard link to a file in /tmp",
         [&] {
             testing_support::WriteFile(neighbour, "the neighbour's");
             ASSERT_EQ(0, link(neighbour.c_str(), kOwner));
         },
         neighbour, "a file of more than one link", false},
        {"another user's file", [&] { testing_support::WriteFile(kOwner, "theirs"); }, kOwner,
         "a file of another user", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(kOwner);
        c.put();
        bool existed = false;
        const std::string before = testing_support::ReadFile(c.target, &existed);
        const Entry owner = EntryAt(kOwner);
        g_euid = c.otherUser ? static_cast<long>(getuid()) + 1 : -1;
        testing::internal::CaptureStdout();
        kbdhost::Start();
        ASSERT_NE(m_pVKeyBoardMenu, nullptr);
        EXPECT_EQ(Key(CMD_SELECT), 0);
        closeKeyboard(true);
        fflush(stdout);
        const std::string log = testing::internal::GetCapturedStdout();
        g_euid = -1;
        bool exists = false;
        EXPECT_EQ(testing_support::ReadFile(c.target, &exists), before);
        EXPECT_EQ(exists, existed);
        EXPECT_TRUE(EntryAt(kOwner) == owner);
        const std::string line = std::string("KeyboardStartMenu: ") + kOwner + " is " + c.said +
                                 ", not written: the keyboard's owner not recorded\n";
        const size_t first = log.find(line);
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_NE(log.find(line, first + 1), std::string::npos) << "said at the close too\n" << log;
    }
    unlink(kOwner);
    unlink(neighbour.c_str());
    unlink(outside.c_str());
}

// Starts and closes give back every descriptor they take: after the first
// (which opens what the process keeps: DirectFB's, the fonts'), the count of
// open files is the same after every cycle.
TEST_F(KeyboardFiles, StartsAndClosesLeaveNoDescriptorOpen)
{
    kbdhost::Start();
    closeKeyboard(true);
    const int open = testing_support::OpenFiles();
    for (int i = 0; i < 4; ++i) {
        kbdhost::Start();
        ASSERT_NE(m_pVKeyBoardMenu, nullptr);
        EXPECT_EQ(Key(CMD_SELECT), 0);
        closeKeyboard(true);
        EXPECT_EQ(testing_support::OpenFiles(), open) << "after cycle " << i + 1;
    }
    EXPECT_EQ(testing_support::ReadFile(kOwner), "unknown");
}

} // namespace
