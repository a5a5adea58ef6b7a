// What a viewer can type of a dictionary, found with the layouts' own keys
// and rules (tools/keyboard's KbdDictReach, which the dictionary generator's
// check runs): small dictionaries with entries no key sequence brings up,
// and the dictionaries the build generates, of which every entry can be typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KbdDictReach.h"
#include "TestFiles.h"

namespace
{

// One line a key: "KEY<TAB>啊".
std::string Dictionary(const std::vector<std::string>& keys)
{
    std::string text;
    for (const std::string& k : keys)
        text += k + "\t\xE5\x95\x8A\n";
    return text;
}

} // namespace

TEST(DictReach, FindsTheEntriesNoKeySequenceBringsUp)
{
    const std::string dir = testing_support::MakeTempDir("dictreach");
    const struct {
        bool zhuyin;
        std::vector<std::string> keys; // every initial's block, in order
        std::vector<std::string> unreachable;
    } cases[] = {
        // The lookup finds no second letter m, one letter only as a block's
        // first entry, and of two equal keys the first; it ignores case.
        {false,
         {"a",  "ba", "ca", "da", "ea", "e",  "fa", "ga", "ha", "hm", "ja", "ka", "la",
          "ma", "na", "o",  "pa", "qi", "ra", "sa", "ta", "wa", "xi", "ya", "za", "za"},
         {"e", "hm", "za"}},
        {false,
         {"a",  "ba", "ca", "da", "e",  "fa", "ga", "ha", "ji", "ka", "la",     "Ma",
          "na", "o",  "pa", "qi", "ra", "sa", "ta", "wa", "xi", "ya", "zaaaaaa"},
         {}},
        // Zhuyin: ㄝ is spelt e:, no symbol spells eh or r alone, and no o
        // comes in after ㄌ.
        // Each symbol must lead to some key as it stands: ㄘ alone spells
        // ci, which no key begins with, so ca cannot be typed.
        {true,
         {"a",  "ba", "ca", "da",  "e:", "eh", "fa", "ga", "ha", "ji",  "ka", "la", "lo",
          "ma", "na", "o",  "pa4", "qi", "r",  "ri", "si", "ta", "wu4", "xi", "yi", "zi"},
         {"ca", "eh", "lo", "r"}},
        // ㄆ一ㄚ typed symbol by symbol comes in as ㄆㄚ (the layout takes no
        // ㄚ after 一 but after ㄐ, ㄑ, ㄒ or ㄌ): pia and dia4 come up only
        // when ㄚ takes the place of the ㄝ of ㄆ一ㄝ or ㄉ一ㄝ, which is no
        // spelling of theirs a viewer types.
        {true,
         {"a",  "ba", "ci", "da4", "dia4", "die:", "e:", "fa", "ga", "ha",  "ji", "ka", "la", "ma",
          "na", "o",  "pa", "pia", "pie:", "qi",   "ri", "si", "ta", "wu4", "xi", "yi", "zi"},
         {"dia4", "pia"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const std::string path = dir + "/dict" + std::to_string(n++) + ".map";
        testing_support::WriteFile(path, Dictionary(c.keys));
        std::vector<std::string> found;
        ASSERT_TRUE(c.zhuyin ? UnreachableZhuyinKeys(path.c_str(), &found)
                             : UnreachablePinyinKeys(path.c_str(), &found));
        EXPECT_EQ(found, c.unreachable);
    }
    std::vector<std::string> found;
    EXPECT_FALSE(UnreachablePinyinKeys((dir + "/none.map").c_str(), &found));
    EXPECT_FALSE(UnreachableZhuyinKeys((dir + "/none.map").c_str(), &found));
}

TEST(DictReach, EveryGeneratedEntryCanBeTyped)
{
    const struct {
        const char* name;
        bool zhuyin;
    } files[] = {{"UTF8-pinyin.map", false},
                 {"UTF8-pinyinSCH.map", false},
                 {"UTF8-pinyinwithtone.map", true}};
    for (const auto& f : files) {
        const std::string path = std::string(VELQUIN_BINARY_DIR) + "/" + f.name;
        std::vector<std::string> found;
        ASSERT_TRUE(f.zhuyin ? UnreachableZhuyinKeys(path.c_str(), &found)
                             : UnreachablePinyinKeys(path.c_str(), &found))
            << f.name;
        std::string keys;
        for (const std::string& k : found)
            keys += " " + k;
        EXPECT_TRUE(found.empty()) << f.name << ": cannot be typed:" << keys;
    }
}
