// The pinyin and Zhuyin layouts built by their factories from the layout
// tables on DirectFB's dummy system, with the resource directory and the
// generated dictionaries in the working directory: keys selected and remote
// commands sent as a host sends them; the edit box text, the candidate bar's
// texts and its pixels read back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "DfbFixture.h"
#include "ExtraEditBox.h"
#include "KbdQuickWord.h"
#include "KeyboardEngLowerMenu.h"
#include "KeyboardEngUpperMenu.h"
#include "KeyboardGlobals.h"
#include "KeyboardSymbolMenu.h"
#include "TestFiles.h"
#include "KeyboardSChineseMenu.h"
#include "KeyboardTChineseMenu.h"
#include "KeyboardTZuinMenu.h"
#include "KeyboardLabels.h"
#include "KeyboardTables.h"
#include "Platform_Lib/Graphics/ButtonParam.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"
#include "Platform_Lib/Graphics/RollingTextButton.h"
#include "Platform_Lib/Graphics/TextButton.h"
#include "ResourceFixture.h"
#include "render.h"
#include "resource.h"

using dfbtest::Pixels;
using dfbtest::ReadPixels;

using testing_support::Captured;

namespace
{

// The characters of a dictionary line (3 bytes each) for key, from the file
// the layout reads; empty when the key is not there.
std::vector<std::string> DictionaryCharacters(const char* file, const std::string& key)
{
    std::ifstream in(std::string(VELQUIN_BINARY_DIR) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos || line.substr(0, tab) != key)
            continue;
        std::vector<std::string> out;
        for (size_t i = tab + 1; i + 3 <= line.size(); i += 3)
            out.push_back(line.substr(i, 3));
        return out;
    }
    return {};
}

// The first key of a pinyin dictionary whose last page is not full, with
// more than one page.
std::string KeyWithPartialLastPage(const char* file, std::vector<std::string>* chars)
{
    std::ifstream in(std::string(VELQUIN_BINARY_DIR) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        size_t n = (line.size() - tab - 1) / 3;
        if (n > 5 && n % 5 != 0 && n % 5 < 4) {
            std::string key = line.substr(0, tab);
            *chars = DictionaryCharacters(file, key);
            return key;
        }
    }
    return "";
}

int Pages(size_t n)
{
    return int((n + 4) / 5);
}

class ChineseLayout : public testing_support::ResourceTest
{
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(OpenFont());
        g_pFont = font_;
        ASSERT_NE(nullptr, getcwd(here_, sizeof here_));
        // The layouts open their dictionaries relative to the working directory.
        ASSERT_EQ(0, chdir(VELQUIN_BINARY_DIR));
        currentValidWord = validWord_;
        validWord_[0] = '\0';
        mkdir("/usr/local/etc/tavrune", 0755);
        unlink("/usr/local/etc/tavrune/quickwordmemoryfile.ini");
        ForgetStore();
        surface_ = MakeSurface(1280, 720, DSPF_ARGB, "layout");
        Track(surface_, "layout");
    }
    void TearDown() override
    {
        if (KeyboardSubAbstractMenu* m = dynamic_cast<KeyboardSubAbstractMenu*>(menu_))
            if (m->m_pEditBox)
                m->m_pEditBox->list_free();
        Captured([&] { delete menu_; });
        currentValidWord = nullptr;
        ForgetStore();
        delete KeyboardContext::m_KCPtr;
        KeyboardContext::m_KCPtr = nullptr;
        g_pFont = nullptr;
        EXPECT_EQ(0, chdir(here_));
        ResourceTest::TearDown();
    }

    // The quick-word store as after a restart.
    static void ForgetStore()
    {
        delete KbdQuickWordSingleton::p;
        KbdQuickWordSingleton::p = nullptr;
    }

    // Builds a layout as the start menu does for a keyboard style: the
    // context's tables, the factory with the layout background, the carried
    // settings.
    template <typename Menu>
    Menu* Build(DGAbstractContainerMenuFactory& factory, int layoutIndex, int style = 0)
    {
        rows_ = KeyboardContext::ButtonTableFor(layoutIndex);
        KeyboardContext* kc = KeyboardContext::GetInstance();
        kc->m_pMsgTable = KeyboardContext::NavigationTableFor(style);
        kc->m_pWndTable = rows_;
        kc->m_nCtrlCount = KBD_CONTROL_COUNT;
        kc->m_nKbdStyle = style;
        DGContainerMenu* made = nullptr;
        Captured([&] {
            made = factory.Create(surface_, const_cast<BasicBgImageParam*>(&g_KbdLayoutBackground),
                                  nullptr);
        });
        menu_ = made;
        Menu* menu = dynamic_cast<Menu*>(made);
        EXPECT_NE(nullptr, menu);
        if (!menu)
            return nullptr;
        Captured([&] {
            menu->SetFocus(true);
            menu->setSuggestIsOnFlag(false);
            menu->setSaveToMemoryFlag(true);
            menu->setStrLength(255);
            menu->Draw(surface_);
        });
        return menu;
    }

    // Select on a control, as the remote's OK key on that key.
    std::string Select(KeyboardSubAbstractMenu* menu, int control)
    {
        return Captured([&] {
            menu->setFocusBtnId(control);
            Send(menu, CMD_SELECT);
        });
    }
    std::string Command(KeyboardSubAbstractMenu* menu, int code)
    {
        return Captured([&] { Send(menu, code); });
    }
    static void Send(KeyboardSubAbstractMenu* menu, int code)
    {
        _command_buffer cmd = {};
        cmd.type = COMMAND_TYPE_KEY;
        cmd.code = code;
        cmd.reserved = -1;
        menu->CmdExec(&cmd, nullptr);
    }
    // Letters through the pinyin layout's letter keys.
    void Type(KeyboardSubAbstractMenu* menu, const std::string& letters)
    {
        for (char c : letters)
            Select(menu, LetterKey(c));
    }
    static int LetterKey(char c)
    {
        for (int k = 11; k <= 38; ++k)
            if (TChinesekbd_string[k][0] == c && TChinesekbd_string[k][1] == '\0')
                return k;
        return -1;
    }
    static std::string Text(DGContainerMenu* menu, int control)
    {
        DGFocusControl* c = menu->GetContainedControlAt(control);
        if (DGRollingTextButton* r = dynamic_cast<DGRollingTextButton*>(c))
            return r->GetOrgText(0);
        DGAbstractTextButton* b = dynamic_cast<DGAbstractTextButton*>(c);
        return b && b->GetTextString(0) ? b->GetTextString(0) : "<none>";
    }
    static std::string Edit(KeyboardSubAbstractMenu* menu) { return menu->getString(); }

    // Pixels of a control's rectangle as the layout drew it, beside those of
    // the same row's button made afresh with text, drawn on a clean surface.
    Pixels Region(IDirectFBSurface* s, DGFocusControl* c)
    {
        IDirectFBSurface* sub = nullptr;
        DFBRectangle r = {c->m_x, c->m_y, c->m_w, c->m_h};
        s->GetSubSurface(s, &r, &sub);
        Pixels p = ReadPixels(sub);
        sub->Release(sub);
        return p;
    }
    Pixels Shown(DGContainerMenu* menu, int control)
    {
        Captured([&] { menu->Draw(surface_); });
        return Region(surface_, menu->GetContainedControlAt(control));
    }
    Pixels Reference(int control, const std::string& text)
    {
        IDirectFBSurface* s = MakeSurface(1280, 720, DSPF_ARGB, "reference");
        Track(s, "reference-" + std::to_string(control));
        DGFocusControl* c = rows_[control].factory->Create(s, 0, 0, rows_[control].param);
        DGAbstractTextButton* b = dynamic_cast<DGAbstractTextButton*>(c);
        Pixels p;
        if (b) {
            Captured([&] {
                for (int state = 0; state < 2; ++state)
                    b->SetText(state, const_cast<char*>(text.c_str()), 23, 0x100011);
                // The layout's page indicator and candidates are drawn unfocused.
                b->SetFocus(FOCUS_STATUS_NORMAL);
                c->Draw(s);
            });
            p = Region(s, c);
        }
        delete c;
        return p;
    }

    char here_[4096];
    char validWord_[KBD_VALID_WORD_SIZE];
    IDirectFBSurface* surface_ = nullptr;
    DGContainerMenu* menu_ = nullptr;
    WND_DATA* rows_ = nullptr;
};

} // namespace

TEST_F(ChineseLayout, PinyinCandidatesOfTypedLetters)
{
    const std::vector<std::string> zhong = DictionaryCharacters("UTF8-pinyin.map", "zhong");
    ASSERT_GT(zhong.size(), 10u);
    KeyboardTChineseMenu* menu =
        Build<KeyboardTChineseMenu>(KeyboardTChineseMenuFactory::theFactory, KBD_LAYOUT_TCHINESE);
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(nullptr, menu->m_ppPinyinDict) << "read on first need";

    // Letters before the pinyin is complete: z (nothing starts a page), zh, zho.
    Type(menu, "zhon");
    EXPECT_EQ("zhon", Edit(menu));
    Type(menu, "g");
    EXPECT_EQ("zhong", Edit(menu));
    const std::string indicator = "1/" + std::to_string(Pages(zhong.size()));
    EXPECT_EQ(indicator, Text(menu, 60));
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(std::to_string(k) + "." + zhong[k - 1], Text(menu, 60 + k)) << k;

    // The bar as drawn is the row's button showing those texts.
    for (int control : {60, 61, 65}) {
        const std::string text = Text(menu, control);
        Pixels want = Reference(control, text);
        ASSERT_FALSE(want.words == Reference(control, " ").words) << control << " shows ink";
        Pixels got = Shown(menu, control);
        EXPECT_TRUE(got.words == want.words) << control << " " << text;
    }

    // Paging: right on the last candidate, left on the first (the ends of
    // the bar), both wrapping around.
    const int pages = Pages(zhong.size());
    auto page = [&](int p) { return std::to_string(p) + "/" + std::to_string(pages); };
    menu->setFocusBtnId(65);
    Command(menu, CMD_RIGHT);
    EXPECT_EQ(page(2), Text(menu, 60));
    EXPECT_EQ("1." + zhong[5], Text(menu, 61));
    Pixels page2 = Shown(menu, 61);
    EXPECT_TRUE(page2.words == Reference(61, "1." + zhong[5]).words);
    menu->setFocusBtnId(61);
    Command(menu, CMD_LEFT);
    EXPECT_EQ(indicator, Text(menu, 60));
    EXPECT_EQ("1." + zhong[0], Text(menu, 61));
    Command(menu, CMD_LEFT);
    EXPECT_EQ(page(pages), Text(menu, 60));
    const size_t lastFirst = 5 * (pages - 1);
    EXPECT_EQ("1." + zhong[lastFirst], Text(menu, 61));
    menu->setFocusBtnId(65);
    Command(menu, CMD_RIGHT);
    EXPECT_EQ(indicator, Text(menu, 60));
    // Reaching the last page on button 65 puts the focus on its last candidate.
    menu->setFocusBtnId(61);
    Command(menu, CMD_LEFT);
    Command(menu, CMD_LEFT);
    menu->setFocusBtnId(65);
    Command(menu, CMD_RIGHT);
    EXPECT_EQ(page(pages), Text(menu, 60));
    const int onLast = int(zhong.size() % 5);
    EXPECT_EQ(onLast == 0 ? 61 : 60 + onLast, menu->getCurrentFocusBtnId());
    EXPECT_EQ("zhong", Edit(menu)) << "paging leaves the letters";
}

TEST_F(ChineseLayout, PinyinChoosingPutsTheCharacterInPlaceOfTheLetters)
{
    const std::vector<std::string> zhong = DictionaryCharacters("UTF8-pinyin.map", "zhong");
    const std::vector<std::string> ma = DictionaryCharacters("UTF8-pinyin.map", "ma");
    ASSERT_GT(zhong.size(), 5u);
    ASSERT_GT(ma.size(), 5u);
    KeyboardTChineseMenu* menu =
        Build<KeyboardTChineseMenu>(KeyboardTChineseMenuFactory::theFactory, KBD_LAYOUT_TCHINESE);
    ASSERT_NE(nullptr, menu);

    // Candidate button 63.
    Type(menu, "zhong");
    Select(menu, 63);
    EXPECT_EQ(zhong[2], Edit(menu));
    EXPECT_STREQ(zhong[2].c_str(), currentValidWord);
    // On-screen digit key "2" (control 1) after new letters.
    Type(menu, "ma");
    EXPECT_EQ(zhong[2] + "ma", Edit(menu));
    Select(menu, 1);
    EXPECT_EQ(zhong[2] + ma[1], Edit(menu));
    // Remote digit 4 after new letters.
    Type(menu, "zhong");
    Command(menu, CMD_DIGIT_4);
    EXPECT_EQ(zhong[2] + ma[1] + zhong[3], Edit(menu));
    // The candidates stay: another digit chooses again.
    Command(menu, CMD_DIGIT_1);
    EXPECT_EQ(zhong[2] + ma[1] + zhong[3] + zhong[0], Edit(menu));
    // The next letter starts a new pinyin.
    Type(menu, "m");
    EXPECT_EQ(zhong[2] + ma[1] + zhong[3] + zhong[0] + "m", Edit(menu));
    EXPECT_EQ(0, strcmp(menu->m_InputString, "m"));
}

TEST_F(ChineseLayout, PinyinDigitsBeyondThePageAndTheEighthLetter)
{
    std::vector<std::string> chars;
    const std::string key = KeyWithPartialLastPage("UTF8-pinyin.map", &chars);
    ASSERT_FALSE(key.empty());
    KeyboardTChineseMenu* menu =
        Build<KeyboardTChineseMenu>(KeyboardTChineseMenuFactory::theFactory, KBD_LAYOUT_TCHINESE);
    ASSERT_NE(nullptr, menu);
    Type(menu, key);
    ASSERT_EQ(std::to_string(1) + "/" + std::to_string(Pages(chars.size())), Text(menu, 60));
    menu->setFocusBtnId(61);
    Command(menu, CMD_LEFT); // the last page
    const int onLast = int(chars.size() % 5);
    for (int d = 1; d <= 5; ++d)
        EXPECT_EQ(d <= onLast ? std::to_string(d) + "." + chars[chars.size() - onLast + d - 1]
                              : " ",
                  Text(menu, 60 + d))
            << d;
    // Digits beyond the page's candidates (remote and on-screen keys), and 0.
    for (int d = onLast + 1; d <= 5; ++d) {
        Command(menu, CMD_DIGIT_0 + d);
        Select(menu, d - 1);
        EXPECT_EQ(key, Edit(menu)) << d;
    }
    Command(menu, CMD_DIGIT_0);
    EXPECT_EQ(key, Edit(menu));
    Command(menu, CMD_DIGIT_0 + onLast);
    EXPECT_EQ(chars.back(), Edit(menu));

    // Seven letters, then the eighth refused.
    Type(menu, "zhuangz");
    EXPECT_EQ(chars.back() + "zhuangz", Edit(menu));
    std::string out = Select(menu, LetterKey('h'));
    EXPECT_NE(std::string::npos,
              out.find("the enter has reached MaxLength[7],can not enter a letter anymore"));
    EXPECT_EQ(chars.back() + "zhuangz", Edit(menu));
    EXPECT_EQ(7, menu->m_LetterCount);
}

TEST_F(ChineseLayout, PinyinDeleteClearAndTheSimplifiedLayout)
{
    const std::vector<std::string> zhong = DictionaryCharacters("UTF8-pinyinSCH.map", "zhong");
    const std::vector<std::string> zhon = DictionaryCharacters("UTF8-pinyinSCH.map", "zhon");
    ASSERT_GT(zhong.size(), 5u);
    ASSERT_TRUE(zhon.empty());
    KeyboardSChineseMenu* menu =
        Build<KeyboardSChineseMenu>(KeyboardSChineseMenuFactory::theFactory, KBD_LAYOUT_SCHINESE);
    ASSERT_NE(nullptr, menu);
    // A digit key without letters is text, and the last valid word.
    Select(menu, 4);
    EXPECT_EQ("5", Edit(menu));
    EXPECT_STREQ("5", currentValidWord);
    // The remote digit without letters does nothing.
    Command(menu, CMD_DIGIT_7);
    EXPECT_EQ("5", Edit(menu));

    Type(menu, "zhong");
    EXPECT_EQ("1." + zhong[0], Text(menu, 61));
    Command(menu, CMD_STOP); // zhon: no candidates
    EXPECT_EQ("5zhon", Edit(menu));
    EXPECT_EQ(" ", Text(menu, 61));
    Type(menu, "g");
    EXPECT_EQ("1." + zhong[0], Text(menu, 61));
    // After a choice by button the first delete drops the old input and
    // the candidates, the next the chosen character.
    Select(menu, 62);
    EXPECT_EQ("5" + zhong[1], Edit(menu));
    Command(menu, CMD_STOP);
    EXPECT_EQ("5" + zhong[1], Edit(menu));
    EXPECT_EQ(" ", Text(menu, 61));
    Command(menu, CMD_STOP);
    EXPECT_EQ("5", Edit(menu));
    // Clear takes the letters, the candidates and the text.
    Type(menu, "zhong");
    Select(menu, 21);
    EXPECT_EQ("", Edit(menu));
    EXPECT_EQ(" ", Text(menu, 61));
    EXPECT_EQ(0, menu->m_LetterCount);
    // Typed characters and backspace commands change nothing.
    Type(menu, "ma");
    Command(menu, CMD_CHAR);
    Command(menu, CMD_BACKSPACE);
    EXPECT_EQ("ma", Edit(menu));
    // A punctuation key ends the pinyin and goes in as it is.
    Select(menu, 47);
    EXPECT_EQ("@", Edit(menu));
    EXPECT_STREQ("@", currentValidWord);
}

TEST_F(ChineseLayout, ZhuyinCandidatesOfToneAndSpecialSpellings)
{
    KeyboardTZuinMenu* menu =
        Build<KeyboardTZuinMenu>(KeyboardTZuinMenuFactory::theFactory, KBD_LAYOUT_TZUIN);
    ASSERT_NE(nullptr, menu);
    ASSERT_GT(menu->m_EntryCount, 1000) << "read at construction";
    struct Case {
        std::vector<int> keys; // controls of the symbols
        const char* shown;     // pending input in the edit box
        const char* key;       // dictionary key of the candidates
    };
    // ㄅ0 ㄇ2 ㄉ4 ㄌ7 ㄐ12 ㄒ14 ㄓ15 ㄙ22 一23 ㄨ24 ㄩ25 ㄚ26 ㄟ31 ㄡ34 ㄣ36 ㄥ38 ˇ40 ˋ41 ˊ42
    const Case cases[] = {
        {{2, 26, 40}, "ㄇㄚˇ", "ma4"},
        {{2, 26, 41}, "ㄇㄚˋ", "ma3"},
        {{15}, "ㄓ", "zhi"},
        {{22}, "ㄙ", "si"},
        {{23, 36}, "一ㄣ", "yin"},
        {{25, 38}, "ㄩㄥ", "yong"},
        {{12, 25, 38}, "ㄐㄩㄥ", "jiong"},
        {{14, 25}, "ㄒㄩ", "xu"},
        {{4, 24, 38}, "ㄉㄨㄥ", "dong"},
        {{15, 24, 31}, "ㄓㄨㄟ", "zhui"},
        {{7, 23, 34, 42}, "ㄌ一ㄡˊ", "liu2"},
    };
    for (const Case& c : cases) {
        Command(menu, CMD_STOP); // drops any pending input
        menu->setString(const_cast<char*>(""));
        for (int k : c.keys)
            Select(menu, k);
        EXPECT_EQ(c.shown, Edit(menu)) << c.key;
        ASSERT_GE(menu->m_CurEntry, 0) << c.key;
        EXPECT_STREQ(c.key, menu->m_ppZuinKeys[menu->m_CurEntry]) << c.key;
        const std::vector<std::string> chars =
            DictionaryCharacters("UTF8-pinyinwithtone.map", c.key);
        ASSERT_FALSE(chars.empty()) << c.key;
        EXPECT_EQ(" 1." + chars[0], Text(menu, 61)) << c.key;
        EXPECT_EQ("1/" + std::to_string(Pages(chars.size())), Text(menu, 60)) << c.key;
        EXPECT_EQ(std::string(c.shown) + "->1/" + std::to_string(Pages(chars.size())),
                  menu->m_ReferString[0])
            << c.key;
    }
}

TEST_F(ChineseLayout, ZhuyinChoosingAndDeleting)
{
    const std::vector<std::string> ma4 = DictionaryCharacters("UTF8-pinyinwithtone.map", "ma4");
    ASSERT_GT(ma4.size(), 1u);
    KeyboardTZuinMenu* menu =
        Build<KeyboardTZuinMenu>(KeyboardTZuinMenuFactory::theFactory, KBD_LAYOUT_TZUIN);
    ASSERT_NE(nullptr, menu);
    for (int k : {2, 26, 40})
        Select(menu, k);
    EXPECT_EQ("ㄇㄚˇ", Edit(menu));
    // A refused symbol after the tone mark (two bytes) shows the same input
    // again, not a symbol more.
    Select(menu, 41);
    Select(menu, 4);
    EXPECT_EQ("ㄇㄚˇ", Edit(menu));
    // The drawn bar is the row's buttons with those texts.
    Pixels want = Reference(61, " 1." + ma4[0]);
    ASSERT_FALSE(want.words == Reference(61, " ").words) << "shows ink";
    EXPECT_TRUE(Shown(menu, 61).words == want.words);
    // A remote digit replaces the symbols by the character; the candidates go.
    Command(menu, CMD_DIGIT_2);
    EXPECT_EQ(ma4[1], Edit(menu));
    EXPECT_EQ(" ", Text(menu, 61));
    Command(menu, CMD_DIGIT_1);
    EXPECT_EQ(ma4[1], Edit(menu)) << "nothing left to choose";
    // A symbol refused by the rules leaves the input (ㄉㄜ then ㄛ).
    for (int k : {4, 28, 27})
        Select(menu, k);
    EXPECT_EQ(ma4[1] + "ㄉㄜ", Edit(menu));
    // After ㄅ, ㄉ (same class) replaces it.
    Command(menu, CMD_STOP);
    EXPECT_EQ(ma4[1], Edit(menu)) << "delete drops all pending symbols";
    Select(menu, 0);
    Select(menu, 4);
    EXPECT_EQ(ma4[1] + "ㄉ", Edit(menu));
    Command(menu, CMD_STOP);
    Command(menu, CMD_STOP);
    EXPECT_EQ("", Edit(menu)) << "the second delete takes a character";
    // Choice by candidate button keeps the candidates.
    for (int k : {2, 26, 40})
        Select(menu, k);
    Select(menu, 61);
    EXPECT_EQ(ma4[0], Edit(menu));
    EXPECT_STREQ(ma4[0].c_str(), currentValidWord);
    EXPECT_EQ(" 1." + ma4[0], Text(menu, 61));
}

TEST_F(ChineseLayout, HistoryBarAndQuickMode)
{
    const std::vector<std::string> ma = DictionaryCharacters("UTF8-pinyin.map", "ma");
    KeyboardTChineseMenu* menu =
        Build<KeyboardTChineseMenu>(KeyboardTChineseMenuFactory::theFactory, KBD_LAYOUT_TCHINESE);
    ASSERT_NE(nullptr, menu);
    Captured([&] {
        menu->setQuickWordString(KbdQuickWordSingleton::QUICK_WORD_MEMORY_FILE,
                                 const_cast<char*>("abc"));
        menu->getHistory();
        menu->setReferBarIndex(0);
    });
    // Before the first letter the bar is the layout base's quick words.
    Select(menu, 61);
    EXPECT_EQ("abc", Edit(menu));
    // Letters, then the history key: the letters and candidates go, the bar
    // shows the history, and its button puts the word in.
    Type(menu, "ma");
    EXPECT_EQ("1." + ma[0], Text(menu, 61));
    Select(menu, 10);
    EXPECT_EQ("abc", Edit(menu));
    EXPECT_EQ("1.abc", Text(menu, 61));
    Select(menu, 61);
    EXPECT_EQ("abcabc", Edit(menu));
    EXPECT_STREQ("abc", currentValidWord);
    // A history button without a word does nothing.
    Select(menu, 63);
    EXPECT_EQ("abcabc", Edit(menu));
    // The next letter brings the candidates back.
    Type(menu, "ma");
    EXPECT_EQ("1." + ma[0], Text(menu, 61));
    Command(menu, CMD_DIGIT_1);
    EXPECT_EQ("abcabc" + ma[0], Edit(menu));
}

TEST_F(ChineseLayout, WithoutDictionaryFiles)
{
    ASSERT_EQ(0, chdir(testing_support::MakeTempDir("nodict").c_str()));
    KeyboardTChineseMenu* pinyin =
        Build<KeyboardTChineseMenu>(KeyboardTChineseMenuFactory::theFactory, KBD_LAYOUT_TCHINESE);
    ASSERT_NE(nullptr, pinyin);
    // Letters still go in; no candidates; each letter tries the file again.
    std::string out = Select(pinyin, LetterKey('m'));
    out += Select(pinyin, LetterKey('a'));
    EXPECT_EQ("ma", Edit(pinyin));
    EXPECT_EQ(" ", Text(pinyin, 61));
    EXPECT_EQ(nullptr, pinyin->m_ppPinyinDict);
    size_t loads = 0;
    for (size_t at = out.find("LoadPYDict"); at != std::string::npos;
         at = out.find("LoadPYDict", at + 1))
        ++loads;
    EXPECT_EQ(2u, loads);
    Command(pinyin, CMD_DIGIT_1);
    EXPECT_EQ("ma", Edit(pinyin));
    pinyin->m_pEditBox->list_free();
    Captured([&] { delete menu_; });
    menu_ = nullptr;

    KeyboardTZuinMenu* zhuyin =
        Build<KeyboardTZuinMenu>(KeyboardTZuinMenuFactory::theFactory, KBD_LAYOUT_TZUIN);
    ASSERT_NE(nullptr, zhuyin);
    EXPECT_EQ(0, zhuyin->m_EntryCount);
    Select(zhuyin, 2);
    Select(zhuyin, 26);
    EXPECT_EQ("", Edit(zhuyin)) << "no symbol sequence is acceptable";
    EXPECT_EQ(" ", Text(zhuyin, 61));
}

TEST_F(ChineseLayout, ZhuyinPagingMovesTheFocusOnTheLastPage)
{
    KeyboardTZuinMenu* menu =
        Build<KeyboardTZuinMenu>(KeyboardTZuinMenuFactory::theFactory, KBD_LAYOUT_TZUIN);
    ASSERT_NE(nullptr, menu);
    // Candidates on the last page: 0 (a full page) and 1 to 4.
    for (int onLast = 0; onLast < 5; ++onLast) {
        int entry = -1;
        for (int i = 0; i < menu->m_EntryCount && entry < 0; ++i)
            if (*menu->m_ppZuinEntries[i]->count > 5 &&
                *menu->m_ppZuinEntries[i]->count % 5 == onLast)
                entry = i;
        ASSERT_GE(entry, 0) << onLast;
        const int n = *menu->m_ppZuinEntries[entry]->count;
        const int pages = Pages(size_t(n));
        // Candidates of that key on the bar, on the page before the last; the
        // focus on 65.
        menu->m_CurEntry = entry;
        menu->m_CurPage = pages - 2;
        Captured([&] {
            menu->ClearReferenced();
            menu->AppendReference(menu->m_CurPage);
            menu->setReferBarIndex(3);
        });
        menu->setFocusBtnId(65);
        Command(menu, CMD_RIGHT);
        EXPECT_EQ(pages - 1, menu->m_CurPage) << n;
        EXPECT_EQ(onLast == 0 ? 61 : 60 + onLast, menu->getCurrentFocusBtnId()) << n;
        EXPECT_EQ(std::to_string(pages) + "/" + std::to_string(pages), Text(menu, 60)) << n;
        // Down again from the last page wraps to the first.
        menu->setFocusBtnId(65);
        Command(menu, CMD_RIGHT);
        EXPECT_EQ(0, menu->m_CurPage) << n;
        EXPECT_EQ(" 1." + std::string(menu->m_ppZuinEntries[entry]->characters[0]), Text(menu, 61));
    }
    // A typed character command changes nothing.
    Select(menu, 2);
    Command(menu, CMD_CHAR);
    Command(menu, CMD_BACKSPACE);
    EXPECT_EQ("ㄇ", Edit(menu));
}

// Once the candidates are dropped, paging at the ends of the bar brings
// nothing back and digits choose nothing.
TEST_F(ChineseLayout, ZhuyinDroppedCandidatesStayGone)
{
    const std::vector<std::string> zhong = DictionaryCharacters("UTF8-pinyinwithtone.map", "zhong");
    ASSERT_GT(zhong.size(), 5u);
    struct Case {
        const char* how;
        int control; // selected to drop them, or -1
        int code;    // else this command
        std::string left;
    };
    const Case cases[] = {
        {"delete", -1, CMD_STOP, ""},
        {"remote digit", -1, CMD_DIGIT_2, zhong[1]},
        {"clear key", 21, 0, ""},
        {"punctuation key", 46, 0, "."},
    };
    for (const Case& c : cases) {
        KeyboardTZuinMenu* menu =
            Build<KeyboardTZuinMenu>(KeyboardTZuinMenuFactory::theFactory, KBD_LAYOUT_TZUIN);
        ASSERT_NE(nullptr, menu);
        for (int k : {15, 24, 38})
            Select(menu, k);
        ASSERT_EQ(" 1." + zhong[0], Text(menu, 61)) << c.how;
        if (c.control >= 0)
            Select(menu, c.control);
        else
            Command(menu, c.code);
        EXPECT_EQ(c.left, Edit(menu)) << c.how;
        for (int focus : {65, 61}) {
            menu->setFocusBtnId(focus);
            Command(menu, focus == 65 ? CMD_RIGHT : CMD_LEFT);
            EXPECT_EQ(" ", Text(menu, 60)) << c.how << " " << focus;
            EXPECT_EQ(" ", Text(menu, 61)) << c.how << " " << focus;
        }
        Command(menu, CMD_DIGIT_1);
        EXPECT_EQ(c.left, Edit(menu)) << c.how;
        menu->m_pEditBox->list_free();
        Captured([&] { delete menu_; });
        menu_ = nullptr;
    }
}

// A dictionary line with a key and no characters: the key is found but
// offers no candidate, and the page stays the first whichever way one pages.
TEST_F(ChineseLayout, PinyinEntryWithoutCharacters)
{
    const std::string dir = testing_support::MakeTempDir("emptyentry");
    std::string text;
    for (char initial : std::string("abcdefghjklmnopqrstwxy"))
        text += std::string(1, initial) + "a\t阿\n";
    text += "zha\t\nzhan\t站戰\n";
    {
        std::ofstream out(dir + "/UTF8-pinyin.map");
        out << text;
    }
    ASSERT_EQ(0, chdir(dir.c_str()));
    KeyboardTChineseMenu* menu =
        Build<KeyboardTChineseMenu>(KeyboardTChineseMenuFactory::theFactory, KBD_LAYOUT_TCHINESE);
    ASSERT_NE(nullptr, menu);
    Type(menu, "zha");
    ASSERT_EQ("1/0", Text(menu, 60));
    const struct {
        int focus;
        int code;
    } moves[] = {{61, CMD_LEFT}, {65, CMD_RIGHT}, {61, CMD_LEFT}};
    for (const auto& m : moves) {
        menu->setFocusBtnId(m.focus);
        Command(menu, m.code);
        EXPECT_EQ(0, menu->m_CurPage) << m.focus;
        EXPECT_EQ("1/0", Text(menu, 60)) << m.focus;
        for (int k = 61; k <= 65; ++k)
            EXPECT_EQ(" ", Text(menu, k)) << m.focus << " " << k;
    }
    for (int d = 0; d <= 9; ++d)
        Command(menu, CMD_DIGIT_0 + d);
    Select(menu, 1); // on-screen "2"
    EXPECT_EQ("zha", Edit(menu));
    // The next letter looks up zhan.
    Type(menu, "n");
    EXPECT_EQ("1/1", Text(menu, 60));
    EXPECT_EQ("1.站", Text(menu, 61));
    Command(menu, CMD_DIGIT_2);
    EXPECT_EQ("戰", Edit(menu));
}

// A full edit box refuses a letter or symbol: it is not pending input, so a
// candidate chosen later replaces exactly the pending input the box holds,
// and a candidate that does not fit in its place leaves it standing.
TEST_F(ChineseLayout, FullEditBoxKeepsThePendingInputToWhatItHolds)
{
    const std::vector<std::string> zha = DictionaryCharacters("UTF8-pinyin.map", "zha");
    const std::vector<std::string> ma = DictionaryCharacters("UTF8-pinyinwithtone.map", "ma");
    ASSERT_FALSE(zha.empty());
    ASSERT_FALSE(ma.empty());
    const int kDigit1 = -1; // the remote's digit 1
    auto letters = [](const std::string& s) {
        std::vector<int> keys;
        for (char c : s)
            keys.push_back(LetterKey(c));
        return keys;
    };
    auto join = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Pinyin: 0 "1", 1 "2", 2 "3", 3 "4". Zhuyin: 45 "-", 50 "www.", 2 ㄇ,
    // 26 ㄚ, 40 ˇ.
    const std::vector<int> typed12 = {0, 1}, typed1234 = {0, 1, 2, 3};
    struct Case {
        const char* what;
        bool zhuyin;
        unsigned maximum; // bytes of text and terminator
        std::vector<int> keys;
        std::string text; // the edit box at the end
        bool offered;     // candidates still on the bar
    };
    const Case cases[] = {
        {"pinyin: n and g refused, zho has no candidates", false, 6,
         join(typed12, join(letters("zhong"), {kDigit1})), "12zho", false},
        {"pinyin: n refused, zha's candidate by digit", false, 6,
         join(typed12, join(letters("zhan"), {kDigit1})), "12" + zha[0], true},
        {"pinyin: n refused, zha's candidate by button", false, 6,
         join(typed12, join(letters("zhan"), {61})), "12" + zha[0], true},
        {"pinyin: a character wider than the letter it replaces", false, 6,
         join(typed1234, join(letters("a"), {kDigit1, 61})), "1234a", true},
        {"zhuyin: the final refused, no candidates for the initial",
         true,
         8,
         {50, 2, 26, kDigit1},
         "www.ㄇ",
         false},
        {"zhuyin: the tone refused, ma's candidate by digit",
         true,
         8,
         {45, 2, 26, 40, kDigit1},
         "-" + ma[0],
         false},
        {"zhuyin: the tone refused, ma's candidate by button",
         true,
         8,
         {45, 2, 26, 40, 61},
         "-" + ma[0],
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyboardSubAbstractMenu* menu =
            c.zhuyin ? static_cast<KeyboardSubAbstractMenu*>(Build<KeyboardTZuinMenu>(
                           KeyboardTZuinMenuFactory::theFactory, KBD_LAYOUT_TZUIN))
                     : Build<KeyboardTChineseMenu>(KeyboardTChineseMenuFactory::theFactory,
                                                   KBD_LAYOUT_TCHINESE);
        ASSERT_NE(nullptr, menu);
        Captured([&] { menu->setStrLength(c.maximum); });
        for (int k : c.keys) {
            if (k == kDigit1)
                Command(menu, CMD_DIGIT_1);
            else
                Select(menu, k);
        }
        EXPECT_EQ(c.text, Edit(menu));
        EXPECT_EQ(c.offered, Text(menu, 61) != " ") << Text(menu, 61);
        menu->m_pEditBox->list_free();
        Captured([&] { delete menu_; });
        menu_ = nullptr;
    }
}

namespace
{

struct Box {
    int x, y, w, h;
};

// The pixels of a rectangle of a surface, row by row.
std::vector<uint32_t> Crop(IDirectFBSurface* s, const Box& b)
{
    std::vector<uint32_t> out;
    void* data = nullptr;
    int pitch = 0;
    if (s->Lock(s, DSLF_READ, &data, &pitch) != DFB_OK)
        return out;
    for (int y = 0; y < b.h; ++y) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(static_cast<const char*>(data) + (b.y + y) * pitch);
        out.insert(out.end(), row + b.x, row + b.x + b.w);
    }
    s->Unlock(s);
    return out;
}

// Pixels of the picture's inside (a margin of `inset` left out) that differ
// from its most common colour there: a label or an icon on a plain face.
int InkPixels(const std::vector<uint32_t>& p, const Box& b, int inset)
{
    std::map<uint32_t, int> count;
    int total = 0;
    for (int y = inset; y < b.h - inset; ++y)
        for (int x = inset; x < b.w - inset; ++x, ++total)
            ++count[p[(size_t)y * b.w + x] & 0xFFFFFF];
    int most = 0;
    for (auto& c : count)
        most = std::max(most, c.second);
    return total - most;
}

// Image ids whose picture carries a label or an icon (a mark in the image table).
std::map<int, std::string> MarkedImages()
{
    std::map<int, std::string> marked;
    std::ifstream in(testing_support::SourcePath("resources/images.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string v; std::getline(fields, v, '\t');)
            f.push_back(v);
        if (f.size() == 6 && f[5] != "-")
            marked[std::stoi(f[0])] = f[5];
    }
    return marked;
}

DGAbstractContainerMenuFactory* LayoutFactory(int layout)
{
    DGAbstractContainerMenuFactory* factories[KBD_LAYOUT_COUNT] = {
        &KeyboardEngLowerMenuFactory::theFactory, &KeyboardEngUpperMenuFactory::theFactory,
        &KeyboardSymbolMenuFactory::theFactory,   &KeyboardTZuinMenuFactory::theFactory,
        &KeyboardTChineseMenuFactory::theFactory, &KeyboardSChineseMenuFactory::theFactory,
    };
    return factories[layout];
}

const uint32_t kFocusFill = 0xF2B33D; // the focused keys' face

// Every layout's keys in the full, number and masked styles, each control
// the focus can reach drawn unfocused and focused over the bare keyboard
// background.
class KeyboardPictures : public ChineseLayout
{
protected:
    void SetUp() override
    {
        ChineseLayout::SetUp();
        if (HasFatalFailure())
            return;
        bare_ = MakeSurface(1280, 720, DSPF_ARGB, "bare");
        std::string bg = std::string(VELQUIN_BINARY_DIR) + "/Resource/" + image_filename[111];
        HRESULT r = HR_FAIL;
        Captured([&] { r = DG_DrawPngFile(bare_, 0, 0, const_cast<char*>(bg.c_str()), nullptr); });
        ASSERT_EQ(HR_OK, r);
    }
    KeyboardSubAbstractMenu* Open(int layout, int style)
    {
        if (KeyboardSubAbstractMenu* m = dynamic_cast<KeyboardSubAbstractMenu*>(menu_)) {
            if (m->m_pEditBox)
                m->m_pEditBox->list_free();
            Captured([&] { delete menu_; });
            menu_ = nullptr;
        }
        return Build<KeyboardSubAbstractMenu>(*LayoutFactory(layout), layout, style);
    }

    // Control i drawn in one state over the bare background, the layout's
    // focus on it (focused) or on the control `other` (unfocused): the layout
    // gives the edit box its focus image itself.
    std::vector<uint32_t> Picture(int i, bool focused, int other)
    {
        DGFocusControl* c = menu_->GetContainedControlAt(i);
        Box b = BoxOf(c);
        int was = c->m_status;
        KeyboardSubAbstractMenu* layout = dynamic_cast<KeyboardSubAbstractMenu*>(menu_);
        Captured([&] { layout->setFocusBtnId(focused ? i : other); });
        DFBRectangle r = {b.x, b.y, b.w, b.h};
        surface_->SetBlittingFlags(surface_, DSBLIT_NOFX);
        surface_->Blit(surface_, bare_, &r, b.x, b.y);
        Captured([&] {
            c->SetFocus(focused ? FOCUS_STATUS_FOCUSED : FOCUS_STATUS_NORMAL);
            c->Draw(surface_);
            c->SetFocus(was);
        });
        return Crop(surface_, b);
    }
    static Box BoxOf(DGFocusControl* c) { return {c->m_x, c->m_y, c->m_w, c->m_h}; }

    // Controls some navigation entry of the style leads to.
    static std::vector<bool> Reachable(int style)
    {
        std::vector<bool> reach(KBD_CONTROL_COUNT, false);
        MSG_TABLE* table = KeyboardContext::NavigationTableFor(style);
        for (int i = 0; i < KBD_CONTROL_COUNT; ++i)
            for (int d = 0; d < MSG_DIR_COUNT; ++d) {
                int next = table[i].item[d].next;
                if (next >= 0 && next < KBD_CONTROL_COUNT)
                    reach[next] = true;
            }
        return reach;
    }
    // The unfocused and focused image ids of a control's record (-1: none).
    std::pair<int, int> Images(int layout, int control, DGFocusControl* c)
    {
        const WND_DATA& row = KeyboardContext::ButtonTableFor(layout)[control];
        if (dynamic_cast<DGRollingTextButton*>(c)) {
            auto* p = static_cast<RollingTextButtonParam*>(row.param);
            return {(int)p->word[RTBP_BACKGROUND_0], (int)p->word[RTBP_BACKGROUND_0 + 1]};
        }
        if (dynamic_cast<DGAbstractTextButton*>(c)) {
            auto* p = static_cast<TextButtonStyleParam*>(row.param);
            return {(int)p->word[TBSP_BACKGROUND_0], (int)p->word[TBSP_BACKGROUND_1]};
        }
        return {-1, -1};
    }

    IDirectFBSurface* bare_ = nullptr;
};

TEST_F(KeyboardPictures, EveryKeyShowsItsFocusAndItsMeaning)
{
    const std::map<int, std::string> marked = MarkedImages();
    ASSERT_FALSE(marked.empty());
    std::map<int, int> markedSeen;
    for (int style : {0, 3, 5}) {
        const std::vector<bool> reach = Reachable(style);
        for (int layout = 0; layout < KBD_LAYOUT_COUNT; ++layout) {
            SCOPED_TRACE(testing::Message() << "style " << style << ", layout " << layout);
            KeyboardSubAbstractMenu* menu = Open(layout, style);
            ASSERT_NE(nullptr, menu);
            for (int i = 0; i < KBD_CONTROL_COUNT; ++i) {
                DGFocusControl* c = menu->GetContainedControlAt(i);
                if (!c || !reach[i] || c->m_status == FOCUS_STATUS_DISABLED || c->m_w <= 0 ||
                    c->m_h <= 0 || !c->IsVisible())
                    continue;
                SCOPED_TRACE(testing::Message() << "control " << i);
                const Box b = BoxOf(c);
                const int other = i == 0 ? 1 : 0;
                const std::vector<uint32_t> unfocused = Picture(i, false, other);
                const std::vector<uint32_t> focused = Picture(i, true, other);
                const std::vector<uint32_t> bare = Crop(bare_, b);
                EXPECT_TRUE(unfocused != focused) << "focus not shown";
                EXPECT_TRUE(bare != unfocused) << "unfocused: the bare background";
                EXPECT_TRUE(bare != focused) << "focused: the bare background";
                const std::pair<int, int> images = Images(layout, i, c);
                const std::pair<int, const std::vector<uint32_t>*> states[] = {
                    {images.first, &unfocused}, {images.second, &focused}};
                for (auto& s : states) {
                    auto m = marked.find(s.first);
                    if (m == marked.end())
                        continue;
                    ++markedSeen[s.first];
                    EXPECT_GE(InkPixels(*s.second, b, 5), 20)
                        << "image " << s.first << " (" << m->second << ") shows no mark";
                }
            }
        }
    }
    // Each meaning a viewer meets on the keyboard was looked at.
    for (int id : {97, 98, 105, 106, 107, 109, 116, 117, 118, 119, 120, 122, 123, 125})
        EXPECT_GT(markedSeen[id], 0) << "image " << id << " was not drawn by any control";
}

// The candidate buttons of the pinyin and Zhuyin layouts draw the 144 x 44
// focus image into their 144 x 37 box: focused, the face covers the box.
TEST_F(KeyboardPictures, FocusedCandidateShowsTheFocusFace)
{
    for (int layout : {3, 4, 5}) {
        SCOPED_TRACE(testing::Message() << "layout " << layout);
        KeyboardSubAbstractMenu* menu = Open(layout, 0);
        ASSERT_NE(nullptr, menu);
        for (int i = 61; i <= 65; ++i) {
            SCOPED_TRACE(testing::Message() << "control " << i);
            DGFocusControl* c = menu->GetContainedControlAt(i);
            ASSERT_NE(nullptr, c);
            const Box b = BoxOf(c);
            ASSERT_EQ(144, b.w);
            ASSERT_EQ(37, b.h);
            const std::vector<uint32_t> focused = Picture(i, true, 0);
            int fill = 0;
            std::vector<bool> rows(b.h, false), columns(b.w, false);
            for (int y = 0; y < b.h; ++y)
                for (int x = 0; x < b.w; ++x)
                    if ((focused[(size_t)y * b.w + x] & 0xFFFFFF) == kFocusFill) {
                        ++fill;
                        rows[y] = columns[x] = true;
                    }
            EXPECT_GT(fill, b.w * b.h * 3 / 4);
            for (int y = 3; y < b.h - 3; ++y)
                EXPECT_TRUE(rows[y]) << "row " << y;
            for (int x = 3; x < b.w - 3; ++x)
                EXPECT_TRUE(columns[x]) << "column " << x;
            const std::vector<uint32_t> unfocused = Picture(i, false, 0);
            int unfocusedFill = 0;
            for (uint32_t p : unfocused)
                unfocusedFill += (p & 0xFFFFFF) == kFocusFill;
            EXPECT_EQ(0, unfocusedFill);
        }
    }
}

} // namespace
