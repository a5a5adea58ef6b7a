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

// A Han ideograph of the 3-byte range: CJK unified (extension A included),
// compatibility ideographs, and the ideographic zero.
bool HanIdeograph(const std::string& s, size_t i)
{
    unsigned cp = (static_cast<unsigned char>(s[i]) & 0x0F) << 12 |
                  (static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6 |
                  (static_cast<unsigned char>(s[i + 2]) & 0x3F);
    return (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || cp == 0x3007;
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
            std::set<std::string> listed;
            for (size_t i = 0; i < chars.size(); i += 3) {
                EXPECT_TRUE(HanIdeograph(chars, i))
                    << f.name << ": " << key << " offers " << chars.substr(i, 3);
                EXPECT_TRUE(listed.insert(chars.substr(i, 3)).second)
                    << f.name << ": " << key << " lists " << chars.substr(i, 3) << " twice";
            }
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

// The first candidate of the syllables typed most, as viewers expect them, in
// both pinyin dictionaries and, by Zhuyin symbols, in the toned one (the light
// tone read from the key without a tone mark).
TEST(GeneratedDict, CommonSyllablesOfferTheCommonCharacterFirst)
{
    struct Pinyin {
        const char* letters;
        const char* traditional;
        const char* simplified;
    };
    const Pinyin pinyin[] = {
        {"de", "的", "的"},    {"shi", "是", "是"}, {"wo", "我", "我"}, {"ni", "你", "你"},
        {"zhong", "中", "中"}, {"ren", "人", "人"}, {"bu", "不", "不"}, {"zai", "在", "在"},
        {"you", "有", "有"},   {"le", "了", "了"},  {"ai", "愛", "爱"}, {"guo", "過", "过"},
    };
    PinyinDictionary traditional, simplified;
    std::string tPath = DictPath("UTF8-pinyin.map"), sPath = DictPath("UTF8-pinyinSCH.map");
    for (const Pinyin& c : pinyin) {
        ASSERT_TRUE(traditional.InputPinYinAvailable(c.letters, tPath.c_str())) << c.letters;
        EXPECT_STREQ(c.traditional,
                     traditional.m_ppPinyinDict[traditional.m_CurEntry]->characters[0])
            << c.letters;
        ASSERT_TRUE(simplified.InputPinYinAvailable(c.letters, sPath.c_str())) << c.letters;
        EXPECT_STREQ(c.simplified, simplified.m_ppPinyinDict[simplified.m_CurEntry]->characters[0])
            << c.letters;
    }

    ZuinDictionary zhuyin;
    std::string zPath = DictPath("UTF8-pinyinwithtone.map");
    ASSERT_EQ(0, zhuyin.LoadPYDictFile(zPath.c_str()));
    struct Zhuyin {
        std::vector<const char*> symbols;
        const char* first;
    };
    const Zhuyin zhuyinCases[] = {
        {{"ㄇ", "ㄚ", "ˊ"}, "麻"},  {{"ㄕ", "ˋ"}, "是"},       {{"ㄍ", "ㄨ", "ㄛ", "ˊ"}, "國"},
        {{"ㄓ", "ㄨ", "ㄥ"}, "中"}, {{"ㄋ", "一", "ˇ"}, "你"}, {{"ㄌ", "ㄜ"}, "了"},
        {{"ㄉ", "ㄜ"}, "的"},       {{"ㄇ", "ㄣ"}, "們"},      {{"ㄋ", "ㄜ"}, "呢"},
        {{"ㄇ", "ㄚ"}, "嗎"},
    };
    for (const Zhuyin& c : zhuyinCases) {
        // Typed one symbol at a time, as the layout takes them.
        char text0[32] = " ", edit[32];
        int length = 0;
        bool complete = false;
        std::string typed;
        for (const char* s : c.symbols) {
            complete = zhuyin.SelectSymbol(text0, &length, s, edit);
            typed += s;
        }
        ASSERT_TRUE(complete) << typed;
        EXPECT_STREQ(c.first, zhuyin.m_ppZuinEntries[zhuyin.m_CurEntry]->characters[0]) << typed;
    }
}

// Each dictionary offers its own script form only: a character OpenCC always
// converts (simplified-only in the traditional ones, traditional-only in the
// simplified one) is not offered, its counterpart is.
TEST(GeneratedDict, EachDictionaryKeepsToItsScriptForm)
{
    struct Case {
        const char* pinyin;
        const char* toned; // key of the toned dictionary
        const char* traditional;
        const char* simplified;
    };
    const Case cases[] = {
        {"ai", "ai3", "愛", "爱"},   {"ai", "ai3", "礙", "碍"},    {"guo", "guo2", "國", "国"},
        {"men", "men", "們", "们"},  {"shuo", "shuo", "說", "说"}, {"ma", "ma4", "馬", "马"},
        {"wei", "wei2", "為", "为"}, {"xue", "xue:2", "學", "学"},
    };
    PinyinDictionary traditional, simplified;
    ZuinDictionary zhuyin;
    std::string tPath = DictPath("UTF8-pinyin.map"), sPath = DictPath("UTF8-pinyinSCH.map");
    std::string zPath = DictPath("UTF8-pinyinwithtone.map");
    ASSERT_EQ(0, zhuyin.LoadPYDictFile(zPath.c_str()));
    auto offers = [](char** chars, int n, const char* ch) {
        for (int i = 0; i < n; ++i)
            if (std::strcmp(chars[i], ch) == 0)
                return true;
        return false;
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(traditional.InputPinYinAvailable(c.pinyin, tPath.c_str())) << c.pinyin;
        ASSERT_TRUE(simplified.InputPinYinAvailable(c.pinyin, sPath.c_str())) << c.pinyin;
        PinyinDictEntry* t = traditional.m_ppPinyinDict[traditional.m_CurEntry];
        PinyinDictEntry* s = simplified.m_ppPinyinDict[simplified.m_CurEntry];
        EXPECT_TRUE(offers(t->characters, *t->count, c.traditional))
            << c.pinyin << " " << c.traditional;
        EXPECT_FALSE(offers(t->characters, *t->count, c.simplified))
            << c.pinyin << " " << c.simplified;
        EXPECT_TRUE(offers(s->characters, *s->count, c.simplified))
            << c.pinyin << " " << c.simplified;
        EXPECT_FALSE(offers(s->characters, *s->count, c.traditional))
            << c.pinyin << " " << c.traditional;
        int k = 0;
        while (k < zhuyin.m_EntryCount && std::strcmp(zhuyin.m_ppZuinKeys[k], c.toned) != 0)
            ++k;
        ASSERT_LT(k, zhuyin.m_EntryCount) << c.toned;
        ZuinDictEntry* z = zhuyin.m_ppZuinEntries[k];
        EXPECT_TRUE(offers(z->characters, *z->count, c.traditional))
            << c.toned << " " << c.traditional;
        EXPECT_FALSE(offers(z->characters, *z->count, c.simplified))
            << c.toned << " " << c.simplified;
    }
}
