// The keyboard's entry functions in-process, as a host calls them: start,
// command records and DirectFB events, the confirmed text, close; layout
// switching through the six layouts; the search command; the host's own
// settings store; the output functions after close; the setters.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Platform_Lib/Graphics/DrawBitmap2.h"
#include "FileClock.h"
#include "KbdHostFixture.h"
#include "KbdHostSetup.h"
#include "KeyboardStartMenu.h"
#include "Platform_Lib/Graphics/RollingTextButton.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "SetupClassVkbd.h"
#include "TestFiles.h"
#include "resource.h"
#include "IKeyboardSuggestion.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace
{

using kbdhost::Key;
using kbdhost::LayoutText;
using kbdhost::Output;
using testing_support::ReadFile;

int Opacity()
{
    unsigned char opacity = 0;
    IDirectFBWindow* w = kbdhost::Host().window;
    w->GetOpacity(w, &opacity);
    return opacity;
}

int Focus()
{
    return *outputCurrentFocusedCtrlIndex();
}

// Counts the pixels of a rectangle of the keyboard's surface that are not 0.
int PaintedPixels(int x, int y, int w, int h)
{
    IDirectFBSurface* s = kbdhost::Host().surface;
    void* data;
    int pitch;
    if (s->Lock(s, DSLF_READ, &data, &pitch) != DFB_OK)
        return -1;
    int n = 0;
    for (int j = y; j < y + h; ++j) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(static_cast<char*>(data) + j * pitch);
        for (int i = x; i < x + w; ++i)
            n += row[i] != 0;
    }
    s->Unlock(s);
    return n;
}

// Pixels of the edit box's underline row (y 247 + text offset 10 + height
// 36 - 1) at the cursor (x 185 + text offset 16) in the cursor colour: 15
// while the cursor shows, 0 while it is blinked off.
int CursorPixels()
{
    const int y = 247 + 10 + 36 - 1, x = 185 + 16;
    const uint32_t cursor = 0xFF080C19;
    IDirectFBSurface* s = kbdhost::Host().surface;
    void* data;
    int pitch;
    int n = 0;
    if (s->Lock(s, DSLF_READ, &data, &pitch) != DFB_OK)
        return -1;
    const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<char*>(data) + y * pitch);
    for (int i = x; i < x + 15; ++i)
        n += row[i] == cursor;
    s->Unlock(s);
    return n;
}

using KeyboardEntryTest = kbdhost::KeyboardFixture;

TEST_F(KeyboardEntryTest, MainRoadByCommandRecords)
{
    kbdhost::Start();
    ASSERT_NE(m_pVKeyBoardMenu, nullptr);
    EXPECT_EQ(m_usbkeyboard, KBD_LAYOUT_ENG_LOWER);
    EXPECT_EQ(Focus(), 11); // "a"
    EXPECT_EQ(Opacity(), 255);
    EXPECT_EQ(ReadFile("/tmp/appContext"), "keyboard");
    EXPECT_GT(PaintedPixels(185, 411, 68, 44), 0) << "the key a is drawn";

    EXPECT_EQ(Key(CMD_RIGHT), 0);
    EXPECT_EQ(Focus(), 12);
    EXPECT_EQ(Key(CMD_SELECT), 0);
    EXPECT_EQ(LayoutText(), "b");
    char word[KBD_VALID_WORD_SIZE] = {0};
    EXPECT_EQ(outputCurrentValidWord(word), 0);
    EXPECT_STREQ(word, "b");
    EXPECT_EQ(Key(CMD_LEFT), 0);
    EXPECT_EQ(Key(CMD_SELECT), 0);
    EXPECT_EQ(LayoutText(), "ba");

    EXPECT_EQ(Key(CMD_PLAY), 1);
    int r = 7;
    EXPECT_EQ(Output(&r), "ba");
    EXPECT_EQ(r, 0);
    // No layout any more: no focused control, also after the host wrote
    // through the pointer it was given.
    *outputCurrentFocusedCtrlIndex() = 12;
    EXPECT_EQ(Focus(), -1);
    // Finished: every further command answers from the confirmed state.
    EXPECT_EQ(Key(CMD_RIGHT), 1);
    EXPECT_EQ(Key(CMD_SEARCH), 1);
    EXPECT_EQ(Output(), "ba");

    closeKeyboard(true);
    EXPECT_EQ(Output(&r), " ");
    EXPECT_EQ(r, -1);
    EXPECT_EQ(Opacity(), 0);
    EXPECT_EQ(ReadFile("/tmp/appContext"), "unknown");
    EXPECT_EQ(PaintedPixels(0, 0, 1280, 720), 0) << "close clears the surface";
    EXPECT_EQ(outputCurrentValidWord(word), -1);
    EXPECT_EQ(Focus(), -1);
    EXPECT_EQ(handleCommand(_command_buffer{}), 0);
}

TEST_F(KeyboardEntryTest, ReturnCancelsAndKeepsTheEarlierText)
{
    kbdhost::Start();
    Key(CMD_SELECT);
    EXPECT_EQ(LayoutText(), "a");
    EXPECT_EQ(Key(CMD_RETURN), 2);
    EXPECT_FALSE(m_pVKeyBoardMenu->isConfirmed());
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(Key(CMD_SELECT), 2);
    EXPECT_EQ(Key(CMD_TIMER), 0);
}

// The keyboard's images are decoded once and kept while it is shown; the
// menus' images unloaded by a close go, and a full close gives back all.
TEST_F(KeyboardEntryTest, ClosingEmptiesTheDecodedImages)
{
    DG_ImageCacheClear();
    kbdhost::Start();
    Key(CMD_SELECT);
    const size_t shown = DG_ImageCacheBytes();
    EXPECT_GT(shown, 1280u * 720 * 4) << "the background and the keys";
    Key(CMD_SELECT);
    EXPECT_EQ(DG_ImageCacheBytes(), shown);
    closeKeyboard(false);
    EXPECT_LT(DG_ImageCacheBytes(), 1280u * 720 * 4);
    kbdhost::Configure();
    kbdhost::Start();
    closeKeyboard(true);
    EXPECT_EQ(DG_ImageCacheBytes(), 0u);
}

// The surfaces DirectFB makes for the keyboard from the host's IDirectFB,
// and those of them not yet released.
struct MadeSurfaces {
    using Create = decltype(IDirectFB::CreateSurface);
    using Release = decltype(IDirectFBSurface::Release);
    static inline Create create = nullptr;
    static inline std::map<IDirectFBSurface*, Release> live;
    static inline int made = 0;

    MadeSurfaces()
    {
        IDirectFB* dfb = kbdhost::Host().dfb;
        create = dfb->CreateSurface;
        dfb->CreateSurface = &Made;
        made = 0;
        live.clear();
    }
    ~MadeSurfaces() { kbdhost::Host().dfb->CreateSurface = create; }
    static DFBResult Made(IDirectFB* self, const DFBSurfaceDescription* desc,
                          IDirectFBSurface** out)
    {
        DFBResult r = create(self, desc, out);
        if (r == DFB_OK) {
            ++made;
            live[*out] = (*out)->Release;
            (*out)->Release = &Released;
        }
        return r;
    }
    static DirectResult Released(IDirectFBSurface* self)
    {
        auto it = live.find(self);
        Release original = it->second;
        self->Release = original;
        live.erase(it);
        return original(self);
    }
};

// The surfaces kept over decoded images from one draw to the next go with
// the keyboard: a close releases every surface made while it was shown, the
// one over a picture the host drew itself with the drawing functions too
// (the host may release DirectFB after the close).
TEST_F(KeyboardEntryTest, ClosingReleasesTheSurfacesMadeWhileShown)
{
    const std::string picture = testing_support::MakeTempDir("kbd-picture") + "/own.png";
    testing_support::WriteFile(
        picture, ReadFile("Resource/ui_script/QM047_ADTV/image/VKBD/IMAGE_KBDBTN_FOCUS_NEW.png"));
    dfbtest::LetFileTimesSettle(); // drawn as a picture written long before
    DGIMAGEHDR* header = nullptr;
    ASSERT_EQ(HR_OK, DG_GetPngHeader(const_cast<char*>(picture.c_str()), &header));
    MadeSurfaces surfaces;
    kbdhost::Start();
    Key(CMD_SELECT);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(HR_OK, DG_DrawBitmapEx(kbdhost::Host().surface, 0, 0, header->width,
                                         header->height, header, COLORKEY_NONE, 0));
    const int drawnTwice = MadeSurfaces::made;
    Key(CMD_SELECT);
    Key(CMD_SELECT);
    EXPECT_EQ(HR_OK, DG_DrawBitmapEx(kbdhost::Host().surface, 0, 0, header->width, header->height,
                                     header, COLORKEY_NONE, 0));
    EXPECT_EQ(MadeSurfaces::made, drawnTwice) << "a redraw makes no surface";
    EXPECT_FALSE(MadeSurfaces::live.empty());
    closeKeyboard(false);
    DG_FreePngHeader(header);
    EXPECT_GT(MadeSurfaces::made, 0);
    EXPECT_TRUE(MadeSurfaces::live.empty()) << MadeSurfaces::live.size() << " left";
    dfbtest::ResetClock();
}

TEST_F(KeyboardEntryTest, MainRoadByDirectFBEvents)
{
    kbdhost::Start();
    ASSERT_NE(keyboard_events, nullptr);
    struct Step {
        int symbol;
        bool press;
        int result;
        int focus;
        const char* text;
    };
    const Step steps[] = {
        {DIKS_CURSOR_RIGHT, true, 0, 12, ""},
        {DIKS_CURSOR_RIGHT, false, 0, 12, ""}, // a release changes nothing
        {DIKS_RETURN, true, 0, 12, "b"},
        {'a', true, 0, 12, "b"}, // typed characters enter no text
        {DIKS_BACKSPACE, true, 0, 12, "b"},
        {DIKS_HOME, true, 0, 12, "b"},
        {DIKS_CURSOR_LEFT, true, 0, 11, "b"},
        {DIKS_RETURN, true, 0, 11, "ba"},
        {DIKS_CURSOR_DOWN, true, 0, 22, "ba"},
        {DIKS_RETURN, true, 0, 22, "bak"},
        {DIKS_STOP, true, 0, 22, "ba"}, // deletes before the cursor at the end
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.symbol);
        ASSERT_TRUE(kbdhost::PostKey(s.symbol, s.press));
        EXPECT_EQ(handleDirectFBSymbol(), s.result);
        EXPECT_EQ(Focus(), s.focus);
        EXPECT_EQ(LayoutText(), s.text);
        EXPECT_EQ(cmd_buffer.type, COMMAND_TYPE_KEY);
        EXPECT_EQ(cmd_buffer.code, 0) << "the record is reset after each step";
    }
    ASSERT_TRUE(kbdhost::PostKey(DIKS_PLAY));
    EXPECT_EQ(handleDirectFBSymbol(), 1);
    EXPECT_EQ(Output(), "ba");
    closeKeyboard(true);
    EXPECT_EQ(Output(), " ");
}

TEST_F(KeyboardEntryTest, EscapeEventCancels)
{
    kbdhost::Start();
    ASSERT_TRUE(kbdhost::PostKey(DIKS_ESCAPE));
    EXPECT_EQ(handleDirectFBSymbol(), 2);
}

TEST_F(KeyboardEntryTest, AnEmptyOrMissingBufferWaitsHalfASecond)
{
    kbdhost::Start();
    // Each time-out blinks the cursor: shown, hidden, shown.
    const int blink[] = {15, 0, 15};
    int step = 0;
    for (bool withBuffer : {true, false, false}) {
        SCOPED_TRACE(withBuffer);
        if (!withBuffer && keyboard_events) {
            keyboard_events->Release(keyboard_events);
            keyboard_events = nullptr;
        }
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(handleDirectFBSymbol(), 0);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
        EXPECT_GE(ms, 450);
        EXPECT_EQ(CursorPixels(), blink[step++]);
    }
    EXPECT_EQ(LayoutText(), "");
}

// The start menu's command entry, recording every record the key map makes.
class RecordingStartMenu : public KeyboardStartMenu
{
public:
    RecordingStartMenu()
        : KeyboardStartMenu(primary, 0, 0, 1280, 720, 0, nullptr, true, nullptr, KBD_STYLE_FULL,
                            255)
    {
    }
    int MenuProc(_command_buffer* cmd) override
    {
        records.push_back(*cmd);
        return KeyboardStartMenu::MenuProc(cmd);
    }
    std::vector<_command_buffer> records;
};

TEST_F(KeyboardEntryTest, KeyMapRecords)
{
    kbdhost::Start();
    // Every row with a fresh keyboard in the given layout (lang_id 1 starts
    // Zhuyin, index 3), so a row that closes or switches the layout does not
    // change the next. A row without a record reaches no menu: the step ends
    // in the key map and leaves cmd_buffer as it was (a left key's record).
    struct Row {
        int lang;
        int symbol;
        int result;
        bool record;
        int type;
        int code;
        std::vector<uint8_t> payload;
        const char* log;
    };
    const int kZhuyin = 1, kLatin = -1;
    const Row rows[] = {
        {kLatin, DIKS_CURSOR_LEFT, 0, true, COMMAND_TYPE_KEY, CMD_LEFT, {}, "left!!!!!"},
        {kLatin, DIKS_CURSOR_RIGHT, 0, true, COMMAND_TYPE_KEY, CMD_RIGHT, {}, nullptr},
        {kLatin, DIKS_CURSOR_UP, 0, true, COMMAND_TYPE_KEY, CMD_UP, {}, nullptr},
        {kLatin, DIKS_CURSOR_DOWN, 0, true, COMMAND_TYPE_KEY, CMD_DOWN, {}, nullptr},
        {kLatin, DIKS_RETURN, 0, true, COMMAND_TYPE_KEY, CMD_SELECT, {}, nullptr},
        {kLatin, DIKS_ESCAPE, 2, true, COMMAND_TYPE_KEY, CMD_RETURN, {}, nullptr},
        {kLatin, DIKS_PAGE_UP, 0, true, COMMAND_TYPE_KEY, CMD_PAGE_UP, {}, nullptr},
        {kLatin, DIKS_PAGE_DOWN, 0, true, COMMAND_TYPE_KEY, CMD_PAGE_DOWN, {}, nullptr},
        {kLatin, DIKS_RED, 0, true, COMMAND_TYPE_KEY, CMD_RED, {}, nullptr},
        {kLatin, DIKS_GREEN, 0, true, COMMAND_TYPE_KEY, CMD_GREEN, {}, nullptr},
        {kLatin, DIKS_YELLOW, 0, true, COMMAND_TYPE_KEY, CMD_YELLOW, {}, nullptr},
        {kLatin, DIKS_BLUE, 0, true, COMMAND_TYPE_KEY, CMD_BLUE, {}, nullptr},
        {kLatin, DIKS_PLAYPAUSE, 1, true, COMMAND_TYPE_KEY, CMD_PLAYPAUSE, {}, nullptr},
        {kLatin, DIKS_PLAY, 1, true, COMMAND_TYPE_KEY, CMD_PLAY, {}, nullptr},
        {kLatin, DIKS_STOP, 0, true, COMMAND_TYPE_KEY, CMD_STOP, {}, nullptr},
        {kLatin, DIKS_BACKSPACE, 0, true, COMMAND_TYPE_CHAR, CMD_CHAR, {0x7F}, nullptr},
        {kZhuyin, DIKS_BACKSPACE, 0, true, COMMAND_TYPE_KEY, CMD_BACKSPACE, {}, nullptr},
        {kLatin,
         DIKS_INSERT,
         0,
         true,
         COMMAND_TYPE_ESCAPE,
         CMD_CHAR,
         {0x1B, '[', '1', '~'},
         nullptr},
        {kLatin, DIKS_HOME, 0, true, COMMAND_TYPE_ESCAPE, CMD_CHAR, {0x1B, '[', '2', '~'}, nullptr},
        {kZhuyin, DIKS_END, 0, true, COMMAND_TYPE_ESCAPE, CMD_CHAR, {0x1B, '[', '3', '~'}, nullptr},
        {kLatin,
         DIKS_DELETE,
         0,
         true,
         COMMAND_TYPE_ESCAPE,
         CMD_CHAR,
         {0x1B, '[', 0xAC, '~'},
         nullptr},
        {kZhuyin, DIKS_CURSOR_RIGHT, 0, true, COMMAND_TYPE_KEY, CMD_RIGHT, {}, nullptr},
        {kZhuyin, 'a', 0, false, 0, 0, {}, nullptr}, // Zhuyin ignores characters
        {kZhuyin, DIKS_F1, 0, false, 0, 0, {}, nullptr},
        {kLatin, 'z', 0, true, COMMAND_TYPE_CHAR, CMD_CHAR, {'z'}, nullptr},
        {kLatin, 9, 0, true, COMMAND_TYPE_CHAR, CMD_CHAR, {9}, nullptr},
        {kLatin, 126, 0, true, COMMAND_TYPE_CHAR, CMD_CHAR, {126}, nullptr},
        // Unmapped: cmd_buffer passed on as it was (after a step's reset,
        // a key record of code 0).
        {kLatin, DIKS_F1, 0, true, COMMAND_TYPE_KEY, CMD_LEFT, {}, nullptr},
        // Symbols beyond every named one, up to the whole 32-bit word: no
        // key of their own, and no character either.
        {kLatin, 0x10000, 0, true, COMMAND_TYPE_KEY, CMD_LEFT, {}, nullptr},
        {kLatin, 0x10000 + 'a', 0, true, COMMAND_TYPE_KEY, CMD_LEFT, {}, nullptr},
        {kLatin, INT_MAX, 0, true, COMMAND_TYPE_KEY, CMD_LEFT, {}, nullptr},
        {kLatin, -1, 0, true, COMMAND_TYPE_KEY, CMD_LEFT, {}, nullptr},
        {kLatin, INT_MIN + 13, 0, true, COMMAND_TYPE_KEY, CMD_LEFT, {}, nullptr},
        {kZhuyin, 0x10000, 0, false, 0, 0, {}, nullptr},
        {kZhuyin, -1, 0, false, 0, 0, {}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "symbol " << row.symbol << " lang " << row.lang);
        delete m_pVKeyBoardMenu;
        lang_id = row.lang;
        RecordingStartMenu* menu = new RecordingStartMenu();
        m_pVKeyBoardMenu = menu;
        ASSERT_EQ(int(m_usbkeyboard), row.lang == kZhuyin ? KBD_LAYOUT_TZUIN : 0);
        DfbSymbol_to_cmd(CMD_LEFT);
        ASSERT_TRUE(kbdhost::PostKey(row.symbol));
        testing::internal::CaptureStdout();
        int result = handleDirectFBSymbol();
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, row.result);
        if (row.log) {
            EXPECT_EQ(log.compare(0, strlen(row.log), row.log), 0) << log.substr(0, 40);
        }
        if (!row.record) {
            EXPECT_TRUE(menu->records.empty());
            EXPECT_EQ(cmd_buffer.code, CMD_LEFT);
            continue;
        }
        EXPECT_EQ(cmd_buffer.code, 0) << "the record is reset after the step";
        ASSERT_EQ(menu->records.size(), 1u);
        const _command_buffer& r = menu->records[0];
        EXPECT_EQ(r.type, row.type);
        EXPECT_EQ(r.code, row.code);
        EXPECT_EQ(r.reserved, -1);
        EXPECT_EQ(std::vector<uint8_t>(r.payload, r.payload + row.payload.size()), row.payload);
    }
}

TEST_F(KeyboardEntryTest, SwitchingThroughAllSixLayouts)
{
    lang_id = 3; // simplified pinyin first: the cycle is 5, 0, 3, 4
    kbdhost::Start();
    ASSERT_NE(m_pVKeyBoardMenu, nullptr);
    EXPECT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), 5);
    const unsigned char* cycle = m_pVKeyBoardMenu->InputMethodCycle();
    EXPECT_EQ(std::vector<int>(cycle, cycle + 4), (std::vector<int>{5, 0, 3, 4}));
    struct Step {
        int code;
        int layout;
    };
    const Step steps[] = {
        {CMD_GREEN, 0}, {CMD_GREEN, 3}, {CMD_GREEN, 4}, {CMD_GREEN, 5},
        {CMD_GREEN, 0}, {54, 1}, // case toggle: lower to upper
        {CMD_RED, 2},            // symbols
        {CMD_RED, 0},            // the symbol layout's red goes back to lower case
        {58, 1},        {59, 0},        {CMD_RED, 2},   {54, 0}, // toggle from symbols: lower
        {54, 1},        {CMD_GREEN, 5}, // from upper case: the cycle's first
        {CMD_GREEN, 0}, {CMD_GREEN, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.code);
        EXPECT_EQ(Key(s.code), 0);
        ASSERT_NE(m_pVKeyBoardMenu->CurrentLayout(), nullptr);
        EXPECT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), s.layout);
        EXPECT_EQ(int(m_usbkeyboard), s.layout);
    }
    // Closed from Zhuyin: its language id is written back.
    closeKeyboard(true);
    EXPECT_EQ(lang_id, 1);
}

TEST_F(KeyboardEntryTest, AUsedInputMethodMovesToTheFrontOfTheCycle)
{
    kbdhost::Start(); // the cycle is 0, 3, 4, 5
    EXPECT_EQ(Key(CMD_GREEN), 0);
    EXPECT_EQ(Key(CMD_GREEN), 0);
    EXPECT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), 4);
    Key(CMD_RIGHT);
    Key(CMD_SELECT); // b: a key chosen (a, with its accents, would not count)
    EXPECT_EQ(Key(CMD_GREEN), 0);
    const unsigned char* cycle = m_pVKeyBoardMenu->InputMethodCycle();
    EXPECT_EQ(std::vector<int>(cycle, cycle + 4), (std::vector<int>{4, 0, 3, 5}));
    EXPECT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), 0);
}

TEST_F(KeyboardEntryTest, NextInputMethodByReason)
{
    lang_id = 2; // the cycle is 4, 0, 3, 5
    kbdhost::Start();
    ASSERT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), 4);
    const int expected[] = {-1, 0, 0, 1, 2, 0, -1, -1, -1};
    for (int reason = 0; reason <= 8; ++reason) {
        SCOPED_TRACE(reason);
        EXPECT_EQ(m_pVKeyBoardMenu->GetNextInputMethodIndex(
                      KeyboardSubAbstractMenu::ENUM_MENU_RETURN(reason)),
                  expected[reason]);
    }
    EXPECT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), 4) << "asking changes nothing";
    char* text = nullptr;
    m_pVKeyBoardMenu->GetText(&text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
}

TEST_F(KeyboardEntryTest, QuickWordMarqueeStoppedAndStartedForTheHost)
{
    kbdhost::Start();
    Key(CMD_UP);
    Key(CMD_UP);
    ASSERT_EQ(Focus(), 61);
    auto* button = static_cast<DGRollingTextButton*>(
        m_pVKeyBoardMenu->CurrentLayout()->GetContainedControlAt(61));
    m_pVKeyBoardMenu->KillKbdTimer();
    EXPECT_FALSE(button->m_bActive);
    m_pVKeyBoardMenu->SetKbdTimer();
    EXPECT_TRUE(button->m_bActive);
    Key(CMD_DOWN); // off the quick buttons: the host's calls leave them alone
    ASSERT_NE(Focus(), 61);
    bool active = button->m_bActive;
    m_pVKeyBoardMenu->KillKbdTimer();
    EXPECT_EQ(button->m_bActive, active);
}

// The host's suggestion provider, counting the keyboard's closes.
class ClosesCounted : public IKeyboardSuggestion
{
public:
    int GetSuggestNum(const char*) override { return 0; }
    const char* GetSuggestString(const char*, int) override { return ""; }
    const char* GetSuggestResult(const char*, int) override { return ""; }
    void CloseSuggest() override { ++closes; }
    int closes = 0;
};

// The layouts the host replaces through the start menu's exported calls on
// a running keyboard are closed and freed: LeakSanitizer finds none of them,
// and the host's provider is closed once per layout made.
TEST_F(KeyboardEntryTest, LayoutsTheHostSwitchesAreClosedAndFreed)
{
    ClosesCounted provider;
    inputSuggest(&provider);
    lang_id = 1;
    kbdhost::Start();
    ASSERT_NE(m_pVKeyBoardMenu, nullptr);
    int made = 1;
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        const bool init = i % 10 == 9;
        if (init)
            m_pVKeyBoardMenu->init();
        else
            m_pVKeyBoardMenu->OnChildMenu(i % KBD_LAYOUT_COUNT);
        ++made;
        EXPECT_EQ(provider.closes, made - 1);
        KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), init ? 3 : i % KBD_LAYOUT_COUNT);
        EXPECT_EQ(Focus(), layout->GetCurrentFocusedIndex());
    }
    // The keyboard goes on: a key, its own switch (which closes one more),
    // the confirm.
    m_pVKeyBoardMenu->OnChildMenu(KBD_LAYOUT_ENG_LOWER);
    ++made;
    EXPECT_EQ(Key(CMD_SELECT), 0);
    EXPECT_EQ(Key(54), 0);
    ++made;
    EXPECT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), KBD_LAYOUT_ENG_UPPER);
    EXPECT_EQ(Key(CMD_PLAY), 1);
    EXPECT_EQ(Output(), "a");
    closeKeyboard(true);
    EXPECT_EQ(provider.closes, made);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST_F(KeyboardEntryTest, StartMenuFactory)
{
    kbdhost::Start();
    closeKeyboard(false);
    BasicBgImageParam param = {{0, 0, 1280, 720, BG_TYPE_COLOR, int32_t(0xFF000000U),
                                int32_t(0xFF000000U), 0, 0, 0, 0, 0}};
    DGContainerMenu* menu =
        KeyboardStartMenuFactory::theFactory.Create(kbdhost::Host().surface, &param, nullptr);
    auto* start = dynamic_cast<KeyboardStartMenu*>(menu);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->CurrentChildIndex(), 0);
    ASSERT_NE(start->CurrentLayout(), nullptr);
    EXPECT_EQ(testing_support::ReadFile("/tmp/appContext"), "keyboard");
    delete menu;
    EXPECT_EQ(testing_support::ReadFile("/tmp/appContext"), "unknown");
    EXPECT_EQ(KeyboardContext::m_KCPtr, nullptr);
}

TEST_F(KeyboardEntryTest, TextAndFocusCarryOverALayoutSwitch)
{
    kbdhost::Start();
    Key(CMD_SELECT); // "a"
    Key(CMD_RIGHT);
    EXPECT_EQ(Key(54), 0); // to upper case
    EXPECT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), 1);
    EXPECT_EQ(LayoutText(), "a");
    EXPECT_EQ(Focus(), 12);
    Key(CMD_SELECT);
    EXPECT_EQ(LayoutText(), "aB");
    EXPECT_EQ(Key(CMD_PLAYPAUSE), 1);
    EXPECT_EQ(Output(), "aB");
}

TEST_F(KeyboardEntryTest, LanguageIdWrittenBackAndStyles)
{
    struct Case {
        int langIn;
        int style;
        int firstLayout;
        int langOut;
    };
    const Case cases[] = {
        {-1, 0, 0, 0}, {0, 0, 0, 0},  {7, 0, 0, 0}, {1, 0, 3, 1}, {2, 0, 4, 2}, {3, 0, 5, 3},
        {2, 4, 0, -1}, {3, 3, 0, -1}, {2, 5, 4, 2}, {1, 6, 3, 1}, {2, 9, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lang " << c.langIn << " style " << c.style);
        kbdhost::Configure();
        readWritelangId(c.langIn, true);
        _kbd_style_btn style = _kbd_style_btn(c.style);
        inputKbdstyle(&style);
        kbdhost::Start();
        ASSERT_NE(m_pVKeyBoardMenu, nullptr);
        EXPECT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), c.firstLayout);
        EXPECT_EQ(KeyboardContext::m_KCPtr->m_nKbdStyle, c.style);
        closeKeyboard(c.langIn % 2 == 0);
        EXPECT_EQ(lang_id, c.langOut);
        EXPECT_EQ(kbdstyle_, KBD_STYLE_FULL) << "close resets the style";
    }
    readWritelangId(5, false);
    EXPECT_EQ(lang_id, 2) << "a read leaves the id";
}

TEST_F(KeyboardEntryTest, RestrictedStylesIgnoreTheColourKeys)
{
    for (int style : {3, 4, 5, 6}) {
        SCOPED_TRACE(style);
        kbdhost::Configure();
        _kbd_style_btn s = _kbd_style_btn(style);
        inputKbdstyle(&s);
        kbdhost::Start();
        int first = m_pVKeyBoardMenu->CurrentChildIndex();
        EXPECT_EQ(Key(CMD_GREEN), 0);
        EXPECT_EQ(Key(CMD_RED), 0);
        EXPECT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), first);
        closeKeyboard(true);
    }
}

TEST_F(KeyboardEntryTest, Search)
{
    struct Case {
        const char* name;
        bool set;
        std::string input;
        unsigned length;
        int result;
        std::string text;
    };
    const std::string longText(300, 'q');
    const Case cases[] = {
        {"unset", false, "", 255, 0, ""},
        {"empty", true, "", 255, 0, ""},
        {"plain", true, "abc", 255, 1, "abc"},
        {"utf-8", true, "\xE4\xBD\xA0\xE5\xA5\xBD", 255, 1, "\xE4\xBD\xA0\xE5\xA5\xBD"},
        {"gbk", true, "\xC4\xE3\xBA\xC3", 255, 1, "\xE4\xBD\xA0\xE5\xA5\xBD"},
        {"as long as the maximum", true, std::string(255, 'q'), 255, 1, ""},
        {"too long", true, longText, 255, 1, ""},
        {"fits", true, longText, 301, 1, longText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kbdhost::Configure();
        inputStrLength = c.length;
        kbdhost::Start();
        Key(CMD_SELECT); // "a", replaced by the search text
        if (c.set)
            setenv("User_Input", c.input.c_str(), 1);
        else
            unsetenv("User_Input");
        EXPECT_EQ(Key(CMD_SEARCH), c.result);
        if (c.result == 1) {
            EXPECT_EQ(Output(), c.text);
            ASSERT_NE(getenv("User_Input"), nullptr);
            EXPECT_STREQ(getenv("User_Input"), "") << "the text is taken once";
            EXPECT_TRUE(m_pVKeyBoardMenu->isConfirmed());
        } else {
            EXPECT_EQ(LayoutText(), "a");
        }
        closeKeyboard(true);
    }
}

TEST_F(KeyboardEntryTest, SearchConvertsGbkWithinItsBuffer)
{
    inputStrLength = KBD_TEXT_BUFFER_SIZE;
    kbdhost::Start();
    std::string gbk;
    for (int i = 0; i < 600; ++i)
        gbk += "\xC4\xE3"; // 1,800 bytes once converted
    setenv("User_Input", gbk.c_str(), 1);
    EXPECT_EQ(Key(CMD_SEARCH), 1);
    std::string text = Output();
    EXPECT_TRUE(kbdhost::ValidUtf8(text));
    EXPECT_GT(text.size(), 900u);
    EXPECT_LT(text.size(), 1024u) << "no more than the conversion buffer holds";
    EXPECT_EQ(text.size() % 3, 0u);
    EXPECT_EQ(text.substr(0, 6), "\xE4\xBD\xA0\xE4\xBD\xA0");
}

TEST_F(KeyboardEntryTest, SearchTakesOnlyWellFormedCharacters)
{
    struct Case {
        const char* input;
        const char* text;
    };
    const Case cases[] = {
        {"ab\xE4\xFF\xFF"
         "cd",
         "abcd"},                      // passes the three-byte check
        {"x\xED\xA0\x80y", "xy"},      // a surrogate
        {"x\xE0\x80\xAFy", "xy"},      // an overlong form
        {"\xE4\xBD\xA0\xC0", nullptr}, // converted as GBK
        {"\x80\x80", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        kbdhost::Configure();
        kbdhost::Start();
        setenv("User_Input", c.input, 1);
        EXPECT_EQ(Key(CMD_SEARCH), 1);
        std::string text = Output();
        EXPECT_TRUE(kbdhost::ValidUtf8(text)) << text;
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
        closeKeyboard(true);
    }
}

TEST_F(KeyboardEntryTest, SearchAfterCancelAnswersFromTheState)
{
    kbdhost::Start();
    EXPECT_EQ(Key(CMD_RETURN), 2);
    setenv("User_Input", "abc", 1);
    EXPECT_EQ(Key(CMD_SEARCH), 2);
    EXPECT_STREQ(getenv("User_Input"), "abc") << "nothing took the text";
}

TEST_F(KeyboardEntryTest, LengthAboveTheBufferIsClamped)
{
    inputStrLength = 100000;
    kbdhost::Start();
    const std::string fits(KBD_TEXT_BUFFER_SIZE - 1, 'w');
    setenv("User_Input", fits.c_str(), 1);
    EXPECT_EQ(Key(CMD_SEARCH), 1);
    EXPECT_EQ(Output(), fits);
    closeKeyboard(true);

    kbdhost::Configure();
    inputStrLength = 100000;
    kbdhost::Start();
    setenv("User_Input", std::string(KBD_TEXT_BUFFER_SIZE, 'w').c_str(), 1);
    EXPECT_EQ(Key(CMD_SEARCH), 1);
    EXPECT_EQ(Output(), "");
}

TEST_F(KeyboardEntryTest, TheHostsSettingsStoreIsPutBack)
{
    SetupClassBinary* host = new SetupClassBinary();
    SetupClass::m_ptr = host;
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        kbdhost::Configure();
        kbdhost::Start();
        ASSERT_NE(SetupClass::m_ptr, nullptr);
        EXPECT_NE(SetupClass::m_ptr, host);
        ASSERT_NE(dynamic_cast<SetupClassVkbd*>(SetupClass::m_ptr), nullptr)
            << "the keyboard's own store";
        closeKeyboard(full);
        if (full)
            EXPECT_EQ(SetupClass::m_ptr, host);
        else
            EXPECT_NE(SetupClass::m_ptr, host);
    }
    // A partial close, then a start: the store is made anew, the host's still
    // remembered.
    kbdhost::Configure();
    kbdhost::Start();
    closeKeyboard(false);
    kbdhost::Configure();
    kbdhost::Start();
    closeKeyboard(true);
    EXPECT_EQ(SetupClass::m_ptr, host);
    delete host;
    SetupClass::m_ptr = nullptr;
}

// A started keyboard driven through every layout (command records and key
// events, the switches redraw each new layout), a search and the confirm.
void DriveThroughEveryLayout()
{
    struct Step {
        int code;
        int result;
        int layout;
    };
    const Step steps[] = {
        {CMD_SELECT, 0, 0}, {CMD_GREEN, 0, 3}, {CMD_RIGHT, 0, 3}, {CMD_GREEN, 0, 4},
        {CMD_DOWN, 0, 4},   {CMD_GREEN, 0, 5}, {CMD_LEFT, 0, 5},  {CMD_GREEN, 0, 0},
        {54, 0, 1},         {CMD_RED, 0, 2},   {CMD_TIMER, 0, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.code);
        EXPECT_EQ(Key(s.code), s.result);
        ASSERT_NE(m_pVKeyBoardMenu->CurrentLayout(), nullptr);
        EXPECT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), s.layout);
    }
    drawCursor();
    setenv("User_Input", "abc", 1);
    EXPECT_EQ(Key(CMD_SEARCH), 1);
    EXPECT_EQ(Output(), "abc");
    EXPECT_EQ(Key(CMD_PLAY), 1);
}

TEST_F(KeyboardEntryTest, WithoutStringTablesNothingCallsThroughNull)
{
    std::string empty = testing_support::MakeTempDir("no-resource");
    inputResourcePath(const_cast<char*>(empty.c_str()));
    testing::internal::CaptureStdout();
    EXPECT_EQ(kbdhost::Start(), 0);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("allot pRcMgr failed!"), std::string::npos);
    EXPECT_NE(log.find("initKeyboard failed!"), std::string::npos);
    EXPECT_EQ(pRcMgr, nullptr);
    EXPECT_EQ(g_pFont, nullptr);
    DriveThroughEveryLayout();
    closeKeyboard(false);
    EXPECT_EQ(kbdhost::Start(), 0) << "a partial close keeps no manager either";
    closeKeyboard(true);
}

// The host's setter takes a null resource directory (and reports it): the
// keyboard starts, runs through every layout and closes without strings, and
// makes no resource manager from it, whether none existed before (the first
// start, or after a full close) or one was kept by a partial close.
TEST_F(KeyboardEntryTest, ANullResourcePathStartsWithoutStrings)
{
    for (bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "after a full close" : "first start");
        if (earlier) {
            kbdhost::Configure();
            kbdhost::Start();
            ASSERT_NE(pRcMgr, nullptr);
            closeKeyboard(true);
        }
        EXPECT_EQ(inputResourcePath(nullptr), 0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(kbdhost::Start(), 0);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("allot pRcMgr failed!"), std::string::npos);
        EXPECT_NE(log.find("initKeyboard failed!"), std::string::npos);
        EXPECT_EQ(pRcMgr, nullptr);
        EXPECT_EQ(ResourceMgr::p.m_p, nullptr);
        EXPECT_EQ(g_pFont, nullptr);
        ASSERT_NE(m_pVKeyBoardMenu, nullptr);
        EXPECT_EQ(Key(CMD_SELECT), 0);
        EXPECT_EQ(LayoutText(), "a");
        DriveThroughEveryLayout();
        closeKeyboard(true);
        EXPECT_EQ(resourcePath, nullptr) << "the setter's value stays as the host gave it";
    }
}

// A manager kept by a partial close works with the directory the host hands
// next, and goes on with its own when the host then hands a null one: the
// next keyboard draws its images again.
TEST_F(KeyboardEntryTest, ANullResourcePathLeavesAKeptManagerItsDirectory)
{
    kbdhost::Start();
    ResourceMgr* kept = pRcMgr;
    ASSERT_NE(kept, nullptr);
    closeKeyboard(false);
    // The host's string, which it frees once it has handed a null path.
    auto* next = new std::vector<char>(resourcePath, resourcePath + strlen(resourcePath) + 1);
    inputResourcePath(next->data());
    kbdhost::Start();
    EXPECT_EQ(pRcMgr, kept);
    EXPECT_STREQ(ResourceMgr::m_ResourcePath, next->data());
    const std::string directory = next->data();
    closeKeyboard(false);
    inputResourcePath(nullptr);
    std::fill(next->begin(), next->end(), 'x');
    delete next;
    testing::internal::CaptureStdout();
    kbdhost::Start();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("allot pRcMgr failed!"), std::string::npos);
    EXPECT_EQ(pRcMgr, kept);
    EXPECT_EQ(ResourceMgr::m_ResourcePath, directory);
    EXPECT_NE(g_pFont, nullptr);
    EXPECT_GT(PaintedPixels(185, 411, 68, 44), 0) << "the key a is drawn";
    // Every layout, so images not loaded yet are loaded from the directory.
    DriveThroughEveryLayout();
    closeKeyboard(false);
    inputResourcePath(nullptr);
    kbdhost::Start();
    EXPECT_EQ(Key(CMD_SELECT), 0);
    EXPECT_EQ(Key(CMD_PLAY), 1);
    EXPECT_EQ(Output(), "a");
    closeKeyboard(true);
}

TEST_F(KeyboardEntryTest, WithoutDirectFBObjects)
{
    inputDirectFBHanlde(nullptr);
    inputSufaceHanlde(nullptr);
    inputWindow(nullptr);
    EXPECT_EQ(startKeyboard(), 0);
    ASSERT_NE(m_pVKeyBoardMenu, nullptr);
    EXPECT_EQ(keyboard, nullptr);
    EXPECT_EQ(handleDirectFBSymbol(), 0);
    EXPECT_EQ(Key(CMD_SELECT), 0);
    EXPECT_EQ(LayoutText(), "a");
    DriveThroughEveryLayout();
    changeWindowOpacity(true);
    closeKeyboard(true);
    EXPECT_EQ(m_pVKeyBoardMenu, nullptr);
}

// Each of the host's objects missing alone, and odd resource directories
// the setter takes: the keyboard starts, takes keys by record and by event,
// blinks, switches, confirms and closes, and the host's program goes on.
TEST_F(KeyboardEntryTest, EachOddSetterArgumentAlone)
{
    static std::string file, longPath;
    file = testing_support::MakeTempDir("odd-resource") + "/file";
    testing_support::WriteFile(file, "not a directory");
    longPath = "/" + std::string(5000, 'r');
    struct Case {
        const char* name;
        void (*set)();
    };
    const Case cases[] = {
        {"no IDirectFB", [] { inputDirectFBHanlde(nullptr); }},
        {"no surface", [] { inputSufaceHanlde(nullptr); }},
        {"no layer", [] { inputLayer(nullptr); }},
        {"no window", [] { inputWindow(nullptr); }},
        {"empty directory name", [] { inputResourcePath(const_cast<char*>("")); }},
        {"a file for a directory", [] { inputResourcePath(const_cast<char*>(file.c_str())); }},
        {"a directory name longer than a path", [] { inputResourcePath(&longPath[0]); }},
    };
    for (const Case& c : cases) {
        for (bool full : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.name << (full ? ", full close" : ", partial close"));
            kbdhost::Configure();
            c.set();
            kbdhost::Start();
            ASSERT_NE(m_pVKeyBoardMenu, nullptr);
            EXPECT_EQ(Key(CMD_SELECT), 0);
            kbdhost::PostKey(DIKS_CURSOR_RIGHT);
            EXPECT_EQ(handleDirectFBSymbol(), 0);
            drawCursor();
            changeWindowOpacity(false);
            changeWindowOpacity(true);
            DriveThroughEveryLayout();
            closeKeyboard(full);
        }
        closeKeyboard(true);
    }
}

TEST_F(KeyboardEntryTest, StartedAgainWithoutAClose)
{
    kbdhost::Start();
    Key(CMD_SELECT);
    kbdhost::Start(); // the first keyboard goes; LeakSanitizer checks nothing is left
    ASSERT_NE(m_pVKeyBoardMenu, nullptr);
    EXPECT_EQ(LayoutText(), "");
    EXPECT_EQ(ReadFile("/tmp/appContext"), "keyboard");
    EXPECT_EQ(Key(CMD_SELECT), 0);
    EXPECT_EQ(Key(CMD_PLAY), 1);
    EXPECT_EQ(Output(), "a");
}

// The window's calls, recorded by replacing four methods of the one window
// instance for the length of a test.
struct WindowCalls {
    static std::vector<std::string> log;
    static DFBResult (*moveTo)(IDirectFBWindow*, int, int);
    static DFBResult (*raise)(IDirectFBWindow*);
    static DFBResult (*lower)(IDirectFBWindow*);
    static DFBResult (*opacity)(IDirectFBWindow*, u8);

    WindowCalls()
    {
        IDirectFBWindow* w = kbdhost::Host().window;
        moveTo = w->MoveTo;
        raise = w->RaiseToTop;
        lower = w->LowerToBottom;
        opacity = w->SetOpacity;
        w->MoveTo = [](IDirectFBWindow* self, int x, int y) {
            log.push_back("MoveTo " + std::to_string(x) + " " + std::to_string(y));
            return moveTo(self, x, y);
        };
        w->RaiseToTop = [](IDirectFBWindow* self) {
            log.push_back("RaiseToTop");
            return raise(self);
        };
        w->LowerToBottom = [](IDirectFBWindow* self) {
            log.push_back("LowerToBottom");
            return lower(self);
        };
        w->SetOpacity = [](IDirectFBWindow* self, u8 value) {
            log.push_back("SetOpacity " + std::to_string(value));
            return opacity(self, value);
        };
    }
    ~WindowCalls()
    {
        IDirectFBWindow* w = kbdhost::Host().window;
        w->MoveTo = moveTo;
        w->RaiseToTop = raise;
        w->LowerToBottom = lower;
        w->SetOpacity = opacity;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
};
std::vector<std::string> WindowCalls::log;
DFBResult (*WindowCalls::moveTo)(IDirectFBWindow*, int, int);
DFBResult (*WindowCalls::raise)(IDirectFBWindow*);
DFBResult (*WindowCalls::lower)(IDirectFBWindow*);
DFBResult (*WindowCalls::opacity)(IDirectFBWindow*, u8);

TEST_F(KeyboardEntryTest, WindowCallsAndHandOverValuesAtStartAndClose)
{
    IDirectFBWindow* w = kbdhost::Host().window;
    w->MoveTo(w, 40, 30);
    pX = pY = pW = pH = pStyle = 7;
    WindowCalls calls;
    kbdhost::Start();
    EXPECT_EQ(calls.Take(),
              (std::vector<std::string>{"MoveTo 0 0", "RaiseToTop", "SetOpacity 255"}));
    int x = -1, y = -1;
    w->GetPosition(w, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ((std::vector<int>{pX, pY, pW, pH, pStyle}), (std::vector<int>{0, 0, 1280, 720, 0}));

    changeWindowOpacity(false);
    EXPECT_EQ(calls.Take(), (std::vector<std::string>{"LowerToBottom", "SetOpacity 0"}));
    changeWindowOpacity(true);
    EXPECT_EQ(calls.Take(), (std::vector<std::string>{"RaiseToTop", "SetOpacity 255"}));

    // The hand-over values of the next keyboard go back to their defaults.
    int lockedPixel = 0;
    g_ret_ptr = &lockedPixel;
    g_ret_pitch = 4;
    saveflag = false;
    pSuggest = reinterpret_cast<IKeyboardSuggestion*>(&lockedPixel); // never called
    closeKeyboard(false);
    EXPECT_EQ(calls.Take(),
              (std::vector<std::string>{"LowerToBottom", "SetOpacity 0", "SetOpacity 0"}));
    EXPECT_EQ(g_ret_ptr, nullptr);
    EXPECT_EQ(g_ret_pitch, 0);
    EXPECT_TRUE(saveflag);
    EXPECT_EQ(pSuggest, nullptr);
}

TEST_F(KeyboardEntryTest, WindowOpacity)
{
    kbdhost::Start();
    changeWindowOpacity(false);
    EXPECT_EQ(Opacity(), 0);
    changeWindowOpacity(true);
    EXPECT_EQ(Opacity(), 255);
}

TEST_F(KeyboardEntryTest, Setters)
{
    struct Case {
        const char* name;
        int (*call)();
        const char* log;
    };
    const Case cases[] = {
        {"dfb", [] { return inputDirectFBHanlde(nullptr); }, "inputDirectFBHanlde failed ret=0\n"},
        {"surface", [] { return inputSufaceHanlde(nullptr); }, "inputSufaceHanlde failed ret=0\n"},
        {"layer", [] { return inputLayer(nullptr); },
         "Layer isn't NULL ret=0\ninput layer failed ret=0\n"},
        {"window", [] { return inputWindow(nullptr); },
         "window isn't NULL ret=0\ninput window failed ret=0\n"},
        {"resource", [] { return inputResourcePath(nullptr); },
         "resourcePath isn't NULL ret=0\ninput resourcePath failed ret=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log);
    }
    EXPECT_EQ(dfb, nullptr);
    EXPECT_EQ(primary, nullptr);
    EXPECT_EQ(layer, nullptr);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(resourcePath, nullptr);
    kbdhost::Configure();
    EXPECT_EQ(inputWindow(kbdhost::Host().window), -1);
    EXPECT_EQ(inputSufaceDescription(), 0);
    inputSaveFlag(false);
    EXPECT_FALSE(saveflag);
    inputSaveFlag(true);
}

TEST_F(KeyboardEntryTest, CursorBlinkDrawsAndErasesTheUnderline)
{
    kbdhost::Start();
    drawCursor();
    EXPECT_EQ(CursorPixels(), 15);
    drawCursor();
    EXPECT_EQ(CursorPixels(), 0);
    EXPECT_EQ(Key(CMD_TIMER), 0); // the host's timer command blinks the same way
    EXPECT_EQ(CursorPixels(), 15);
}

} // namespace

namespace
{

// A host's provider that, once (or every time: again), asks the start menu
// for a layout switch (OnChildMenu, or init for kInit) from inside one of its
// calls.
class SwitchingProvider : public IKeyboardSuggestion
{
public:
    static constexpr int kNone = -100, kInit = 100;
    int GetSuggestNum(const char*) override
    {
        Switch(&onCount);
        return 0;
    }
    const char* GetSuggestString(const char*, int) override { return ""; }
    const char* GetSuggestResult(const char*, int) override { return ""; }
    void CloseSuggest() override
    {
        ++closes;
        Switch(&onClose);
    }
    int onCount = kNone, onClose = kNone, closes = 0;
    bool again = false;

private:
    void Switch(int* when)
    {
        const int target = again ? *when : std::exchange(*when, kNone);
        if (target == kNone || !m_pVKeyBoardMenu)
            return;
        if (target == kInit)
            m_pVKeyBoardMenu->init();
        else
            m_pVKeyBoardMenu->OnChildMenu(target);
    }
};

} // namespace

// The host switches the layout from inside its provider's calls, while the
// layout that called it is still at work: the layout outlives its call (no
// use after free), the switch is made when the call returns, nothing is
// leaked, and the keyboard goes on with the new layout, the text typed kept.
TEST_F(KeyboardEntryTest, HostSwitchesFromInsideTheProvidersCalls)
{
    struct Case {
        const char* when;
        int target; // a layout, or SwitchingProvider::kInit (layout 0 here)
        int shown;  // the layout shown after the step
    };
    const Case cases[] = {
        {"count at a key", 3, 3},
        {"count at a key", 5, 5},
        {"count at a key", SwitchingProvider::kInit, 0},
        {"count at a key by its code", 4, 4},
        {"close at the host's switch", 4, 4},
        {"close at the host's switch", SwitchingProvider::kInit, 0},
        {"close at the keyboard's switch", 2, 2},
        {"close at a host's init", 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.when) + " -> " + std::to_string(c.target));
        SwitchingProvider provider;
        inputSuggest(&provider);
        lang_id = 0; // (the last case's layout was handed back)
        kbdhost::Start();
        ASSERT_NE(m_pVKeyBoardMenu, nullptr);
        EXPECT_EQ(Key(CMD_SELECT), 0);
        const std::string when = c.when;
        if (when == "count at a key") {
            provider.onCount = c.target;
            EXPECT_EQ(Key(CMD_SELECT), 0);
        } else if (when == "count at a key by its code") {
            provider.onCount = c.target;
            m_pVKeyBoardMenu->CmdExec(char(CMD_SELECT));
        } else if (when == "close at the host's switch") {
            provider.onClose = c.target;
            m_pVKeyBoardMenu->OnChildMenu(KBD_LAYOUT_ENG_UPPER);
        } else if (when == "close at the keyboard's switch") {
            provider.onClose = c.target;
            EXPECT_EQ(Key(54), 0); // the case key: the keyboard's own switch
        } else {
            provider.onClose = c.target;
            m_pVKeyBoardMenu->init();
        }
        EXPECT_EQ(provider.onCount, SwitchingProvider::kNone) << "the provider was asked";
        EXPECT_EQ(provider.onClose, SwitchingProvider::kNone) << "the provider was asked";
        KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), c.shown);
        EXPECT_EQ(m_usbkeyboard, c.shown);
        EXPECT_EQ(Focus(), layout->GetCurrentFocusedIndex());
        // The new layout is what the viewer sees: drawn again, nothing changes.
        const std::vector<uint32_t> drawn = kbdhost::SurfaceRows(360, 250);
        layout->Draw(kbdhost::Host().surface);
        EXPECT_EQ(kbdhost::SurfaceRows(360, 250), drawn);
        const bool cleared =
            c.target == SwitchingProvider::kInit || when == "close at a host's init";
        EXPECT_EQ(LayoutText().empty(), cleared) << LayoutText();
        EXPECT_EQ(Key(CMD_PLAY), 1);
        closeKeyboard(true);
        EXPECT_GE(provider.closes, 2);
    }
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// A switch the provider asks for as the keyboard closes (its last layout
// closed by closeKeyboard, or by a confirm) is not made: nothing is left.
TEST_F(KeyboardEntryTest, ASwitchAskedAsTheKeyboardEndsIsNotMade)
{
    for (int target : {3, int(SwitchingProvider::kInit)}) {
        SCOPED_TRACE(target);
        SwitchingProvider provider;
        inputSuggest(&provider);
        lang_id = 0;
        kbdhost::Start();
        provider.onClose = target;
        EXPECT_EQ(Key(CMD_SELECT), 0);
        EXPECT_EQ(Key(CMD_PLAY), 1);
        EXPECT_EQ(provider.onClose, SwitchingProvider::kNone);
        EXPECT_EQ(m_pVKeyBoardMenu->CurrentLayout(), nullptr);
        EXPECT_TRUE(m_pVKeyBoardMenu->isConfirmed());
        EXPECT_EQ(Output(), "a");
        // The host's own switch afterwards is the one made.
        m_pVKeyBoardMenu->OnChildMenu(KBD_LAYOUT_ENG_UPPER);
        ASSERT_NE(m_pVKeyBoardMenu->CurrentLayout(), nullptr);
        EXPECT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), KBD_LAYOUT_ENG_UPPER);
        EXPECT_EQ(Key(CMD_PLAY), 1);
        closeKeyboard(true);

        // The search command's confirm.
        inputSuggest(&provider);
        lang_id = 0;
        kbdhost::Start();
        provider.onClose = target;
        setenv("User_Input", "abc", 1);
        EXPECT_EQ(Key(CMD_SEARCH), 1);
        EXPECT_EQ(provider.onClose, SwitchingProvider::kNone);
        EXPECT_EQ(m_pVKeyBoardMenu->CurrentLayout(), nullptr);
        EXPECT_EQ(Output(), "abc");
        closeKeyboard(true);

        inputSuggest(&provider); // (a close lets go of it)
        lang_id = 0;
        kbdhost::Start();
        provider.onClose = target;
        closeKeyboard(true);
        EXPECT_EQ(provider.onClose, SwitchingProvider::kNone);
        EXPECT_EQ(m_pVKeyBoardMenu, nullptr);
    }
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// The host's switch hands the text typed, and the focus, to the new layout,
// and draws it: the keys the viewer sees are the new layout's, not a mix.
TEST_F(KeyboardEntryTest, TheHostsSwitchKeepsTheTextAndDrawsTheNewLayout)
{
    for (bool byInit : {false, true}) {
        SCOPED_TRACE(byInit ? "init" : "OnChildMenu");
        lang_id = byInit ? 1 : 0;
        kbdhost::Start();
        EXPECT_EQ(Key(CMD_SELECT), 0);
        EXPECT_EQ(Key(CMD_RIGHT), 0);
        EXPECT_EQ(Key(CMD_SELECT), 0);
        const std::vector<uint32_t> before = kbdhost::SurfaceRows(360, 250);
        if (byInit) {
            m_pVKeyBoardMenu->OnChildMenu(KBD_LAYOUT_ENG_LOWER);
            const std::vector<uint32_t> english = kbdhost::SurfaceRows(360, 250);
            m_pVKeyBoardMenu->init();
            EXPECT_EQ(LayoutText(), "") << "init begins anew";
            EXPECT_NE(kbdhost::SurfaceRows(360, 250), english);
        } else {
            EXPECT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), KBD_LAYOUT_ENG_LOWER);
            m_pVKeyBoardMenu->OnChildMenu(KBD_LAYOUT_TZUIN);
            EXPECT_EQ(LayoutText(), "ab");
            EXPECT_EQ(Focus(), 12) << "the focus where it was";
            EXPECT_NE(kbdhost::SurfaceRows(360, 250), before);
            // Drawn as the keyboard draws it when it switches there itself.
            const std::vector<uint32_t> drawn = kbdhost::SurfaceRows(360, 250);
            m_pVKeyBoardMenu->CurrentLayout()->Draw(kbdhost::Host().surface);
            EXPECT_EQ(kbdhost::SurfaceRows(360, 250), drawn);
            EXPECT_EQ(Key(CMD_PLAY), 1);
            EXPECT_EQ(Output(), "ab");
        }
        closeKeyboard(true);
    }
}

// An index of no layout changes nothing: the layout shown, its index (and
// with it the key map and the language handed back) stay.
TEST_F(KeyboardEntryTest, AHostSwitchToNoLayoutChangesNothing)
{
    lang_id = 1;
    kbdhost::Start();
    ASSERT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), KBD_LAYOUT_TZUIN);
    KeyboardSubAbstractMenu* shown = m_pVKeyBoardMenu->CurrentLayout();
    for (int index : {-1, 6, 7, INT_MIN, INT_MAX, 255}) {
        SCOPED_TRACE(index);
        m_pVKeyBoardMenu->OnChildMenu(index);
        EXPECT_EQ(m_pVKeyBoardMenu->CurrentLayout(), shown);
        EXPECT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), KBD_LAYOUT_TZUIN);
        EXPECT_EQ(m_usbkeyboard, KBD_LAYOUT_TZUIN);
        EXPECT_EQ(KeyboardContext::GetInstance()->m_pWndTable,
                  KeyboardContext::ButtonTableFor(KBD_LAYOUT_TZUIN));
    }
    closeKeyboard(true);
    EXPECT_EQ(lang_id, 1) << "Zhuyin handed back";
}

// A provider that asks for a switch at every close gets one: the switch made
// closes a layout too, and what it asks then is not made, nor left to a
// later key.
TEST_F(KeyboardEntryTest, AProviderAskingAtEveryCloseGetsOneSwitch)
{
    SwitchingProvider provider;
    inputSuggest(&provider);
    lang_id = 0;
    kbdhost::Start();
    provider.again = true;
    provider.onClose = KBD_LAYOUT_TZUIN;
    m_pVKeyBoardMenu->OnChildMenu(KBD_LAYOUT_ENG_UPPER);
    EXPECT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), KBD_LAYOUT_TZUIN);
    EXPECT_EQ(provider.closes, 2);
    EXPECT_EQ(Key(CMD_RIGHT), 0);
    EXPECT_EQ(Key(CMD_SELECT), 0);
    EXPECT_EQ(provider.closes, 2) << "no layout closed by the keys";
    EXPECT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), KBD_LAYOUT_TZUIN);
    closeKeyboard(true);
    EXPECT_EQ(provider.closes, 3);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}
