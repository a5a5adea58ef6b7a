// The quick-word store: the exact file after typing, newest first, the
// eighth word pushing the oldest out, a reload after a restart, damaged hex
// read safely, and the word limit that keeps what is stored readable.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "KbdQuickWord.h"
#include "NotAFile.h"
#include "TestFiles.h"

using testing_support::ReadFile;
using testing_support::WriteFile;

namespace
{

const char kPath[] = "/usr/local/etc/tavrune/quickwordmemoryfile.ini";
const auto kAtOnce = std::chrono::seconds(1);

class QuickWordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mkdir("/usr/local/etc/tavrune", 0755);
        unlink(kPath);
        before = std::time(nullptr);
    }

    // The file with every TIME checked to lie in [before, now] and replaced
    // by T, so the rest can be compared byte for byte.
    std::string FileWithTimes()
    {
        std::string text = ReadFile(kPath);
        long long now = std::time(nullptr);
        std::regex time("TIME=([0-9]+)\n");
        std::string out;
        std::sregex_iterator it(text.begin(), text.end(), time), end;
        size_t last = 0;
        for (; it != end; ++it) {
            long long t = std::atoll((*it)[1].str().c_str());
            EXPECT_TRUE(t >= before && t <= now) << t;
            out += text.substr(last, it->position() - last) + "TIME=T\n";
            last = it->position() + it->length();
        }
        return out + text.substr(last);
    }

    static char* C(const char* s) { return const_cast<char*>(s); }

    long long before = 0;
};

} // namespace

TEST_F(QuickWordTest, FirstWordExactFile)
{
    KbdQuickWordMemoryFile store;
    store.setWordStringLength(255);
    ASSERT_EQ(store.setQuickWordString(C("abc")), 0);
    EXPECT_EQ(FileWithTimes(), "[0]\nTIME=T\nCONTENT=616263\n");
    EXPECT_STREQ(store.getQuickWordString(0), "abc");
    EXPECT_STREQ(store.getQuickWordString(1), "");
    EXPECT_EQ(store.getQuickWordNum(), 7);
}

TEST_F(QuickWordTest, NewestFirstWithoutDuplicates)
{
    KbdQuickWordMemoryFile store;
    store.setWordStringLength(255);
    for (const char* w : {"a", "b", "\xE4\xB8\xAD", "a"})
        ASSERT_EQ(store.setQuickWordString(C(w)), 0);
    EXPECT_EQ(FileWithTimes(), "[0]\nTIME=T\nCONTENT=61\n"
                               "[1]\nCONTENT=E4B8AD\nTIME=T\n"
                               "[2]\nCONTENT=62\nTIME=T\n");
    const char* want[] = {"a", "\xE4\xB8\xAD", "b", "", "", "", ""};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(store.getQuickWordString(i), want[i]) << i;
}

TEST_F(QuickWordTest, EighthWordDropsOldestAndSurvivesRestart)
{
    {
        KbdQuickWordMemoryFile store;
        store.setWordStringLength(255);
        for (const char* w : {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8"})
            ASSERT_EQ(store.setQuickWordString(C(w)), 0);
    }
    std::string file = FileWithTimes();
    EXPECT_EQ(file.find("CONTENT=7731\n"), std::string::npos) << file; // w1 is gone
    KbdQuickWordMemoryFile reloaded;
    reloaded.setWordStringLength(255);
    const char* want[] = {"w8", "w7", "w6", "w5", "w4", "w3", "w2"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(reloaded.getQuickWordString(i), want[i]) << i;
}

TEST_F(QuickWordTest, ClearBlanksEverySlot)
{
    KbdQuickWordMemoryFile store;
    store.setWordStringLength(16);
    store.setQuickWordString(C("abc"));
    ASSERT_EQ(store.clearQuickWordString(), 0);
    std::string want;
    for (int i = 0; i < 7; ++i)
        want += (i == 0 ? "[0]\nTIME=T\nCONTENT= \n"
                        : "[" + std::to_string(i) + "]\nTIME=T\nCONTENT= \n");
    EXPECT_EQ(FileWithTimes(), want);
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(store.getQuickWordString(i), "") << i;
}

// Each save writes the whole history in place of the file: what the file
// held beyond it (here a comment, which is not kept) is gone; and the file
// is not left open.
TEST_F(QuickWordTest, ASaveReplacesTheWholeFileAndLeavesItClosed)
{
    WriteFile(kPath, "# " + std::string(200, '-') +
                         "\n[0]\nCONTENT=61\nTIME=" + std::to_string(before) + "\n");
    const int open = testing_support::OpenFiles();
    KbdQuickWordMemoryFile store;
    store.setWordStringLength(255);
    ASSERT_EQ(store.setQuickWordString(C("b")), 0);
    EXPECT_EQ(FileWithTimes(), "[0]\nCONTENT=62\nTIME=T\n[1]\nCONTENT=61\nTIME=T\n");
    EXPECT_EQ(testing_support::OpenFiles(), open);
    ASSERT_EQ(store.clearQuickWordString(), 0);
    EXPECT_EQ(testing_support::OpenFiles(), open);
}

// A FIFO with no writer, a directory, a device or a socket in place of the
// file: the store starts at once, with empty slots and a line naming what
// stands there. A word or a clear is then refused at once, with a line: -1,
// and nothing changes, in memory or at the path.
TEST_F(QuickWordTest, AFileThatIsNoRegularFileIsNeverWaitedOn)
{
    const std::string path = kPath;
    for (const auto& c : testing_support::kNotAFiles) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testing_support::PutNotAFile(path, c.kind)) << strerror(errno);
        const std::string said = "KbdQuickWord: " + path + " is " + c.said;
        KbdQuickWordMemoryFile* store = nullptr;
        std::string log;
        const auto captured = [&](const std::function<void()>& call) {
            return testing_support::TimeBounded(
                [&] {
                    testing::internal::CaptureStdout();
                    call();
                    fflush(stdout);
                    log = testing::internal::GetCapturedStdout();
                },
                {path});
        };
        auto took = captured([&] { store = new KbdQuickWordMemoryFile(); });
        RecordProperty(std::string("store on ") + c.name + " (us)", took.count());
        EXPECT_LT(took, kAtOnce);
        EXPECT_NE(log.find(said + ", not read: the quick words start empty\n"), std::string::npos)
            << log;
        store->setWordStringLength(255);
        for (int i = 0; i < 7; ++i)
            EXPECT_STREQ(store->getQuickWordString(i), "") << i;

        int result = 0;
        took = captured([&] { result = store->setQuickWordString(C("abc")); });
        RecordProperty(std::string("word on ") + c.name + " (us)", took.count());
        EXPECT_LT(took, kAtOnce);
        EXPECT_EQ(result, -1);
        EXPECT_NE(log.find(said + ", not written: the word is not stored\n"), std::string::npos)
            << log;
        EXPECT_STREQ(store->getQuickWordString(0), "");

        took = captured([&] { result = store->clearQuickWordString(); });
        EXPECT_LT(took, kAtOnce);
        EXPECT_EQ(result, -1);
        EXPECT_NE(log.find(said + ", not written: the quick words are not cleared\n"),
                  std::string::npos)
            << log;
        EXPECT_STREQ(store->getQuickWordString(0), "");
        EXPECT_TRUE(testing_support::IsNotAFile(path, c.kind));
        delete store;
        testing_support::RemoveNotAFile(path);
    }
}

TEST_F(QuickWordTest, DamagedHexReadsEmpty)
{
    WriteFile(kPath, "[0]\nCONTENT=6a\nTIME=1\n[1]\nCONTENT=6G\nTIME=1\n[2]\nCONTENT=616\nTIME=1\n"
                     "[3]\nCONTENT=\nTIME=1\n[4]\nTIME=1\n[5]\nCONTENT=41424344454647\nTIME=1\n");
    KbdQuickWordMemoryFile store;
    store.setWordStringLength(4); // three bytes and the terminator
    const char* want[] = {"j", "", "", "", "", "ABC", ""};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(store.getQuickWordString(i), want[i]) << i;
    EXPECT_EQ(store.getQuickWordString(7), nullptr);
    EXPECT_EQ(store.getQuickWordString(-1), nullptr);
}

TEST_F(QuickWordTest, WordsThatAreNotWellFormedUtf8ReadEmpty)
{
    // A damaged file's word goes onto the bar and into the confirmed text
    // only when it is well-formed UTF-8; otherwise its slot reads empty.
    const struct {
        const char* content;
        const char* want;
    } cases[] = {
        {"FFFE", ""},
        {"61C3", ""},                     // a and a cut two-byte letter
        {"C0AF", ""},                     // an overlong slash
        {"EDA080", ""},                   // a surrogate
        {"F4908080", ""},                 // above U+10FFFF
        {"E4B8AD80", ""},                 // a stray continuation byte
        {"61C3A9", "a\xC3\xA9"},          // well-formed
        {"F09F9880", "\xF0\x9F\x98\x80"}, // four bytes, well-formed
        {"E4B8AD", "\xE4\xB8\xAD"},
    };
    for (const auto& c : cases) {
        WriteFile(kPath, std::string("[0]\nCONTENT=") + c.content + "\nTIME=1\n");
        KbdQuickWordMemoryFile store;
        store.setWordStringLength(255);
        EXPECT_STREQ(store.getQuickWordString(0), c.want) << c.content;
    }
}

TEST_F(QuickWordTest, ReadBeforeLengthIsEmptyAndNullIsRefused)
{
    WriteFile(kPath, "[0]\nCONTENT=616263\nTIME=1\n");
    KbdQuickWordMemoryFile store;
    EXPECT_STREQ(store.getQuickWordString(0), "");
    EXPECT_EQ(store.setQuickWordString(nullptr), -1);
    store.setWordStringLength(8);
    EXPECT_STREQ(store.getQuickWordString(0), "abc");
    store.setWordStringLength(3); // replaces the buffers: two bytes kept
    EXPECT_STREQ(store.getQuickWordString(0), "ab");
}

TEST_F(QuickWordTest, WordLongerThanTheBufferReadsWholeCharacters)
{
    const struct {
        const char* content;
        unsigned length;
        const char* want;
    } cases[] = {
        {"61C3A9", 3, "a"},                  // a and the first byte of é
        {"61C3A9", 4, "a\xC3\xA9"},          // all of it
        {"E4B8ADE4B8AD", 5, "\xE4\xB8\xAD"}, // one of two three-byte characters
        {"E4B8AD", 3, ""},                   // not even one
        {"41424344454647", 4, "ABC"},        // ASCII is cut anywhere
    };
    for (const auto& c : cases) {
        WriteFile(kPath, std::string("[0]\nCONTENT=") + c.content + "\nTIME=1\n");
        KbdQuickWordMemoryFile store;
        store.setWordStringLength(c.length);
        EXPECT_STREQ(store.getQuickWordString(0), c.want) << c.content << " in " << c.length;
    }
}

TEST_F(QuickWordTest, LongWordKeptAtCharacterBoundaryReadsBack)
{
    // 1 + 3·50 bytes: kept up to the last whole character within 123 bytes.
    std::string word = "a";
    for (int i = 0; i < 50; ++i)
        word += "\xE4\xB8\xAD";
    {
        KbdQuickWordMemoryFile store;
        store.setWordStringLength(4096);
        ASSERT_EQ(store.setQuickWordString(C(word.c_str())), 0);
        store.setQuickWordString(C("next"));
    }
    KbdQuickWordMemoryFile reloaded;
    reloaded.setWordStringLength(4096);
    EXPECT_EQ(std::string(reloaded.getQuickWordString(1)), word.substr(0, 121));
    EXPECT_STREQ(reloaded.getQuickWordString(0), "next");
}

TEST(QuickWordHex, Transfers)
{
    const struct {
        const char* hex;
        int rc;
        const char* text;
    } decode[] = {
        {"616263", 0, "abc"}, {"6a6B", 0, "jk"},   {"", 0, ""},
        {"6", -1, nullptr},   {"6G", -1, nullptr}, {" ", -1, nullptr},
    };
    for (const auto& c : decode) {
        char* out = reinterpret_cast<char*>(1);
        EXPECT_EQ(KbdQuickWord::transferAscIIToUTF8_needfree(&out, const_cast<char*>(c.hex)), c.rc)
            << c.hex;
        if (c.text)
            EXPECT_STREQ(out, c.text);
        else
            EXPECT_EQ(out, nullptr);
        std::free(c.text ? out : nullptr);
    }
    char* hex = nullptr;
    ASSERT_EQ(KbdQuickWord::transferUTF8ToAscII_needfree(&hex, const_cast<char*>("\xFF\x01z")), 0);
    EXPECT_STREQ(hex, "FF017A");
    std::free(hex);
    EXPECT_EQ(KbdQuickWord::transferUTF8ToAscII_needfree(&hex, nullptr), -1);
}

TEST(QuickWordSingleton, OneStoreOfKindZero)
{
    KbdQuickWord* a =
        KbdQuickWordSingleton::GetInstance(KbdQuickWordSingleton::QUICK_WORD_MEMORY_FILE);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(KbdQuickWordSingleton::GetInstance(KbdQuickWordSingleton::QUICK_WORD_MEMORY_FILE), a);
    EXPECT_EQ(KbdQuickWordSingleton::p, a);
    EXPECT_EQ(
        KbdQuickWordSingleton::GetInstance(static_cast<KbdQuickWordSingleton::ENUM_QUICK_WORD>(1)),
        nullptr);
}
