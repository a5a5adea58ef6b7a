// The Latin and symbol layouts built by their factories from the keyboard's
// tables, driven by command records as the start menu passes them on, on
// DirectFB's dummy system with the assembled resource directory: focus
// moves by the navigation tables, keys typed into the edit box, the case
// switch and the symbol layout, the accented letters, delete and clear at
// the cursor, the exit reasons, quick words through the layout (file and
// history bar) and suggestions from a host provider, read back from texts
// and from the drawn pixels.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "DfbFixture.h"
#include "IKeyboardSuggestion.h"
#include "KbdQuickWord.h"
#include "KeyboardEngLowerMenu.h"
#include "KeyboardEngUpperMenu.h"
#include "KeyboardLabels.h"
#include "KeyboardSymbolMenu.h"
#include "KeyboardTables.h"
#include "Platform_Lib/Graphics/RollingTextButton.h"
#include "Platform_Lib/Graphics/TextButton.h"
#include "ResourceFixture.h"
#include "TestFiles.h"
#include "render.h"
#include "resource.h"

using dfbtest::Pixels;
using dfbtest::ReadPixels;
typedef KeyboardSubAbstractMenu Menu;

using testing_support::Captured;

namespace
{

const char kQuickFile[] = "/usr/local/etc/tavrune/quickwordmemoryfile.ini";
const int kScreenW = 1280, kScreenH = 720;
// The edit box (control 66) and its text line as the layouts set it up.
const int kBoxX = 185, kBoxY = 247, kBoxW = 904, kBoxH = 57;
const int kLineX = kBoxX + 16, kLineY = kBoxY + 10, kLineW = 700, kLineH = 36;

char* C(const char* s)
{
    return const_cast<char*>(s);
}

struct Rect {
    int x, y, w, h;
};

// Columns of the rectangle in which the two pictures differ, as [first,last]
// runs.
std::string DiffColumns(const Pixels& a, const Pixels& b, Rect r)
{
    std::string out;
    for (int x = r.x; x < r.x + r.w; ++x) {
        auto differs = [&](int col) {
            for (int y = r.y; y < r.y + r.h; ++y)
                if (a.at(col, y) != b.at(col, y))
                    return true;
            return false;
        };
        if (!differs(x))
            continue;
        int start = x;
        while (x + 1 < r.x + r.w && differs(x + 1))
            ++x;
        out += "[" + std::to_string(start) + "," + std::to_string(x) + "]";
    }
    return out;
}

// First and last column of DiffColumns' runs; false when there are none.
bool Extent(const std::string& cols, int* first, int* last)
{
    if (cols.empty())
        return false;
    *first = atoi(cols.c_str() + 1);
    *last = atoi(cols.c_str() + cols.rfind(',') + 1);
    return true;
}

bool SameRect(const Pixels& a, Rect ra, const Pixels& b, Rect rb)
{
    for (int y = 0; y < ra.h; ++y)
        for (int x = 0; x < ra.w; ++x)
            if (a.at(ra.x + x, ra.y + y) != b.at(rb.x + x, rb.y + y))
                return false;
    return true;
}

// A host suggestion provider that records its calls.
class Provider : public IKeyboardSuggestion
{
public:
    int GetSuggestNum(const char* text) override
    {
        calls.push_back(std::string("num:") + text);
        return num;
    }
    const char* GetSuggestString(const char* text, int i) override
    {
        calls.push_back(std::string("string:") + text + ":" + std::to_string(i));
        return i < int(strings.size()) ? strings[i] : nullptr;
    }
    const char* GetSuggestResult(const char* text, int i) override
    {
        calls.push_back(std::string("result:") + text + ":" + std::to_string(i));
        if (echo)
            return text; // the edit box's own buffer
        return result;
    }
    void CloseSuggest() override { calls.push_back("close"); }

    int num = 0;
    std::vector<const char*> strings;
    const char* result = nullptr;
    bool echo = false;
    std::vector<std::string> calls;
};

// What the start menu carries into a new layout.
struct Carried {
    const char* text = "";
    int focus = 11;
    int cursor = -1; // -1: the end of the text
    int referBar = 0;
    unsigned char europe = 0;
    bool save = true;
    IKeyboardSuggestion* provider = nullptr;
    unsigned maxLength = 255;
};

class LatinLayout : public testing_support::ResourceTest
{
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(OpenFont());
        g_pFont = font_;
        currentValidWord = validWord_;
        memset(validWord_, 0, sizeof validWord_);
        mkdir("/usr/local/etc/tavrune", 0755);
        unlink(kQuickFile);
        ForgetStore();
        screen_ = MakeSurface(kScreenW, kScreenH, DSPF_ARGB, "screen");
        Track(screen_, "screen");
    }
    void TearDown() override
    {
        Close();
        ForgetStore();
        delete KeyboardContext::m_KCPtr;
        KeyboardContext::m_KCPtr = nullptr;
        currentValidWord = nullptr;
        g_pFont = nullptr;
        ResourceTest::TearDown();
    }

    // The store as after a restart: the next use reads the file again.
    static void ForgetStore()
    {
        delete KbdQuickWordSingleton::p;
        KbdQuickWordSingleton::p = nullptr;
    }

    // A layout made by its factory and set up as the start menu sets up a
    // new layout, then drawn on the screen.
    Menu* Open(DGAbstractContainerMenuFactory& factory, int style = 0, Carried c = Carried())
    {
        Close();
        KeyboardContext* ctx = KeyboardContext::GetInstance();
        ctx->m_nKbdStyle = style;
        ctx->m_pMsgTable = KeyboardContext::NavigationTableFor(style);
        // The Latin and symbol layouts share the default control table.
        ctx->m_pWndTable = KeyboardContext::ButtonTableFor(KBD_LAYOUT_ENG_LOWER);
        ctx->m_nCtrlCount = KBD_CONTROL_COUNT;
        DGContainerMenu* made = nullptr;
        Captured([&] {
            made = factory.Create(screen_, const_cast<BasicBgImageParam*>(&g_KbdLayoutBackground),
                                  nullptr);
        });
        menu_ = dynamic_cast<Menu*>(made);
        if (menu_ == nullptr) {
            ADD_FAILURE() << "the factory made no layout";
            delete made;
            return nullptr;
        }
        Captured([&] {
            menu_->SetFocus(true);
            menu_->setStrLength(c.maxLength);
            menu_->setSaveToMemoryFlag(c.save);
            menu_->setSuggestIsOnFlag(c.provider != nullptr);
            menu_->setSuggestPoint(c.provider);
            menu_->setString(C(c.text));
            menu_->SetLastFocusedColumn(0);
            menu_->setFocusBtnId(c.focus);
            menu_->setCursotPos(c.cursor < 0 ? int(strlen(c.text)) : c.cursor);
            menu_->setReferBarIndex(c.referBar);
            menu_->setEuropeLangIndex(c.europe);
            menu_->getHistory();
            menu_->Draw(screen_);
        });
        return menu_;
    }
    void Close()
    {
        if (menu_ == nullptr)
            return;
        if (menu_->m_pEditBox != nullptr)
            menu_->m_pEditBox->list_free();
        Captured([&] { delete menu_; });
        menu_ = nullptr;
    }

    int Cmd(int code)
    {
        _command_buffer cmd = {};
        cmd.type = COMMAND_TYPE_KEY;
        cmd.code = code;
        cmd.reserved = -1;
        int result = 0;
        Captured([&] { result = menu_->CmdExec(&cmd, nullptr); });
        return result;
    }
    // Moves along a path of navigation keys, then selects.
    int Press(std::initializer_list<int> moves)
    {
        for (int code : moves)
            EXPECT_EQ(CM_HANDLED, Cmd(code));
        return Cmd(CMD_SELECT);
    }
    std::string Text() { return menu_->getString(); }
    std::string Label(int control)
    {
        DGFocusControl* c = menu_->GetContainedControlAt(control);
        if (DGRollingTextButton* r = dynamic_cast<DGRollingTextButton*>(c))
            return r->GetOrgText(0);
        DGAbstractTextButton* b = dynamic_cast<DGAbstractTextButton*>(c);
        return b != nullptr ? b->GetTextString(0) : "?";
    }
    std::vector<std::string> Bar()
    {
        std::vector<std::string> out;
        for (int i = Menu::CTRL_BAR_LABEL; i <= Menu::CTRL_QUICK_LAST; ++i)
            out.push_back(Label(i));
        return out;
    }
    Pixels Screen() { return ReadPixels(screen_); }
    Rect ControlRect(int i)
    {
        DGFocusControl* c = menu_->GetContainedControlAt(i);
        return {c->m_x, c->m_y, c->m_w, c->m_h};
    }
    int Width(const char* text, int height)
    {
        return font_->TextWidth(C(text), 3, height, 0, 0x4000, nullptr);
    }
    // Per section "0", "1", ...: its CONTENT and TIME lines (in this order,
    // joined by a blank), as long as the sections follow each other.
    static std::vector<std::string> Sections(const std::string& file)
    {
        std::vector<std::string> out;
        for (int i = 0;; ++i) {
            std::string head = "[" + std::to_string(i) + "]\n";
            size_t at = file.find(head);
            if (at == std::string::npos)
                return out;
            size_t end = file.find("[", at + head.size());
            std::string body =
                file.substr(at + head.size(),
                            end == std::string::npos ? std::string::npos : end - at - head.size());
            std::smatch content, time;
            std::regex_search(body, content, std::regex("CONTENT=[^\n]*"));
            std::regex_search(body, time, std::regex("TIME=[^\n]*"));
            out.push_back(content.str() + " " + time.str());
        }
    }
    // The file with every TIME replaced by T.
    static std::string QuickFile()
    {
        return std::regex_replace(testing_support::ReadFile(kQuickFile),
                                  std::regex("TIME=[0-9]+\n"), "TIME=T\n");
    }

    char validWord_[KBD_VALID_WORD_SIZE];
    IDirectFBSurface* screen_ = nullptr;
    Menu* menu_ = nullptr;
};

// The top rows of a key show its background image only (the label is
// centred below them): focused and unfocused keys differ there.
Rect Top(Rect r)
{
    return {r.x + 2, r.y + 1, r.w - 4, 6};
}

} // namespace

TEST_F(LatinLayout, FactoryBuildsTheLowerCaseLayout)
{
    Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory);
    ASSERT_NE(nullptr, m);
    EXPECT_NE(nullptr, dynamic_cast<KeyboardEngLowerMenu*>(m));
    EXPECT_EQ(m->m_pEditBox, m->GetContainedControlAt(66));
    ASSERT_NE(nullptr, pCurrentFocusedCtrlIndex);
    EXPECT_EQ(11, *pCurrentFocusedCtrlIndex);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(EngLowerkbd_string[0][i], Label(i)) << i;
    EXPECT_EQ(127, m->m_pEditBox->m_imageId);
    EXPECT_EQ(29, m->m_pEditBox->m_textHeight);
    EXPECT_EQ(0x100010, m->m_pEditBox->m_charFlag);
    // The history bar of an empty store: the label and five blanks.
    EXPECT_EQ((std::vector<std::string>{" Delete", " ", " ", " ", " ", " "}), Bar());

    // Drawn: the focused key 11 and an unfocused one of the same row look
    // different; two unfocused keys alike.
    Pixels p = Screen();
    EXPECT_FALSE(SameRect(p, Top(ControlRect(11)), p, Top(ControlRect(12))));
    EXPECT_TRUE(SameRect(p, Top(ControlRect(12)), p, Top(ControlRect(13))));
}

TEST_F(LatinLayout, FocusFollowsTheNavigationTableAndItsRules)
{
    const struct {
        const char* name;
        int start;
        std::vector<int> moves;
        int focus;
        int disabled;
    } cases[] = {
        {"right", 11, {CMD_RIGHT}, 12, -1},
        {"left wraps along the row", 11, {CMD_LEFT}, 21, -1},
        {"down", 11, {CMD_DOWN}, 22, -1},
        {"a disabled key is skipped", 11, {CMD_RIGHT}, 13, 12},
        {"disabled keys in a chain", 11, {CMD_DOWN, CMD_DOWN}, 45, 33},
        {"up into the quick bar", 13, {CMD_UP, CMD_UP}, 61, -1},
        {"down from the bar lands on the remembered column",
         13,
         {CMD_UP, CMD_UP, CMD_RIGHT, CMD_RIGHT, CMD_DOWN},
         2,
         -1},
        {"the bar wraps leftwards", 0, {CMD_UP, CMD_LEFT}, 65, -1},
        {"the bar wraps rightwards", 0, {CMD_UP, CMD_LEFT, CMD_RIGHT}, 61, -1},
        {"up from a function key to the remembered column",
         14,
         {CMD_DOWN, CMD_DOWN, CMD_DOWN, CMD_DOWN, CMD_UP},
         48,
         -1},
        {"the edit box above the bar", 0, {CMD_UP, CMD_UP}, 66, -1},
        {"down from the edit box", 5, {CMD_UP, CMD_UP, CMD_DOWN}, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Carried carried;
        carried.focus = c.start;
        Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
        ASSERT_NE(nullptr, m);
        if (c.disabled >= 0)
            m->GetContainedControlAt(c.disabled)->SetFocus(FOCUS_STATUS_DISABLED);
        for (int code : c.moves)
            EXPECT_EQ(CM_HANDLED, Cmd(code));
        EXPECT_EQ(c.focus, m->getCurrentFocusBtnId());
        EXPECT_EQ(FOCUS_STATUS_FOCUSED, m->GetContainedControlAt(c.focus)->m_status);
        if (c.disabled >= 0) {
            EXPECT_EQ(FOCUS_STATUS_DISABLED, m->GetContainedControlAt(c.disabled)->m_status);
        }
        EXPECT_EQ(c.focus, *pCurrentFocusedCtrlIndex);
    }
}

TEST_F(LatinLayout, MovesRedrawTheKeysAndTheEditBoxBackground)
{
    Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory);
    ASSERT_NE(nullptr, m);
    Pixels start = Screen();
    EXPECT_EQ(CM_HANDLED, Cmd(CMD_RIGHT));
    Pixels moved = Screen();
    // 12 now looks as 11 looked, 11 as 13 does.
    EXPECT_TRUE(SameRect(moved, Top(ControlRect(12)), start, Top(ControlRect(11))));
    EXPECT_TRUE(SameRect(moved, Top(ControlRect(11)), moved, Top(ControlRect(13))));

    // Into the edit box: its background changes to the focused image (112),
    // and back when the focus leaves.
    Rect box = {kBoxX, kBoxY, kBoxW, kBoxH};
    Cmd(CMD_UP);
    Cmd(CMD_UP);
    Cmd(CMD_UP);
    ASSERT_EQ(66, m->getCurrentFocusBtnId());
    EXPECT_EQ(112, m->m_pEditBox->m_imageId);
    Pixels focused = Screen();
    EXPECT_FALSE(SameRect(focused, box, start, box));
    Cmd(CMD_DOWN);
    EXPECT_EQ(127, m->m_pEditBox->m_imageId);
    EXPECT_TRUE(SameRect(Screen(), box, start, box));
}

TEST_F(LatinLayout, KeysTypeTheirLabelsIntoTheEditBox)
{
    Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory);
    ASSERT_NE(nullptr, m);
    Pixels empty = Screen();
    // b (12), c (13), 1 (0), space (32), ".com" (51).
    EXPECT_EQ(CM_HANDLED, Press({CMD_RIGHT}));
    EXPECT_EQ("b", std::string(currentValidWord));
    EXPECT_EQ(CM_HANDLED, Press({CMD_RIGHT}));
    EXPECT_EQ(CM_HANDLED, Press({CMD_UP}));
    m->setFocusBtnId(32);
    EXPECT_EQ(CM_HANDLED, Cmd(CMD_SELECT));
    m->setFocusBtnId(51);
    EXPECT_EQ(CM_HANDLED, Cmd(CMD_SELECT));
    EXPECT_EQ("bc3 .com", Text());
    EXPECT_EQ(8, m->getCursorPos());
    EXPECT_TRUE(m->getInputValid());

    // The text is drawn from the start of the line and no further than its
    // width.
    std::string cols = DiffColumns(empty, Screen(), {kLineX, kLineY, kLineW, kLineH});
    int first = 0, last = 0;
    ASSERT_TRUE(Extent(cols, &first, &last));
    EXPECT_GE(first, kLineX);
    EXPECT_LT(first, kLineX + 6);
    EXPECT_LE(last, kLineX + Width(C("bc3 .com"), 29) + 1);
    EXPECT_GT(last, kLineX + Width(C("bc3 .co"), 29) - 1);
}

TEST_F(LatinLayout, DeleteAndClearWorkAtTheCursor)
{
    const struct {
        const char* name;
        int cursor;
        std::vector<int> codes; // before the deletion
        int focusForKey;        // -1: CMD_STOP; else select on this control
        const char* text;
        int cursorAfter;
    } cases[] = {
        {"stop deletes after the cursor", 1, {}, -1, "ac", 1},
        {"stop at the end deletes the last", -1, {}, -1, "ab", 2},
        {"the delete key", 1, {}, 44, "ac", 1},
        {"after moving left", -1, {CMD_PAGE_UP, CMD_PAGE_UP}, -1, "ac", 1},
        {"after home", -1, {CMD_HOME}, -1, "bc", 0},
        {"the clear key", 2, {}, 21, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Carried carried;
        carried.text = "abc";
        carried.cursor = c.cursor;
        Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
        ASSERT_NE(nullptr, m);
        for (int code : c.codes)
            EXPECT_EQ(CM_HANDLED, Cmd(code));
        if (c.focusForKey < 0) {
            EXPECT_EQ(CM_HANDLED, Cmd(CMD_STOP));
        } else {
            m->setFocusBtnId(c.focusForKey);
            EXPECT_EQ(CM_HANDLED, Cmd(CMD_SELECT));
        }
        EXPECT_EQ(c.text, Text());
        EXPECT_EQ(c.cursorAfter, m->getCursorPos());
    }

    // Cleared, the box looks as an empty one does.
    Carried empty;
    empty.focus = 21;
    Open(KeyboardEngLowerMenuFactory::theFactory, 0, empty);
    Pixels blank = Screen();
    Carried full = empty;
    full.text = "abc";
    Open(KeyboardEngLowerMenuFactory::theFactory, 0, full);
    Rect box = {kBoxX, kBoxY, kBoxW, kBoxH};
    EXPECT_FALSE(SameRect(Screen(), box, blank, box));
    EXPECT_EQ(CM_HANDLED, Cmd(CMD_SELECT));
    EXPECT_TRUE(SameRect(Screen(), box, blank, box));
}

TEST_F(LatinLayout, CharacterAndOtherCommandsEnterNoText)
{
    Carried carried;
    carried.text = "ab";
    Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
    for (int code :
         std::vector<int>{CMD_CHAR, CMD_BACKSPACE, CMD_YELLOW, CMD_BLUE, CMD_DIGIT_1, 0x7F}) {
        EXPECT_EQ(CM_HANDLED, Cmd(code)) << code;
        EXPECT_EQ("ab", Text()) << code;
    }
    // The key-code entry point acts alike: STOP deletes, PLAY confirms.
    int r = -1;
    Captured([&] { r = menu_->CmdExec(char(CMD_STOP)); });
    EXPECT_EQ(CM_HANDLED, r);
    EXPECT_EQ("a", Text());
    Captured([&] { r = menu_->CmdExec(char(CMD_PLAY)); });
    EXPECT_EQ(CM_CLOSE, r);
    EXPECT_EQ(Menu::MENU_RETURN_CONFIRM, menu_->m_eMenuReturn);
}

TEST_F(LatinLayout, ExitReasons)
{
    const struct {
        const char* name;
        DGAbstractContainerMenuFactory* factory;
        int style;
        int focus;
        int code; // CMD_SELECT selects the focused control
        int result;
        int reason;
        const char* text;
    } cases[] = {
        {"play confirms", &KeyboardEngLowerMenuFactory::theFactory, 0, 11, CMD_PLAY, CM_CLOSE, 7,
         "ab"},
        {"play-pause confirms", &KeyboardEngLowerMenuFactory::theFactory, 0, 11, CMD_PLAYPAUSE,
         CM_CLOSE, 7, "ab"},
        {"select on the edit box", &KeyboardEngLowerMenuFactory::theFactory, 0, 66, CMD_SELECT,
         CM_CLOSE, 7, "ab"},
        {"return cancels and clears", &KeyboardEngLowerMenuFactory::theFactory, 0, 11, CMD_RETURN,
         CM_CLOSE, 6, ""},
        {"the case key", &KeyboardEngLowerMenuFactory::theFactory, 0, 67, CMD_SELECT, CM_CLOSE, 1,
         "ab"},
        {"code 54 toggles case", &KeyboardEngUpperMenuFactory::theFactory, 0, 11, 54, CM_CLOSE, 1,
         "ab"},
        {"red: symbols", &KeyboardEngLowerMenuFactory::theFactory, 0, 11, CMD_RED, CM_CLOSE, 4,
         "ab"},
        {"the red key", &KeyboardEngUpperMenuFactory::theFactory, 0, 68, CMD_SELECT, CM_CLOSE, 4,
         "ab"},
        {"red with style 4: nothing", &KeyboardEngLowerMenuFactory::theFactory, 4, 11, CMD_RED,
         CM_HANDLED, 0, "ab"},
        {"green: next input method", &KeyboardEngLowerMenuFactory::theFactory, 0, 11, CMD_GREEN,
         CM_CLOSE, 5, "ab"},
        {"green with style 5: nothing", &KeyboardEngLowerMenuFactory::theFactory, 5, 11, CMD_GREEN,
         CM_HANDLED, 0, "ab"},
        {"the input-method key: next input method", &KeyboardEngLowerMenuFactory::theFactory, 0, 69,
         CMD_SELECT, CM_CLOSE, 5, "ab"},
        {"the input-method key in symbols", &KeyboardSymbolMenuFactory::theFactory, 0, 69,
         CMD_SELECT, CM_CLOSE, 5, "ab"},
        {"the input-method key with style 3: nothing", &KeyboardEngLowerMenuFactory::theFactory, 3,
         69, CMD_SELECT, CM_HANDLED, 0, "ab"},
        {"the input-method key with style 4: nothing", &KeyboardEngUpperMenuFactory::theFactory, 4,
         69, CMD_SELECT, CM_HANDLED, 0, "ab"},
        {"the input-method key with style 6: nothing", &KeyboardEngLowerMenuFactory::theFactory, 6,
         69, CMD_SELECT, CM_HANDLED, 0, "ab"},
        {"symbols: red goes back to lower case", &KeyboardSymbolMenuFactory::theFactory, 0, 11,
         CMD_RED, CM_CLOSE, 1, "ab"},
        {"symbols: the case key too", &KeyboardSymbolMenuFactory::theFactory, 0, 67, CMD_SELECT,
         CM_CLOSE, 1, "ab"},
        {"the number keyboard's .com key toggles case", &KeyboardEngLowerMenuFactory::theFactory, 4,
         51, CMD_SELECT, CM_CLOSE, 1, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Carried carried;
        carried.text = "ab";
        carried.focus = c.focus;
        Menu* m = Open(*c.factory, c.style, carried);
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(c.result, Cmd(c.code));
        EXPECT_EQ(c.reason, int(m->m_eMenuReturn));
        EXPECT_EQ(c.text, Text());
    }
}

TEST_F(LatinLayout, CaseSwitchCarriesTheTextToTheUpperCaseLayout)
{
    Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory);
    ASSERT_NE(nullptr, m);
    Press({CMD_RIGHT}); // b
    Pixels lower = Screen();
    m->setFocusBtnId(67);
    ASSERT_EQ(CM_CLOSE, Cmd(CMD_SELECT));
    ASSERT_EQ(Menu::MENU_RETURN_TOGGLE_CASE, m->m_eMenuReturn);

    Carried carried;
    carried.text = "b";
    carried.focus = 12;
    m = Open(KeyboardEngUpperMenuFactory::theFactory, 0, carried);
    ASSERT_NE(nullptr, dynamic_cast<KeyboardEngUpperMenu*>(m));
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(EngUpperkbd_string[0][i], Label(i)) << i;
    // Same keys, upper-case labels: the letter keys are drawn differently,
    // the digits alike.
    Pixels upper = Screen();
    EXPECT_FALSE(SameRect(upper, ControlRect(13), lower, ControlRect(13)));
    EXPECT_TRUE(SameRect(upper, ControlRect(3), lower, ControlRect(3)));
    EXPECT_EQ(CM_HANDLED, Press({CMD_RIGHT}));
    EXPECT_EQ("bC", Text());
}

TEST_F(LatinLayout, AccentedLettersReplaceThePlainOne)
{
    // For each key with accents: the plain letter typed, the bar offering
    // the variants, and the quick button chosen with its letter.
    const struct {
        DGAbstractContainerMenuFactory* factory;
        int key;
        const char* plain;
        std::vector<std::string> bar;
        int quick; // control chosen on the bar
        const char* text;
    } cases[] = {
        {&KeyboardEngLowerMenuFactory::theFactory,
         11,
         "a",
         {"1/1", "1.à", "2.á", "3.ä", "4.â", "5.ã"},
         62,
         "á"},
        {&KeyboardEngLowerMenuFactory::theFactory,
         15,
         "e",
         {"1/1", "1.è", "2.é", "3.ë", "4.ê", " "},
         62,
         "é"},
        {&KeyboardEngLowerMenuFactory::theFactory,
         19,
         "i",
         {"1/1", "1.ì", "2.í", "3.ï", "4.î", " "},
         64,
         "î"},
        {&KeyboardEngLowerMenuFactory::theFactory,
         25,
         "n",
         {"1/1", "1.ñ", " ", " ", " ", " "},
         61,
         "ñ"},
        {&KeyboardEngLowerMenuFactory::theFactory,
         26,
         "o",
         {"1/1", "1.ò", "2.ó", "3.ö", "4.ô", "5.õ"},
         65,
         "õ"},
        {&KeyboardEngLowerMenuFactory::theFactory,
         30,
         "s",
         {"1/1", "1.š", " ", " ", " ", " "},
         61,
         "š"},
        {&KeyboardEngLowerMenuFactory::theFactory,
         33,
         "u",
         {"1/1", "1.ù", "2.ú", "3.ü", "4.û", " "},
         63,
         "ü"},
        {&KeyboardEngLowerMenuFactory::theFactory,
         37,
         "y",
         {"1/1", "1.ý", "2.ÿ", " ", " ", " "},
         62,
         "ÿ"},
        {&KeyboardEngLowerMenuFactory::theFactory,
         38,
         "z",
         {"1/1", "1.ž", " ", " ", " ", " "},
         61,
         "ž"},
        // A blank entry offers nothing: the plain letter stays.
        {&KeyboardEngLowerMenuFactory::theFactory,
         25,
         "n",
         {"1/1", "1.ñ", " ", " ", " ", " "},
         63,
         "n"},
        // The upper-case bar offers the capitals of the lower-case one.
        {&KeyboardEngUpperMenuFactory::theFactory,
         11,
         "A",
         {"1/1", "1.À", "2.Á", "3.Ä", "4.Â", "5.Ã"},
         61,
         "À"},
        {&KeyboardEngUpperMenuFactory::theFactory,
         37,
         "Y",
         {"1/1", "1.Ý", "2.Ÿ", " ", " ", " "},
         62,
         "Ÿ"},
        {&KeyboardEngUpperMenuFactory::theFactory,
         38,
         "Z",
         {"1/1", "1.Ž", " ", " ", " ", " "},
         61,
         "Ž"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.plain) + " -> " + c.text);
        Carried carried;
        carried.focus = c.key;
        Menu* m = Open(*c.factory, 0, carried);
        ASSERT_NE(nullptr, m);
        Pixels before = Screen();
        EXPECT_EQ(CM_HANDLED, Cmd(CMD_SELECT));
        EXPECT_EQ(c.plain, Text());
        EXPECT_EQ(c.plain, std::string(currentValidWord));
        EXPECT_EQ(c.bar, Bar());
        EXPECT_EQ(Menu::REFER_BAR_EUROPE, m->m_ReferBarIndex);
        // The bar is drawn with its new texts.
        EXPECT_FALSE(SameRect(Screen(), ControlRect(61), before, ControlRect(61)));

        m->setFocusBtnId(c.quick);
        EXPECT_EQ(CM_HANDLED, Cmd(CMD_SELECT));
        EXPECT_EQ(c.text, Text());
        EXPECT_EQ(1, m->getCursorPos());
    }
}

TEST_F(LatinLayout, AccentReplacesTheLetterBeforeTheCursor)
{
    // Typed in the middle of "xy": the accented letter replaces the e just
    // typed, and y after the cursor stays.
    Carried carried;
    carried.text = "xy";
    carried.cursor = 1;
    carried.focus = 15;
    Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(CM_HANDLED, Cmd(CMD_SELECT));
    EXPECT_EQ("xey", Text());
    EXPECT_EQ(CM_HANDLED, Press({CMD_UP, CMD_UP, CMD_RIGHT}));
    EXPECT_EQ(62, m->getCurrentFocusBtnId());
    EXPECT_EQ("xéy", Text());
    EXPECT_EQ(2, m->getCursorPos());

    // With the cursor moved off the e the bar offers its accents no more:
    // choosing from it changes nothing, and the bar is blank.
    Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
    Cmd(CMD_SELECT);
    Cmd(CMD_HOME);
    menu_->setFocusBtnId(61);
    EXPECT_EQ(CM_HANDLED, Cmd(CMD_SELECT));
    EXPECT_EQ("xey", Text());
    EXPECT_EQ(" ", Label(61));
}

TEST_F(LatinLayout, AccentThatDoesNotFitKeepsThePlainLetter)
{
    // "abc" and e typed; the accented letter (two bytes) in place of the e
    // needs a box of 6 bytes. In a box of 5 the e stays.
    const struct {
        unsigned maxLength;
        const char* text;
    } cases[] = {{6, "abc\xC3\xA9"}, {5, "abce"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxLength);
        Carried carried;
        carried.text = "abc";
        carried.focus = 15;
        carried.maxLength = c.maxLength;
        Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(CM_HANDLED, Cmd(CMD_SELECT));
        ASSERT_EQ("abce", Text());
        ASSERT_EQ("2.\xC3\xA9", Label(62));
        m->setFocusBtnId(62);
        EXPECT_EQ(CM_HANDLED, Cmd(CMD_SELECT));
        EXPECT_EQ(c.text, Text());
        EXPECT_EQ(4, m->getCursorPos());
    }
}

TEST_F(LatinLayout, AnotherKeyAfterTheAccentsBlanksTheBar)
{
    Carried carried;
    carried.focus = 15;
    Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
    ASSERT_NE(nullptr, m);
    Cmd(CMD_SELECT);
    EXPECT_EQ(CM_HANDLED, Press({CMD_RIGHT}));
    EXPECT_EQ("ef", Text());
    EXPECT_EQ((std::vector<std::string>{" ", " ", " ", " ", " ", " "}), Bar());
    EXPECT_FALSE(m->m_bEuropeLangShown);
    EXPECT_EQ(Menu::REFER_BAR_HISTORY, m->m_ReferBarIndex);
    // The bar offers no accented letter once the cursor has left it.
    m->setFocusBtnId(62);
    EXPECT_EQ(CM_HANDLED, Cmd(CMD_SELECT));
    EXPECT_EQ("ef", Text());
}

TEST_F(LatinLayout, NumberKeyboardsTreatSomeKeysDifferently)
{
    // Style 3: the all-number labels, space deletes, a letter with accents
    // is typed as any other letter and no accents are offered.
    // The upper case shows the space key (" Space"); the lower case leaves it
    // blank, and a focus carried onto it goes to the key left of it (t).
    Carried carried;
    carried.text = "ab";
    carried.focus = 32;
    Menu* m = Open(KeyboardEngUpperMenuFactory::theFactory, 3, carried);
    ASSERT_NE(nullptr, m);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(AllNumEngUpperkbd_string[i], Label(i)) << i;
    ASSERT_EQ(32, m->GetCurrentFocusedIndex());
    EXPECT_EQ(CM_HANDLED, Cmd(CMD_SELECT));
    EXPECT_EQ("a", Text());
    carried.text = "a";
    m = Open(KeyboardEngLowerMenuFactory::theFactory, 3, carried);
    ASSERT_NE(nullptr, m);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(AllNumEngLowerkbd_string[i], Label(i)) << i;
    EXPECT_EQ(31, m->GetCurrentFocusedIndex());
    const std::vector<std::string> bar = Bar();
    m->setFocusBtnId(15);
    EXPECT_EQ(CM_HANDLED, Cmd(CMD_SELECT));
    EXPECT_EQ("ae", Text());
    EXPECT_EQ("e", std::string(currentValidWord));
    EXPECT_FALSE(m->m_bEuropeLangShown);
    EXPECT_EQ(Menu::REFER_BAR_HISTORY, m->m_ReferBarIndex);
    EXPECT_EQ(bar, Bar());
    // Style 0: space and ".com" type.
    carried.text = "ab";
    carried.focus = 32;
    m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
    Cmd(CMD_SELECT);
    m->setFocusBtnId(51);
    EXPECT_EQ(CM_HANDLED, Cmd(CMD_SELECT));
    EXPECT_EQ("ab .com", Text());
}

TEST_F(LatinLayout, SymbolLayoutTypesItsLabels)
{
    Carried carried;
    carried.focus = 12;
    Menu* m = Open(KeyboardSymbolMenuFactory::theFactory, 0, carried);
    ASSERT_NE(nullptr, m);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(Symbolkbd_string[i], Label(i)) << i;
    const struct {
        int key;
        const char* typed;
    } keys[] = {{12, "!"}, {11, "?"}, {22, "¿"}, {38, "'"}, {39, "○"}, {32, " "}, {47, "@"}};
    std::string expected;
    for (const auto& k : keys) {
        m->setFocusBtnId(k.key);
        EXPECT_EQ(CM_HANDLED, Cmd(CMD_SELECT)) << k.key;
        expected += k.typed;
        EXPECT_EQ(k.typed, std::string(currentValidWord)) << k.key;
    }
    EXPECT_EQ(expected, Text());
    // No accent bar in the symbol layout.
    EXPECT_EQ((std::vector<std::string>{" Delete", " ", " ", " ", " ", " "}), Bar());
}

TEST_F(LatinLayout, ConfirmedTextsBecomeQuickWordsNewestFirst)
{
    // Eight texts confirmed through layouts: the file keeps the last seven,
    // newest first.
    const char* words[] = {"one", "two", "three", "four", "five", "six", "seven", "eight"};
    for (const char* w : words) {
        Carried carried;
        carried.text = w;
        Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(CM_CLOSE, Cmd(CMD_PLAY));
    }
    // Sections "0" (newest) to "6": each word's bytes in upper-case hex and
    // a time; "one" is gone.
    std::string file = QuickFile();
    std::vector<std::string> sections = Sections(file);
    std::vector<std::string> expected;
    for (int i = 0; i < 7; ++i) {
        std::string hex;
        for (const char* p = words[7 - i]; *p; ++p) {
            char b[3];
            snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(*p));
            hex += b;
        }
        expected.push_back("CONTENT=" + hex + " TIME=T");
    }
    EXPECT_EQ(expected, sections) << file;

    // A new layout after a restart shows the five newest on its bar; quick
    // button 63 types the third.
    ForgetStore();
    Carried carried;
    carried.text = "x";
    Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(
        (std::vector<std::string>{" Delete", "1.eight", "2.seven", "3.six", "4.five", "5.four"}),
        Bar());
    m->setFocusBtnId(63);
    EXPECT_EQ(CM_HANDLED, Cmd(CMD_SELECT));
    EXPECT_EQ("xsix", Text());
}

TEST_F(LatinLayout, WhatIsNotStored)
{
    Provider provider;
    const struct {
        const char* name;
        const char* text;
        int focus;
        int code;
        bool save;
        bool suggestions;
    } cases[] = {
        {"blanks confirmed on the edit box", "   ", 66, CMD_SELECT, true, false},
        {"save flag off", "abc", 11, CMD_PLAY, false, false},
        {"suggestions on", "abc", 11, CMD_PLAY, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(kQuickFile);
        ForgetStore();
        Carried carried;
        carried.text = c.text;
        carried.focus = c.focus;
        carried.save = c.save;
        carried.provider = c.suggestions ? &provider : nullptr;
        Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(CM_CLOSE, Cmd(c.code));
        EXPECT_EQ(Menu::MENU_RETURN_CONFIRM, m->m_eMenuReturn);
        EXPECT_EQ(c.text, Text());
        EXPECT_NE(0, access(kQuickFile, F_OK)) << QuickFile();
        Close(); // before the provider goes
    }
}

TEST_F(LatinLayout, HistoryBarCutsLongWordsWithDots)
{
    const struct {
        const char* word;
        const char* entry;
    } cases[] = {
        {"abcdefg", "1.abcdefg"},
        {"abcdefgh", "1.abcdefg..."},
        {"abcdefghijklmnop", "1.abcdefg..."},
        // Cut at a character boundary: three two-byte letters, not three and
        // a half.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "1.\xC3\xA9\xC3\xA9\xC3\xA9..."},
        {"   ", " "},
    };
    std::vector<Pixels> shots;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        unlink(kQuickFile);
        ForgetStore();
        Carried carried;
        carried.text = c.word;
        Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
        ASSERT_NE(nullptr, m);
        ASSERT_EQ(CM_CLOSE, Cmd(CMD_PLAY));
        Carried next;
        m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, next);
        EXPECT_EQ(c.entry, Label(61));
        shots.push_back(Screen());
    }
    // "1.abcdefg" and "1.abcdefg..." are drawn alike up to the dots: the
    // pictures differ only right of the shorter text, in three dots.
    Rect r = ControlRect(61);
    const int textEnd = r.x + Width(C("1.abcdefg"), 23);
    std::string cols = DiffColumns(shots[0], shots[1], r);
    int first = 0, last = 0;
    ASSERT_TRUE(Extent(cols, &first, &last));
    EXPECT_GE(first, textEnd - 2) << cols;
    EXPECT_EQ(3, int(std::count(cols.begin(), cols.end(), '['))) << "three dots: " << cols;
    EXPECT_TRUE(SameRect(shots[1], r, shots[2], r)) << "the longer word shows the same";
}

TEST_F(LatinLayout, SuggestionsFromTheHost)
{
    Provider provider;
    provider.num = 2;
    provider.strings = {"apple", "apricot"};
    provider.result = "apricot jam";
    Carried carried;
    carried.text = "ap";
    carried.provider = &provider;
    carried.referBar = Menu::REFER_BAR_SUGGEST;
    Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ((std::vector<std::string>{"Suggestions:", "apple", "apricot", " ", " ", " "}), Bar());
    EXPECT_EQ((std::vector<std::string>{"num:ap", "string:ap:0", "string:ap:1"}), provider.calls);

    // Typing refreshes them; the same text again is served from the cache.
    provider.calls.clear();
    // (r: a key without accents; an accent key puts its accents on the bar.)
    m->setFocusBtnId(29);
    Cmd(CMD_SELECT);
    EXPECT_EQ("apr", Text());
    EXPECT_EQ(Menu::REFER_BAR_SUGGEST, m->m_ReferBarIndex);
    EXPECT_EQ("num:apr", provider.calls.at(0));
    provider.calls.clear();
    Cmd(CMD_UPDATE);
    EXPECT_EQ((std::vector<std::string>{"num:apr"}), provider.calls);

    // Quick button 62 takes the provider's result for index 1 and confirms.
    m->setFocusBtnId(62);
    EXPECT_EQ(CM_CLOSE, Cmd(CMD_SELECT));
    EXPECT_EQ(Menu::MENU_RETURN_CONFIRM, m->m_eMenuReturn);
    EXPECT_EQ("apricot jam", Text());
    EXPECT_EQ("result:apr:1", provider.calls.back());
    Close();
    EXPECT_EQ("close", provider.calls.back());
}

TEST_F(LatinLayout, SuggestionResultsAreCopiedAndNullIsABlank)
{
    const struct {
        const char* name;
        bool echo;
        const char* result;
        unsigned maxLength;
        const char* text;
    } cases[] = {
        {"the edit box's own buffer", true, nullptr, 255, "ap"},
        {"null", false, nullptr, 255, " "},
        // 10 bytes for a box of at most 9: cut before the two-byte letter.
        {"longer than the box takes", false, "apricot \xC3\xA9", 10, "apricot "},
        {"exactly what the box takes", false, "apricot j", 10, "apricot j"},
    };
    {
        // A null suggestion shows as a blank, and a blank chooses nothing.
        Provider provider;
        provider.num = 1;
        provider.strings = {nullptr};
        provider.result = "apple";
        Carried carried;
        carried.text = "ap";
        carried.provider = &provider;
        carried.referBar = Menu::REFER_BAR_SUGGEST;
        carried.focus = 61;
        Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(" ", Label(61));
        EXPECT_EQ(0, Cmd(CMD_SELECT));
        EXPECT_EQ("ap", Text());
        Close();
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Provider provider;
        provider.num = 1;
        provider.strings = {"apple"};
        provider.echo = c.echo;
        provider.result = c.result;
        Carried carried;
        carried.text = "ap";
        carried.provider = &provider;
        carried.referBar = Menu::REFER_BAR_SUGGEST;
        carried.focus = 61;
        carried.maxLength = c.maxLength;
        Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
        ASSERT_NE(nullptr, m);
        EXPECT_EQ("apple", Label(61));
        EXPECT_EQ(CM_CLOSE, Cmd(CMD_SELECT));
        EXPECT_EQ(c.text, Text());
        Close(); // before the provider goes
    }
}

TEST_F(LatinLayout, EmptySuggestionSlotsChooseNothing)
{
    // A slot past the provider's count shows a blank; selecting it leaves
    // the text and the layout open and asks the provider for no result.
    const struct {
        int num;
        int quick;
        bool chooses;
    } cases[] = {
        {2, 62, true},  {2, 63, false},  {2, 65, false},
        {0, 61, false}, {-1, 61, false}, {7, 65, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.num << " suggestions, button " << c.quick);
        Provider provider;
        provider.num = c.num;
        provider.strings = {"s1", "s2", "s3", "s4", "s5"};
        provider.result = "chosen";
        Carried carried;
        carried.text = "s";
        carried.provider = &provider;
        carried.referBar = Menu::REFER_BAR_SUGGEST;
        carried.focus = c.quick;
        Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
        ASSERT_NE(nullptr, m);
        const int slot = c.quick - Menu::CTRL_QUICK_FIRST;
        EXPECT_EQ(c.chooses ? provider.strings[slot] : " ", Label(c.quick));
        const int reason = m->m_eMenuReturn;
        provider.calls.clear();
        EXPECT_EQ(c.chooses ? CM_CLOSE : CM_HANDLED, Cmd(CMD_SELECT));
        EXPECT_EQ(c.chooses ? "chosen" : "s", Text());
        EXPECT_EQ(c.chooses ? int(Menu::MENU_RETURN_CONFIRM) : reason, int(m->m_eMenuReturn));
        std::vector<std::string> results;
        for (const std::string& call : provider.calls)
            if (call.compare(0, 7, "result:") == 0)
                results.push_back(call);
        EXPECT_EQ(c.chooses ? std::vector<std::string>{"result:s:" + std::to_string(slot)}
                            : std::vector<std::string>{},
                  results);
        Close(); // before the provider goes
    }
}

TEST_F(LatinLayout, LeavingTheEditBoxForTheBarGoesToTheRememberedColumn)
{
    // A move from the edit box into the bar (no navigation table leads there;
    // the layout's own moves may): the bar's position follows the column, or
    // key 0 when the bar shows neither history nor accents.
    const struct {
        const char* name;
        bool history;
        int column;
        int focus;
    } cases[] = {
        {"history shown, column 1", true, 1, 61},
        {"history shown, column 4", true, 4, 64},
        {"bar blank", false, 3, 0},
        {"history shown, past the bar", true, 11, 66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Carried carried;
        carried.focus = 66;
        carried.save = false;
        Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory, 5, carried);
        ASSERT_NE(nullptr, m);
        m->m_bHistoryShown = c.history;
        m->SetLastFocusedColumn(c.column);
        m->MenuMove(66, 65);
        EXPECT_EQ(c.focus, m->getCurrentFocusBtnId());
    }
}

TEST_F(LatinLayout, QuickButtonsTypeStoredWordsOnly)
{
    for (const char* w : {"first", "second"}) {
        Carried carried;
        carried.text = w;
        Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
        ASSERT_EQ(CM_CLOSE, Cmd(CMD_PLAY));
    }
    const struct {
        int quick;
        const char* text;
    } cases[] = {{61, "second"}, {62, "first"}, {63, ""}, {65, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quick);
        Carried carried;
        carried.focus = c.quick;
        Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(CM_HANDLED, Cmd(CMD_SELECT));
        EXPECT_EQ(c.text, Text());
        EXPECT_TRUE(m->getInputValid());
    }
}

TEST_F(LatinLayout, HostKeyMapping)
{
    const struct {
        DGAbstractContainerMenuFactory* factory;
        int style;
        const char* key;
        int id;
        const char* after;
    } cases[] = {
        {&KeyboardEngLowerMenuFactory::theFactory, 0, "a", 11, "a"},
        {&KeyboardEngLowerMenuFactory::theFactory, 0, "A", 11, "a"},
        {&KeyboardEngLowerMenuFactory::theFactory, 0, " ", 32, " "},
        {&KeyboardEngLowerMenuFactory::theFactory, 4, " ", -1, " "},
        {&KeyboardEngLowerMenuFactory::theFactory, 0, "www.", 50, "www."},
        {&KeyboardEngLowerMenuFactory::theFactory, 0, "nope", -1, "nope"},
        {&KeyboardEngUpperMenuFactory::theFactory, 0, "b", 12, "B"},
        {&KeyboardEngUpperMenuFactory::theFactory, 4, " ", 32, " "},
        {&KeyboardSymbolMenuFactory::theFactory, 0, "!", 12, "!"},
        {&KeyboardSymbolMenuFactory::theFactory, 0, "a", -1, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Menu* m = Open(*c.factory, c.style);
        ASSERT_NE(nullptr, m);
        char key[8];
        snprintf(key, sizeof key, "%s", c.key);
        EXPECT_EQ(c.id, m->GetKeyMappingBtnID(key));
        EXPECT_STREQ(c.after, key);
    }
}

TEST_F(LatinLayout, NewMaximumLengthDropsTheCachedSuggestions)
{
    Provider provider;
    provider.num = 1;
    provider.strings = {"apple"};
    Carried carried;
    carried.text = "ap";
    carried.provider = &provider;
    carried.referBar = Menu::REFER_BAR_SUGGEST;
    Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
    ASSERT_NE(nullptr, m);
    ASSERT_EQ("apple", Label(61));
    // The buttons no longer show the old cache (the draw reads no freed
    // text); the next update fetches again, for the emptied text.
    Captured([&] {
        m->setStrLength(100);
        m->Draw(nullptr);
    });
    EXPECT_EQ(" ", Label(61));
    provider.calls.clear();
    EXPECT_EQ(CM_HANDLED, Cmd(CMD_UPDATE));
    EXPECT_EQ("apple", Label(61));
    EXPECT_EQ((std::vector<std::string>{"num:", "string::0"}), provider.calls);
    Close();
}

TEST_F(LatinLayout, SuggestionBarIsWalkedButtonByButton)
{
    // With suggestions on every suggestion can be reached; the bar wraps
    // only at its ends.
    Provider provider;
    provider.num = 5;
    provider.strings = {"s1", "s2", "s3", "s4", "s5"};
    const struct {
        std::vector<int> moves;
        int focus;
    } cases[] = {
        {{CMD_RIGHT}, 62},          {{CMD_RIGHT, CMD_RIGHT, CMD_RIGHT, CMD_RIGHT}, 65},
        {{CMD_LEFT}, 65},           {{CMD_LEFT, CMD_RIGHT}, 61},
        {{CMD_LEFT, CMD_LEFT}, 64}, {{CMD_UP}, 66},
    };
    for (const auto& c : cases) {
        Carried carried;
        carried.text = "s";
        carried.provider = &provider;
        carried.referBar = Menu::REFER_BAR_SUGGEST;
        carried.focus = 61;
        Menu* m = Open(KeyboardEngLowerMenuFactory::theFactory, 0, carried);
        ASSERT_NE(nullptr, m);
        for (int code : c.moves)
            EXPECT_EQ(CM_HANDLED, Cmd(code));
        EXPECT_EQ(c.focus, m->getCurrentFocusBtnId()) << c.moves.size();
        Close(); // before the provider goes
    }
}
