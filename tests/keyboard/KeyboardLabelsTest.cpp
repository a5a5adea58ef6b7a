// The Latin and symbol key labels: accent variants differ from the plain
// keys only where the layouts show accents, the upper table is the lower one
// raised, and the accent list follows the keys that open each variant.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <clocale>
#include <cwchar>
#include <cstring>
#include <cwctype>
#include <set>
#include <string>

#include "KeyboardLabels.h"

namespace
{

// Key of the letter whose accents variant v (1-9) shows.
const int kAccentKey[10] = {-1, 11, 15, 19, 25, 26, 30, 33, 37, 38};

// The one character of a UTF-8 label as a wide character; L'\0' when the
// label is not exactly one character.
wchar_t OneCharacter(const char* label)
{
    std::mbstate_t state{};
    wchar_t wc = 0;
    const size_t n = std::strlen(label);
    const size_t used = std::mbrtowc(&wc, label, n, &state);
    return used == n && n > 0 ? wc : L'\0';
}

std::string Utf8(wchar_t wc)
{
    char out[MB_LEN_MAX + 1] = {};
    std::mbstate_t state{};
    const size_t n = std::wcrtomb(out, wc, &state);
    return n == static_cast<size_t>(-1) ? std::string() : std::string(out, n);
}

} // namespace

TEST(KeyboardLabels, VariantsDifferOnlyOnBarAndFunctionKeys)
{
    const std::set<int> lowerMay = {10, 21, 32, 61, 62, 63, 64, 65};
    const std::set<int> upperMay = {21, 32, 61, 62, 63, 64, 65};
    for (int v = 1; v < KBD_LATIN_VARIANTS; ++v)
        for (int k = 0; k < KBD_LABEL_KEYS; ++k) {
            if (!lowerMay.count(k)) {
                EXPECT_STREQ(EngLowerkbd_string[v][k], EngLowerkbd_string[0][k]) << v << "/" << k;
            }
            if (!upperMay.count(k)) {
                EXPECT_STREQ(EngUpperkbd_string[v][k], EngUpperkbd_string[0][k]) << v << "/" << k;
            }
        }
}

TEST(KeyboardLabels, UpperIsLowerRaised)
{
    int letters = 0;
    for (int k = 0; k < KBD_LABEL_KEYS; ++k) {
        std::string lower = EngLowerkbd_string[0][k];
        std::string upper = EngUpperkbd_string[0][k];
        if (lower.size() == 1 && std::islower(static_cast<unsigned char>(lower[0]))) {
            EXPECT_EQ(upper, std::string(1, char(std::toupper(lower[0])))) << k;
            ++letters;
        } else {
            EXPECT_EQ(upper, lower) << k;
        }
    }
    EXPECT_EQ(letters, 26);
}

TEST(KeyboardLabels, AccentListFollowsTheAccentKeys)
{
    const std::string order = "aeiouysnz";
    for (size_t i = 0; i < order.size(); ++i) {
        int variant = 0;
        for (int v = 1; v < KBD_LATIN_VARIANTS; ++v)
            if (std::string(EngLowerkbd_string[0][kAccentKey[v]]) == std::string(1, order[i]))
                variant = v;
        ASSERT_NE(variant, 0) << order[i];
        for (int j = 0; j < 5; ++j)
            EXPECT_STREQ(EngLowerkbd_EuropeLanguageSymbol[5 * i + j],
                         EngLowerkbd_string[variant][61 + j])
                << order[i] << j;
    }
    for (int j = 0; j < 5; ++j)
        EXPECT_STREQ(EuropeLangData[j], EngLowerkbd_string[1][61 + j]);
    EXPECT_STREQ(EngLowerkbd_string[2][62], "\xC3\xA9"); // é on the bar of e
}

// The accented letters on the bar: every place holds a letter or a blank
// (no "?" left where a letter was lost), and each upper-case label is the
// upper case of the lower-case label at the same place.
TEST(KeyboardLabels, AccentsAreLettersAndUpperIsLowerRaised)
{
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    int letters = 0;
    for (int v = 1; v < KBD_LATIN_VARIANTS; ++v)
        for (int k = 61; k <= 65; ++k) {
            const char* lower = EngLowerkbd_string[v][k];
            const char* upper = EngUpperkbd_string[v][k];
            if (std::strcmp(lower, " ") == 0) {
                EXPECT_STREQ(upper, " ") << v << "/" << k;
                continue;
            }
            const wchar_t wc = OneCharacter(lower);
            ASSERT_NE(wc, L'\0') << v << "/" << k << " \"" << lower << "\"";
            EXPECT_TRUE(std::iswalpha(wc) && std::iswlower(wc))
                << v << "/" << k << " \"" << lower << "\"";
            EXPECT_EQ(std::string(upper), Utf8(std::towupper(wc))) << v << "/" << k;
            EXPECT_TRUE(std::iswupper(OneCharacter(upper))) << v << "/" << k;
            ++letters;
        }
    EXPECT_EQ(letters, 27);
    for (int i = 0; i < 45; ++i)
        EXPECT_STRNE(EngLowerkbd_EuropeLanguageSymbol[i], "?") << i;
    EXPECT_STREQ(EngLowerkbd_string[1][61], "\xC3\xA0"); // à
    EXPECT_STREQ(EuropeLangData[0], "\xC3\xA0");
    EXPECT_STREQ(EngUpperkbd_string[1][61], "\xC3\x80"); // À
    setlocale(LC_CTYPE, "C");
}

TEST(KeyboardLabels, AllNumberAndSymbolTables)
{
    for (int k = 0; k < KBD_LABEL_KEYS; ++k) {
        std::string lower = EngLowerkbd_string[0][k];
        const char* want = (k == 10 || k == 21 || k == 32) ? " " : k == 57 ? "" : lower.c_str();
        EXPECT_STREQ(AllNumEngLowerkbd_string[k], want) << k;
        std::string upper = EngUpperkbd_string[0][k];
        const char* wantUpper = k == 21 ? " Clear" : k == 32 ? " Space" : upper.c_str();
        EXPECT_STREQ(AllNumEngUpperkbd_string[k], wantUpper) << k;
    }
    // Every symbol key has its own symbol; the rest is as on the Latin keys.
    std::set<std::string> symbols;
    for (int k = 11; k <= 43; ++k)
        if (k != 21 && k != 32) {
            EXPECT_TRUE(symbols.insert(Symbolkbd_string[k]).second) << k;
        }
    for (int k = 0; k < KBD_LABEL_KEYS; ++k)
        if (k < 11 || k > 43 || k == 21 || k == 32) {
            EXPECT_STREQ(Symbolkbd_string[k], EngLowerkbd_string[0][k]) << k;
        }
}

TEST(KeyboardLabels, PinyinTables)
{
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    std::string found;
    for (int k = 0; k < KBD_LABEL_KEYS; ++k) {
        EXPECT_STREQ(TChinesekbd_string[k], SChinesekbd_string[k]) << k;
        std::string label = TChinesekbd_string[k];
        if (k >= 11 && k <= 38 && k != 21 && k != 32)
            found += label;
        else if (k == 21 || k == 32)
            EXPECT_EQ(label, k == 21 ? " Clear" : " Space");
        else
            EXPECT_STREQ(TChinesekbd_string[k], EngLowerkbd_string[0][k]) << k;
    }
    EXPECT_EQ(found, letters);
    EXPECT_STREQ(TChinesekbd_string[38], "z");
    EXPECT_STREQ(TChinesekbd_string[49], "\\");
}
