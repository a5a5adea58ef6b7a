// The pinyin dictionary on hand-made files: the loader's limits, the lookup
// of typed letters, candidate pages and the currentValidWord rule.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "NotAFile.h"
#include "PinyinDict.h"
#include "ZuinDict.h"
#include "TestFiles.h"

using testing_support::MakeTempDir;
using testing_support::WriteFile;

namespace
{
const char kInitials[] = "abcdefghjklmnopqrstwxyz";

// n distinct CJK characters from U+4E00 on, concatenated.
std::string Chars(int n, int from = 0)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        unsigned cp = 0x4E00 + from + i;
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// One entry per initial (key: the initial and "a"), plus extra lines in the z block.
std::string Dictionary(const std::string& extra = "")
{
    std::string s;
    for (int k = 0; kInitials[k]; ++k)
        s += std::string(1, kInitials[k]) + "a\t" + Chars(3, 10 * k) + "\n";
    return s + extra;
}

std::string Put(const std::string& contents)
{
    std::string path = MakeTempDir("pinyin") + "/UTF8-pinyin.map";
    WriteFile(path, contents);
    return path;
}
} // namespace

TEST(PinyinDict, LoadsBlocksByInitial)
{
    PinyinDictionary d;
    std::string path =
        Put(" \n\nx\n" + Dictionary("zha\t" + Chars(12, 500) + "\nzhang\t" + Chars(2) + "\n"));
    ASSERT_EQ(0, d.LoadPYDict(path.c_str()));
    EXPECT_EQ(25, d.m_EntryCount);
    for (int k = 0; k < 23; ++k) {
        ASSERT_EQ(k, d.m_LetterIndex[k]) << kInitials[k];
        EXPECT_EQ(kInitials[k], d.m_ppPinyinDict[d.m_LetterIndex[k]]->pinyin[0]);
    }
    EXPECT_EQ(25, d.m_LetterIndex[23]);
    EXPECT_STREQ("zha", d.m_ppPinyinDict[23]->pinyin);
    EXPECT_EQ(12, *d.m_ppPinyinDict[23]->count);
    EXPECT_EQ(Chars(1, 501), d.m_ppPinyinDict[23]->characters[1]);
}

TEST(PinyinDict, LoaderLimits)
{
    struct Case {
        const char* what;
        std::string file;
        int entries;
        int capacity;
        bool longKeyMessage;
    };
    std::string many;
    for (int i = 0; i < 1000; ++i)
        many += "zh" + std::string(1, 'a' + i % 26) + std::string(1, 'a' + i / 26 % 26) + "\t" +
                Chars(1) + "\n";
    std::string blocks24 = Dictionary("aa\t" + Chars(1) + "\nba\t" + Chars(1) + "\n");
    const Case cases[] = {
        {"long key skipped", Dictionary("zhuangzz\t" + Chars(4) + "\n"), 23, 450, true},
        {"seven letters kept", Dictionary("zhuangz\t" + Chars(4) + "\n"), 24, 450, false},
        {"no 24th block", blocks24, 23, 450, false},
        {"array doubled", Dictionary(many), 1023, 1800, false},
        {"over-long line's rest not an entry",
         Dictionary("zo\t" + Chars(200) + "zzz\t" + Chars(1) + "\n"), 24, 450, false},
    };
    for (const Case& c : cases) {
        PinyinDictionary d;
        std::string path = Put(c.file);
        testing::internal::CaptureStdout();
        EXPECT_EQ(0, d.LoadPYDict(path.c_str())) << c.what;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.longKeyMessage,
                  out.find("ERROR: parsing pinyin DICT error...") != std::string::npos)
            << c.what;
        EXPECT_EQ(c.entries, d.m_EntryCount) << c.what;
        EXPECT_EQ(c.capacity, d.m_DictCapacity) << c.what;
        EXPECT_EQ(d.m_EntryCount, d.m_LetterIndex[23]) << c.what;
    }
    // The long line keeps what fits the 350-byte buffer: (349 - 3) / 3 characters.
    PinyinDictionary d;
    std::string path = Put(Dictionary("zo\t" + Chars(200) + "\n"));
    ASSERT_EQ(0, d.LoadPYDict(path.c_str()));
    EXPECT_EQ(115, *d.m_ppPinyinDict[23]->count);
}

TEST(DictionaryCharacters, OnlyWholeThreeByteCharactersAreCandidates)
{
    // The characters of a line as both layouts' loaders read them: whole,
    // well-formed three-byte UTF-8 characters in order; a character of
    // another width or a damaged sequence is skipped whole, and the next
    // character is still found.
    const std::string zhong = "\xE4\xB8\xAD", wen = "\xE6\x96\x87";
    const struct {
        const char* what;
        std::string chars;
        std::vector<std::string> kept;
    } cases[] = {
        {"three-byte characters", zhong + wen, {zhong, wen}},
        {"a four-byte character", "\xF0\x9F\x98\x80" + zhong, {zhong}},
        {"two-byte and one-byte characters",
         "\xC3\xA9"
         "a" +
             zhong + "x" + wen,
         {zhong, wen}},
        {"stray continuation bytes", "\x80" + zhong + "\xBF\xBF" + wen, {zhong, wen}},
        {"a character cut short", "\xE4\xB8" + zhong + "\xE6\x96", {zhong}},
        {"an overlong form", "\xE0\x80\xAF" + zhong, {zhong}},
        {"a surrogate", "\xED\xA0\x80" + zhong, {zhong}},
        {"bytes that start nothing", "\xFF\xFE\xF8\x88\x80\x80\x80", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PinyinDictionary pinyin;
        ASSERT_EQ(0, pinyin.LoadPYDict(Put("zha\t" + c.chars + "\n").c_str()));
        ASSERT_EQ(1, pinyin.m_EntryCount);
        const PinyinDictEntry* p = pinyin.m_ppPinyinDict[0];
        EXPECT_EQ(c.kept, std::vector<std::string>(p->characters, p->characters + *p->count));

        ZuinDictionary zhuyin;
        testing::internal::CaptureStdout();
        int loaded = zhuyin.LoadPYDictFile(Put("zha1\t" + c.chars + "\n").c_str());
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(0, loaded);
        ASSERT_EQ(1, zhuyin.m_EntryCount);
        const ZuinDictEntry* z = zhuyin.m_ppZuinEntries[0];
        EXPECT_EQ(c.kept, std::vector<std::string>(z->characters, z->characters + *z->count));
    }
}

TEST(PinyinDict, MissingFile)
{
    PinyinDictionary d;
    EXPECT_EQ(-1, d.LoadPYDict("/tmp/no-such-dictionary.map"));
    EXPECT_FALSE(d.InputPinYinAvailable("zha", "/tmp/no-such-dictionary.map"));
    EXPECT_EQ(nullptr, d.m_ppPinyinDict);
}

// A FIFO with no writer, a directory, a device or a socket in place of a
// dictionary: both loaders refuse it at once, with a line naming it, and
// load nothing.
TEST(DictionaryFiles, ADictionaryThatIsNoRegularFileIsRefusedAtOnce)
{
    const std::string path = MakeTempDir("dict") + "/UTF8-pinyin.map";
    for (const auto& c : testing_support::kNotAFiles) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testing_support::PutNotAFile(path, c.kind));
        PinyinDictionary pinyin;
        ZuinDictionary zhuyin;
        int loaded[2] = {0, 0};
        std::string log;
        const auto took = testing_support::TimeBounded(
            [&] {
                testing::internal::CaptureStdout();
                loaded[0] = pinyin.LoadPYDict(path.c_str());
                loaded[1] = zhuyin.LoadPYDictFile(path.c_str());
                fflush(stdout);
                log = testing::internal::GetCapturedStdout();
            },
            {path});
        EXPECT_LT(took, std::chrono::seconds(1));
        EXPECT_EQ(-1, loaded[0]);
        EXPECT_EQ(-1, loaded[1]);
        for (const char* loader : {"LoadPYDict: ", "LoadPYDictFile: "})
            EXPECT_NE(
                log.find(loader + path + " is " + c.said + ", not read: no candidates from it\n"),
                std::string::npos)
                << log;
        EXPECT_EQ(nullptr, pinyin.m_ppPinyinDict);
        EXPECT_EQ(0, zhuyin.m_EntryCount);
        testing_support::RemoveNotAFile(path);
    }
}

TEST(PinyinDict, Lookup)
{
    std::string path = Put(
        Dictionary("zha\t" + Chars(12, 500) + "\nzhan\t" + Chars(2) + "\nz\t" + Chars(1) + "\n"));
    struct Case {
        const char* letters;
        const char* found; // pinyin of the entry, or null
    };
    const Case cases[] = {
        {"a", "aa"},      {"E", "ea"},        {"m", "ma"},     {"n", "na"},
        {"o", "oa"},      {"z", nullptr},     {"b", nullptr},  {"i", nullptr},
        {"u", nullptr},   {"zh", nullptr},    {"zha", "zha"},  {"ZHA", "zha"},
        {"zhan", "zhan"}, {"zhang", nullptr}, {"zx", nullptr}, {"zhanzzzz", nullptr},
        {"1", nullptr},
    };
    PinyinDictionary d;
    for (const Case& c : cases) {
        bool found = d.InputPinYinAvailable(c.letters, path.c_str());
        EXPECT_EQ(c.found != nullptr, found) << c.letters;
        if (c.found && found) {
            EXPECT_STREQ(c.found, d.m_ppPinyinDict[d.m_CurEntry]->pinyin) << c.letters;
        }
        if (!found) {
            EXPECT_EQ(-1, d.m_CurEntry);
        }
    }
}

TEST(PinyinDict, CandidatePages)
{
    std::string path = Put(Dictionary("zha\t" + Chars(12, 500) + "\nzhe\t" + Chars(10) +
                                      "\nzhi\t\nzhu\t" + Chars(1) + "\n"));
    PinyinDictionary d;
    ASSERT_TRUE(d.InputPinYinAvailable("zha", path.c_str()));
    EXPECT_EQ(2, d.GetIndexLimit());
    char refer[6][32];
    VkbdReferClear(refer);
    d.AppendReference(2, refer);
    EXPECT_STREQ("3/3", refer[0]);
    EXPECT_EQ("1." + Chars(1, 510), refer[1]);
    EXPECT_EQ("2." + Chars(1, 511), refer[2]);
    EXPECT_STREQ(" ", refer[3]);
    EXPECT_STREQ(" ", refer[5]);
    VkbdReferClear(refer);
    d.AppendReference(0, refer);
    EXPECT_STREQ("1/3", refer[0]);
    EXPECT_EQ("5." + Chars(1, 504), refer[5]);
    char ch[4];
    ASSERT_TRUE(VkbdCandidateCharacter(refer[5], ch));
    EXPECT_EQ(Chars(1, 504), ch);
    EXPECT_FALSE(VkbdCandidateCharacter(" ", ch));

    struct Case {
        const char* pinyin;
        char digit;
        int page;
        bool valid;
    };
    const Case cases[] = {
        {"zha", '1', 0, true},  {"zha", '5', 1, true},  {"zha", '2', 2, true},
        {"zha", '3', 2, false}, {"zha", '5', 2, false}, {"zha", '1', 3, false},
        {"zha", '0', 0, false}, {"zha", '6', 0, false}, {"zha", '1', -1, false},
        {"zhe", '5', 1, true},  {"zhe", '1', 2, false}, {"zhi", '1', 0, false},
        {"zhu", '1', 0, true},  {"zhu", '2', 0, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(d.InputPinYinAvailable(c.pinyin, path.c_str())) << c.pinyin;
        EXPECT_EQ(c.valid, d.IsSelectNumValid(c.digit, c.page))
            << c.pinyin << " " << c.digit << " " << c.page;
    }
    ASSERT_TRUE(d.InputPinYinAvailable("zhe", path.c_str()));
    EXPECT_EQ(1, d.GetIndexLimit());
}

TEST(PinyinDict, ValidWordKeepsWholeCharacters)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"a", "a"},
        {"abcde", "abcde"},
        {"abcdef", "abcde"},
        {Chars(1), Chars(1)},
        {Chars(2), Chars(1)},
        {"ab" + Chars(1), "ab" + Chars(1)},
        {"abc" + Chars(1), "abc"},
        {".com", ".com"},
        {"www.", "www."},
        {"\xC3\xA6\xC3\xA5\xC3\xB8", "\xC3\xA6\xC3\xA5"},
    };
    for (const Case& c : cases) {
        char word[8];
        memset(word, 'X', sizeof word);
        VkbdSetValidWord(word, c.in.c_str());
        EXPECT_EQ(c.out, word) << c.in;
        EXPECT_EQ('X', word[6]);
    }
}

TEST(PinyinTyping, LettersAndDeletion)
{
    char input[32] = "";
    int letters = 0, shown = 0, clear = 0;
    for (char c : std::string("zhuangz")) {
        ASSERT_TRUE(VkbdPinyinTypeLetter(input, &letters, &shown, c, &clear));
        EXPECT_EQ(0, clear);
    }
    EXPECT_STREQ("zhuangz", input);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(VkbdPinyinTypeLetter(input, &letters, &shown, 'a', &clear));
    EXPECT_EQ("the enter has reached MaxLength[7],can not enter a letter anymore",
              testing::internal::GetCapturedStdout());
    EXPECT_STREQ("zhuangz", input);
    EXPECT_EQ(7, letters);

    // Delete with several letters drops the last; with one, the pinyin goes.
    EXPECT_EQ(1, VkbdPinyinDeleteLetter(input, &letters, &shown));
    EXPECT_STREQ("zhuang", input);
    EXPECT_EQ(6, letters);
    EXPECT_EQ(6, shown);

    // A candidate chosen: the count is reset while the letters still stand.
    letters = 0;
    EXPECT_TRUE(VkbdPinyinTypeLetter(input, &letters, &shown, 'm', &clear));
    EXPECT_EQ(6, clear);
    EXPECT_STREQ("m", input);
    EXPECT_EQ(1, letters);
    EXPECT_EQ(1, shown);
    EXPECT_EQ(1, VkbdPinyinDeleteLetter(input, &letters, &shown));
    EXPECT_EQ(0, letters);
    EXPECT_EQ(0, shown);
    EXPECT_STREQ("", input);

    // Letters standing after a reset become the pinyin again on delete.
    strcpy(input, "zha");
    letters = 0;
    shown = 3;
    EXPECT_EQ(1, VkbdPinyinDeleteLetter(input, &letters, &shown));
    EXPECT_STREQ("zh", input);
    EXPECT_EQ(2, letters);
}

TEST(PinyinKeys, TypedKeyToControl)
{
    const char* labels[66];
    for (int i = 0; i < 66; ++i)
        labels[i] = " ";
    labels[0] = "1";
    labels[9] = "0";
    labels[11] = "a";
    labels[38] = "z";
    labels[46] = ".";
    labels[52] = ".tw";
    const struct {
        const char* key;
        int control;
    } cases[] = {{" ", 32}, {"1", 61}, {"3", 63}, {"5", 65},   {"6", -1}, {"0", -1},
                 {"a", 11}, {"z", 38}, {".", 46}, {".tw", 52}, {"A", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.control, VkbdPinyinKeyMappingBtnID(c.key, labels)) << '"' << c.key << '"';
}
