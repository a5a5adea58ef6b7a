// The dictionaries the build generates from the Rime data packages, checked
// against what the loaders accept, then loaded and looked up.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "PinyinDict.h"
#include "TestFiles.h"
#include "ZuinDict.h"

namespace
{
const std::string kInitials = "abcdefghjklmnopqrstwxyz";

std::string DictPath(const char* name)
{
    return std::string(VELQUIN_BINARY_DIR) + "/" + name;
}

struct FileRules {
    const char* name;
    size_t lineMax; // bytes with the line feed
    size_t keyMax;  // bytes
    bool lettersOnly;
    size_t entriesMax;
};

bool ThreeByteCharacters(const std::string& s)
{
    if (s.size() % 3 != 0)
        return false;
    for (size_t i = 0; i < s.size(); i += 3) {
        unsigned char a = s[i], b = s[i + 1], c = s[i + 2];
        if ((a & 0xF0) != 0xE0 || (b & 0xC0) != 0x80 || (c & 0xC0) != 0x80)
            return false;
    }
    return true;
}
} // namespace

TEST(GeneratedDict, FilesKeepTheLoadersRules)
{
    const FileRules files[] = {
        {"UTF8-pinyin.map", 349, 7, true, 100000},
        {"UTF8-pinyinSCH.map", 349, 7, true, 100000},
        {"UTF8-pinyinwithtone.map", 1023, 9, false, 2000},
    };
    for (const FileRules& f : files) {
        bool exists = false;
        std::string text = testing_support::ReadFile(DictPath(f.name), &exists);
        ASSERT_TRUE(exists) << f.name;
        std::istringstream in(text);
        std::string line, blocks;
        std::set<std::string> keys;
        size_t lines = 0;
        while (std::getline(in, line)) {
            ++lines;
            ASSERT_LE(line.size() + 1, f.lineMax) << f.name << ": " << line.substr(0, 20);
            size_t tab = line.find('\t');
            ASSERT_NE(std::string::npos, tab) << f.name;
            std::string key = line.substr(0, tab), chars = line.substr(tab + 1);
            ASSERT_GE(key.size(), 1u);
            ASSERT_LE(key.size(), f.keyMax) << f.name << ": " << key;
            for (char c : key)
                ASSERT_TRUE(f.lettersOnly
                                ? (c >= 'a' && c <= 'z')
                                : (c >= 'a' && c <= 'z') || c == ':' || (c >= '2' && c <= '4'))
                    << f.name << ": " << key;
            ASSERT_TRUE(keys.insert(key).second) << f.name << ": " << key << " twice";
            ASSERT_FALSE(chars.empty()) << f.name << ": " << key;
            ASSERT_TRUE(ThreeByteCharacters(chars)) << f.name << ": " << key;
            if (blocks.empty() || blocks.back() != key[0])
                blocks += key[0];
        }
        EXPECT_EQ(kInitials, blocks) << f.name;
        EXPECT_LE(lines, f.entriesMax) << f.name;
    }
}

TEST(GeneratedDict, PinyinLoadsAndFindsCommonSyllables)
{
    struct Case {
        const char* file;
        const char* letters;
        const char* first; // the most frequent character
    };
    const Case cases[] = {
        {"UTF8-pinyin.map", "zhong", "中"},    {"UTF8-pinyin.map", "guo", "過"},
        {"UTF8-pinyin.map", "de", "的"},       {"UTF8-pinyin.map", "shi", "是"},
        {"UTF8-pinyinSCH.map", "zhong", "中"}, {"UTF8-pinyinSCH.map", "guo", "过"},
        {"UTF8-pinyinSCH.map", "de", "的"},    {"UTF8-pinyinSCH.map", "wo", "我"},
    };
    for (const Case& c : cases) {
        PinyinDictionary d;
        std::string path = DictPath(c.file);
        ASSERT_TRUE(d.InputPinYinAvailable(c.letters, path.c_str())) << c.file << " " << c.letters;
        EXPECT_GT(d.m_EntryCount, 400) << c.file;
        EXPECT_EQ(450 * 1, d.m_DictCapacity) << c.file;
        EXPECT_STREQ(c.letters, d.m_ppPinyinDict[d.m_CurEntry]->pinyin);
        EXPECT_STREQ(c.first, d.m_ppPinyinDict[d.m_CurEntry]->characters[0])
            << c.file << " " << c.letters;
        EXPECT_GT(d.CandidateCount(), 5) << c.letters;
        for (int k = 0; k < 23; ++k)
            for (int i = d.m_LetterIndex[k]; i < d.m_LetterIndex[k + 1]; ++i)
                ASSERT_EQ(kInitials[k], d.m_ppPinyinDict[i]->pinyin[0]);
    }
}

TEST(GeneratedDict, ZhuyinSyllablesHaveCandidates)
{
    ZuinDictionary d;
    std::string path = DictPath("UTF8-pinyinwithtone.map");
    ASSERT_EQ(0, d.LoadPYDictFile(path.c_str()));
    EXPECT_GT(d.m_EntryCount, 1000);
    struct Case {
        const char* symbols;
        const char* first;
    };
    // ˋ (falling) and ˇ (dipping) look up the tones their marks name.
    const Case cases[] = {
        {"ㄓㄨㄥ", "中"},  {"ㄍㄨㄛˊ", "國"}, {"ㄇㄚˇ", "馬"}, {"ㄇㄚˋ", "罵"},
        {"ㄒㄩㄝˊ", "學"}, {"ㄕˋ", "是"},     {"ㄨㄛˇ", "我"}, {"ㄌ一ㄡˊ", "劉"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(d.check(c.symbols)) << c.symbols;
        EXPECT_STREQ(c.first, d.m_ppZuinEntries[d.m_CurEntry]->characters[0]) << c.symbols;
    }
}

// Typed one symbol at a time, as the layout takes them: every spelling the
// conversion writes for these must be a key of the file (ê after i and ü
// spells "e:", ye included).
TEST(GeneratedDict, ZhuyinTypedSyllablesReachTheirKeys)
{
    ZuinDictionary d;
    std::string path = DictPath("UTF8-pinyinwithtone.map");
    ASSERT_EQ(0, d.LoadPYDictFile(path.c_str()));
    struct Case {
        std::vector<const char*> symbols;
        const char* key;
        const char* first;
    };
    const Case cases[] = {
        {{"一", "ㄝ", "ˋ"}, "ye:3", "頁"},        {{"一", "ㄝ", "ˇ"}, "ye:4", "也"},
        {{"一", "ㄝ", "ˊ"}, "ye:2", "爺"},        {{"ㄩ", "ㄝ", "ˋ"}, "yue:3", "月"},
        {{"ㄌ", "ㄩ", "ㄝ", "ˋ"}, "lve:3", "略"}, {{"ㄒ", "一", "ㄝ", "ˇ"}, "xie:4", "寫"},
        {{"ㄓ", "ㄨ", "ㄥ"}, "zhong", "中"},      {{"ㄅ", "一", "ㄣ"}, "bin", "斌"},
    };
    for (const Case& c : cases) {
        char text0[32] = " ", edit[32];
        int length = 0;
        bool complete = false;
        for (const char* s : c.symbols)
            complete = d.SelectSymbol(text0, &length, s, edit);
        ASSERT_TRUE(complete) << c.key;
        EXPECT_STREQ(c.key, d.m_ppZuinKeys[d.m_CurEntry]);
        EXPECT_STREQ(c.first, d.m_ppZuinEntries[d.m_CurEntry]->characters[0]) << c.key;
    }
}

TEST(GeneratedDict, LayoutsOpenThemFromTheWorkingDirectory)
{
    char here[4096];
    ASSERT_NE(nullptr, getcwd(here, sizeof here));
    ASSERT_EQ(0, chdir(VELQUIN_BINARY_DIR));
    ZuinDictionary zuin;
    EXPECT_EQ(0, zuin.LoadPYDict(6));
    EXPECT_GT(zuin.m_EntryCount, 1000);
    EXPECT_EQ(-1, zuin.LoadPYDict(7)); // "./UTF8-pinyinwithtoneSCH.map" is never made
    PinyinDictionary traditional, simplified;
    EXPECT_TRUE(traditional.InputPinYinAvailable("ma", "./UTF8-pinyin.map"));
    EXPECT_TRUE(simplified.InputPinYinAvailable("ma", "./UTF8-pinyinSCH.map"));
    EXPECT_EQ(0, chdir(here));
}
