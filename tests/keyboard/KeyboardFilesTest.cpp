// The keyboard started while something else than a regular file stands in
// place of a file it reads at its start (the string table and the string-name
// index of its resource directory, the quick words): files a host or an
// update writes. It starts without waiting on it, runs, and gives the text
// typed.
#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "KbdHostFixture.h"
#include "KbdHostSetup.h"
#include "KbdQuickWord.h"
#include "KeyboardStartMenu.h"
#include "NotAFile.h"
#include "TestFiles.h"

namespace
{

using kbdhost::Key;
using kbdhost::LayoutText;
using kbdhost::Output;

const char kQuickWords[] = "/usr/local/etc/tavrune/quickwordmemoryfile.ini";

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
        {"/tmp/appContext", true, ", not written: the keyboard's owner not recorded\n"},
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
            EXPECT_NE(log.find(path + " is " + c.said + f.said), std::string::npos) << log;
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

} // namespace
