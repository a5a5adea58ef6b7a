// The Zhuyin layout's rules: spelling of symbol sequences, the combination
// rules against a hand-made toned dictionary, and the loader's limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestFiles.h"
#include "ZuinDict.h"

using testing_support::MakeTempDir;
using testing_support::WriteFile;

namespace
{
const char kInitials[] = "abcdefghjklmnopqrstwxyz";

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

std::string Put(const std::string& contents)
{
    std::string path = MakeTempDir("zuin") + "/UTF8-pinyinwithtone.map";
    WriteFile(path, contents);
    return path;
}

// Blocks in the initials' order; keys given per initial.
std::string Dictionary()
{
    const char* keys[23] = {"a",
                            "ba\nbin3\nbo",
                            "ci",
                            "da\nde\ndong\ndun\ndui",
                            "e",
                            "fa",
                            "ge",
                            "hao",
                            "jiong",
                            "ka",
                            "liu",
                            "ma\nma3\nma4",
                            "na",
                            "o",
                            "pa",
                            "qi",
                            "ri",
                            "si",
                            "ta",
                            "weng\nwu",
                            "xu",
                            "yi\nyin\nyong\nyou\nyu",
                            "zhi\nzhong\nzhui"};
    std::string s;
    int from = 0;
    for (const char* block : keys) {
        std::string b = block;
        size_t at = 0;
        while (at <= b.size()) {
            size_t nl = b.find('\n', at);
            if (nl == std::string::npos)
                nl = b.size();
            s += b.substr(at, nl - at) + "\t" + Chars(7, from) + "\n";
            from += 7;
            at = nl + 1;
        }
    }
    return s;
}
} // namespace

TEST(ZuinSpelling, SymbolsToDictionaryKeys)
{
    struct Case {
        const char* symbols;
        const char* key;
    };
    const Case cases[] = {
        {"ㄓ", "zhi"},       {"ㄙ", "si"},         {"一", "yi"},
        {"一ㄣ", "yin"},     {"ㄅ一ㄣˋ", "bin3"},  {"ㄩ", "yu"},
        {"ㄩㄥ", "yong"},    {"ㄐㄩㄥ", "jiong"},  {"ㄒㄩ", "xu"},
        {"ㄨ", "wu"},        {"ㄨㄥ", "weng"},     {"ㄉㄨㄥ", "dong"},
        {"ㄓㄨㄥ", "zhong"}, {"ㄓㄨㄟ", "zhui"},   {"ㄉㄨㄣ", "dun"},
        {"ㄌ一ㄡ", "liu"},   {"一ㄡ", "you"},      {"ㄇㄚˇ", "ma4"},
        {"ㄇㄚˋ", "ma3"},    {"ㄇㄚˊ", "ma2"},     {"ㄘˋ", "ci3"},
        {"ㄕ", "shi"},       {"ㄔˊ", "chi2"},      {"一ㄥ", "ying"},
        {"ㄩㄝ", "yue:"},    {"ㄒㄩㄝˊ", "xue:2"}, {"ㄩㄢ", "yuan"},
        {"ㄩㄣ", "yun"},     {"ㄨㄛ", "wo"},       {"ㄨㄟ", "wei"},
        {"ㄉㄨㄟ", "dui"},   {"ㄉㄨㄥˋ", "dong3"}, {"ㄒ一ㄥ", "xing"},
        {"ㄌㄩ", "lv"},      {"ㄖㄨㄥ", "rong"},   {"ㄓㄨㄣ", "zhun"},
        {"一ㄚ", "ya"},      {"ㄨㄢ", "wan"},      {"ㄐ一ㄡˇ", "jiu4"},
        {"ㄎㄨㄟ", "kui"},   {"ㄅx", "b"},         {"", ""},
    };
    for (const Case& c : cases) {
        char out[32];
        memset(out, 'X', sizeof out);
        int n = ZuinDictionary::map2py(out, c.symbols);
        EXPECT_STREQ(c.key, out) << c.symbols;
        EXPECT_EQ(static_cast<int>(strlen(c.key)), n) << c.symbols;
    }
}

TEST(ZuinSpelling, LongSequenceStaysInItsBuffer)
{
    std::string many;
    for (int i = 0; i < 20; ++i)
        many += "ㄓ";
    char out[32];
    int n = ZuinDictionary::map2py(out, many.c_str());
    EXPECT_LT(n, 32);
    EXPECT_EQ(static_cast<size_t>(n), strlen(out));
}

TEST(ZuinRules, Classes)
{
    struct Case {
        const char* symbol;
        int type;
    };
    const Case cases[] = {{"ㄅ", 0}, {"ㄙ", 0}, {"一", 1}, {"ㄩ", 1}, {"ㄚ", 2}, {"ㄦ", 2},
                          {"ˇ", 3},  {"ˊ", 3},  {"˙", 4},  {"ㄧ", 4}, {"a", 4},  {"Space", 4}};
    for (const Case& c : cases)
        EXPECT_EQ(c.type, ZuinDictionary::getcharactertype(c.symbol)) << c.symbol;
}

TEST(ZuinRules, Combinations)
{
    ZuinDictionary d;
    std::string path = Put(Dictionary());
    ASSERT_EQ(0, d.LoadPYDictFile(path.c_str()));
    struct Case {
        const char* T;
        const char* S;
        bool validtype;
        bool valid;
    };
    const Case cases[] = {
        {"ㄅ", "ㄅ", true, true},       {"ㄅㄉ", "ㄉ", false, false},
        {"ㄉㄜ", "ㄜ", true, true},     {"ㄉㄜㄛ", "ㄛ", false, false},
        {"ㄅ一", "一", true, true},     {"ㄅ一ㄣ", "ㄣ", true, true},
        {"ㄅ一ㄣˋ", "ˋ", true, true},   {"ㄅ一ㄣˇ", "ˇ", true, false},
        {"ㄅㄜ", "ㄜ", true, false},    {"一ㄚ", "ㄚ", true, false},
        {"ㄐ一ㄚ", "ㄚ", true, false},  {"ㄉ一ㄚ", "ㄚ", false, false},
        {"ㄩㄚ", "ㄚ", false, false},   {"ㄐㄩㄚ", "ㄚ", false, false},
        {"ㄉㄨㄚ", "ㄚ", false, false}, {"ㄓㄨㄥ", "ㄥ", true, true},
        {"ㄇㄚˇ", "ˇ", true, true},     {"ㄇㄚ˙", "˙", false, true},
        {"ㄅㄛ", "ㄛ", true, true},     {"一ㄛ", "ㄛ", true, true},
        {"ㄉㄛ", "ㄛ", true, false},    {"ㄍ", "ㄍ", true, true},
        {"ㄘ", "ㄘ", true, true},       {"ㄖ", "ㄖ", true, true},
        {"ㄅ˙", "˙", false, true},      {"˙", "˙", false, false},
        {"ㄅ ", " ", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.validtype, ZuinDictionary::Validtype(c.T, c.S)) << c.T;
        EXPECT_EQ(c.valid, d.IsValid(c.T, c.S)) << c.T;
    }
    char out[32];
    EXPECT_TRUE(d.predict_try("ㄅ", "ㄉ", out));
    EXPECT_STREQ("ㄉ", out);
    EXPECT_FALSE(d.predict_try("ㄅ一", "ㄉ", out)); // a medial is not replaced by an initial
    EXPECT_FALSE(d.predict_try("ㄅ", "ˇ", out));    // tones are 2 bytes
    EXPECT_TRUE(d.predict_try("ㄉㄚ", "ㄜ", out));
    EXPECT_STREQ("ㄉㄜ", out);
}

TEST(ZuinRules, CandidatesOfToneKeys)
{
    ZuinDictionary d;
    std::string path = Put(Dictionary());
    ASSERT_EQ(0, d.LoadPYDictFile(path.c_str()));
    EXPECT_FALSE(d.check("ㄇ"));
    EXPECT_EQ(-1, d.m_CurEntry);
    EXPECT_EQ(-1, d.GetIndexLimit());
    ASSERT_TRUE(d.check("ㄇㄚˋ"));
    EXPECT_STREQ("ma3", d.m_ppZuinKeys[d.m_CurEntry]);
    char refer[6][32];
    char page[8];
    for (auto& r : refer)
        strcpy(r, " ");
    d.AppendReference(1, "ㄇㄚˋ", refer, page);
    EXPECT_STREQ("ㄇㄚˋ->2/2", refer[0]);
    EXPECT_STREQ("2/2", page);
    int first = 7 * 18 + 5; // ma3 is the 19th key; its sixth character
    EXPECT_EQ(" 1." + Chars(1, first), refer[1]);
    EXPECT_EQ(" 2." + Chars(1, first + 1), refer[2]);
    EXPECT_STREQ(" ", refer[3]);
    EXPECT_EQ(1, d.GetIndexLimit());
    EXPECT_TRUE(d.IsSelectNumValid('2', 1));
    EXPECT_FALSE(d.IsSelectNumValid('3', 1));
    EXPECT_TRUE(d.IsSelectNumValid('5', 0));
    EXPECT_FALSE(d.IsSelectNumValid('1', 2));
    // The first text stays inside its 32 bytes with the longest input.
    d.AppendReference(0, "ㄓㄨㄥㄓㄨㄥㄓㄨㄥㄓ", refer, page);
    EXPECT_EQ(31u, strlen(refer[0]));
}

TEST(ZuinDict, LoaderLimits)
{
    std::string over;
    for (int i = 0; i < 2100; ++i)
        over += "zh" + std::to_string(i) + "\t" + Chars(1) + "\n";
    std::string blocks;
    for (int k = 0; kInitials[k]; ++k)
        blocks += std::string(1, kInitials[k]) + "a\t" + Chars(2) + "\n";
    struct Case {
        const char* what;
        std::string file;
        int entries;
        bool longKeyMessage;
    };
    const Case cases[] = {
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "ba\t" +
             Chars(2) + "\nbo\t" + Chars(1) + "\n",
         2, false},
        {"long key skipped", "zhuangg1x\t" + Chars(2) + "\nzhuangg12x\t" + Chars(2) + "\n", 1,
         true},
        {"2000 entries", over, 2000, false},
        {"no 24th block", blocks + "aa\t" + Chars(1) + "\n", 23, false},
        {"short lines", "\n \nz\nzi\n", 1, false},
    };
    for (const Case& c : cases) {
        ZuinDictionary d;
        std::string path = Put(c.file);
        testing::internal::CaptureStdout();
        EXPECT_EQ(0, d.LoadPYDictFile(path.c_str())) << c.what;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.entries, d.m_EntryCount) << c.what;
        EXPECT_EQ(c.longKeyMessage,
                  out.find("ERROR: parsing pinyin DICT error...") != std::string::npos)
            << c.what;
        EXPECT_EQ(d.m_EntryCount, d.m_LetterIndex[23]) << c.what;
    }
    ZuinDictionary d;
    EXPECT_EQ(-1, d.LoadPYDictFile("/tmp/no-such.map"));
    EXPECT_FALSE(d.IsValid("ㄅ", "ㄅ"));
    EXPECT_FALSE(d.check("ㄅㄚ"));
}

TEST(ZuinRules, SelectingSymbols)
{
    ZuinDictionary d;
    std::string path = Put(Dictionary());
    ASSERT_EQ(0, d.LoadPYDictFile(path.c_str()));
    char text0[32] = " ", edit[32];
    int length = 0;
    struct Step {
        const char* symbol;
        const char* text; // pending input afterwards
        bool complete;    // a dictionary key: candidates shown
    };
    const Step steps[] = {
        {"ㄅ", "ㄅ", false},   {"˙", "ㄅ", false},     {"ㄉ", "ㄉ", false},
        {"ㄨ", "ㄉㄨ", false}, {"ㄥ", "ㄉㄨㄥ", true}, {"ㄣ", "ㄉㄨㄣ", true},
        {"ˇ", "ㄉㄨㄣ", true}, {"ㄛ", "ㄉㄨㄣ", true}, {"˙", "ㄉㄨㄣ", true},
    };
    for (const Step& s : steps) {
        bool complete = d.SelectSymbol(text0, &length, s.symbol, edit);
        EXPECT_STREQ(s.text, text0) << s.symbol;
        EXPECT_STREQ(s.text, edit) << s.symbol;
        EXPECT_EQ(static_cast<int>(strlen(s.text)), length) << s.symbol;
        EXPECT_EQ(s.complete, complete) << s.symbol;
    }
    EXPECT_STREQ("dun", d.m_ppZuinKeys[d.m_CurEntry]);
}

TEST(ZuinKeys, TypedKeyToControl)
{
    const struct {
        const char* key;
        int control;
        const char* keyAfter;
    } cases[] = {
        {" ", 32, "_"},  {"1", 0, "ㄅ"},  {"2", 4, "ㄉ"},  {"3", 40, "ˇ"},  {"4", 41, "ˋ"},
        {"6", 42, "ˊ"},  {"7", 43, "˙"},  {"r", 25, "ㄩ"}, {"m", 12, "ㄐ"}, {"u", 23, "一"},
        {"-", 39, "ㄦ"}, {"/", 38, "ㄥ"}, {"Q", -1, "Q"},  {"!", -1, "!"},
    };
    for (const auto& c : cases) {
        char key[8];
        strcpy(key, c.key);
        EXPECT_EQ(c.control, ZuinDictionary::KeyMappingBtnID(key)) << c.key;
        EXPECT_STREQ(c.keyAfter, key) << c.key;
    }
    // Every pair names a key label, each typed key once.
    std::string keys;
    for (const auto& pair : s_ZuinKeyMap) {
        EXPECT_EQ(std::string::npos, keys.find(pair[0][0])) << pair[0];
        keys += pair[0][0];
        EXPECT_GE(ZuinDictionary::mapkey(pair[1]), 0) << pair[1];
    }
    EXPECT_EQ(42u, keys.size());
}

TEST(ZuinRules, AppendingStaysBelow31Bytes)
{
    const std::string nine = "ㄅㄅㄅㄅㄅㄅㄅㄅㄅ"; // 27 bytes
    const struct {
        std::string text0;
        const char* S;
        bool ok;
        std::string T;
    } cases[] = {
        {" ", "ㄅ", true, "ㄅ"},
        {"ㄅ", "ㄚ", true, "ㄅㄚ"},
        {"ㄇㄚ", "ˇ", true, "ㄇㄚˇ"},
        {nine, "ㄚ", true, nine + "ㄚ"},      // 30 bytes
        {nine + "ㄚ", "ˇ", false, ""},        // 32
        {nine + "ㄇ", "ㄚ", false, ""},       // 33
        {nine + "a", "ˇ", true, nine + "aˇ"}, // 30
        {nine + "ab", "ˇ", false, ""},        // 31
    };
    for (const auto& c : cases) {
        char T[32];
        strcpy(T, "");
        EXPECT_EQ(c.ok, ZuinDictionary::AppendChar(T, c.text0.c_str(), c.S)) << c.text0;
        if (c.ok) {
            EXPECT_EQ(c.T, T) << c.text0;
        }
    }
}
