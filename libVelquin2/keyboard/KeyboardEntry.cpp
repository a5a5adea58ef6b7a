// The keyboard's entry functions: the host's setters, initKeyboard,
// startKeyboard and closeKeyboard, the DirectFB key map and key loop step,
// the host's command records, the cursor blink and the text output.
#include "KeyboardEntry.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "KeyboardStartMenu.h"
#include "KeyboardUtil.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"
#include "SetupClassVkbd.h"
#include "render.h"
#include "resource.h"

namespace
{

// The keyboard frame: the start menu's rectangle, style and background.
const BasicBgImageParam s_KeyboardFrame = {
    {0, 0, 1280, 720, BG_TYPE_COLOR, int32_t(0xFF000000U), int32_t(0xFF000000U), 0, 0, 0, 0, 0}};

// The settings store initKeyboard made, and the one SetupClass::m_ptr held
// before it (the host's, or none): a full close puts that one back.
SetupClass* s_pKeyboardSetup = nullptr;
SetupClass* s_pEarlierSetup = nullptr;

// The directory the resource manager is made from, the keyboard's own copy: a
// manager kept by a partial close goes on with it once the host has handed a
// null path, whatever became of the host's string.
std::string s_ManagerDirectory;

// Answered by outputCurrentFocusedCtrlIndex when no layout exists.
int s_NoFocusedCtrlIndex = -1;

// What handleDirectFBSymbol waits for an event; also how long it waits
// when it has no event buffer at all.
const unsigned kKeyWaitMs = 500;

// Bytes of the GBK-to-UTF-8 buffer of the search command.
const unsigned kSearchBufferSize = 1024;

void FlipPrimary()
{
    if (primary)
        primary->Flip(primary, nullptr, DSFLIP_NONE);
}

// The confirm path: the start menu's text into keyboardText; 1.
int CopyConfirmedText()
{
    puts("retVal == CM_CLOSE <-------");
    char* text = nullptr;
    m_pVKeyBoardMenu->getText(&text);
    if (!text)
        text = const_cast<char*>("");
    printf("\nInput text=%s[%s]\n", text, text);
    if (keyboardText) {
        strncpy(keyboardText, text, KBD_TEXT_BUFFER_SIZE - 1);
        keyboardText[KBD_TEXT_BUFFER_SIZE - 1] = '\0';
    }
    return 1;
}

// A keyboard that has finished has no layout: it answers every command from
// its confirmed state.
int AnswerFinished()
{
    return m_pVKeyBoardMenu->isConfirmed() ? CopyConfirmedText() : 2;
}

// Copies the well-formed UTF-8 characters of in (no overlong forms, no
// surrogates, nothing above U+10FFFF) into out; every other byte is left out.
void KeepWellFormedUtf8(const char* in, char* out)
{
    while (*in) {
        const int length = VkbdWellFormedCharLength(in);
        if (length > 0) {
            memcpy(out, in, length);
            out += length;
            in += length;
        } else {
            ++in;
        }
    }
    *out = '\0';
}

// CMD_SEARCH: the host's "User_Input" text replaces the edit box's and is
// confirmed.
int Search()
{
    puts("CMD_SEARCH <-------");
    const char* input = getenv("User_Input");
    if (!input || !*input)
        return 0;
    printf("\nCMD_SEARCH get User_Input=%s\n", input);
    // The environment's copy may change under setenv below: work on our own.
    char* text = strdup(input);
    if (!text)
        return 0;
    char converted[kSearchBufferSize];
    memset(converted, 0, sizeof converted);
    char* use = text;
    if (!Is_UTF8(text)) {
        FontRenderer::charset_convert(33, 3, text, converted, kSearchBufferSize - 1);
        converted[kSearchBufferSize - 1] = '\0';
        if (converted[0])
            use = converted;
    }
    if (!m_pVKeyBoardMenu->CurrentLayout()) {
        free(text);
        return AnswerFinished();
    }
    // The check above lets malformed three-byte forms through, and a text
    // that converts to nothing stays as it came: the edit box takes only
    // well-formed characters.
    char* kept = static_cast<char*>(malloc(strlen(use) + 1));
    if (!kept) {
        free(text);
        return 0;
    }
    KeepWellFormedUtf8(use, kept);
    m_pVKeyBoardMenu->SetText(kept);
    free(kept);
    free(text);
    setenv("User_Input", "", 1);
    m_pVKeyBoardMenu->OnConfirm();
    return CopyConfirmedText();
}

// The steps handleCommand and handleCommand2 share once a keyboard exists:
// the record into the start menu, then the result by the command's code.
int RunCommand(_command_buffer* record, int code)
{
    int result;
    if (!m_pVKeyBoardMenu->CurrentLayout()) {
        result = AnswerFinished();
    } else {
        int r = m_pVKeyBoardMenu->CmdExec(record, nullptr);
        if (code == CMD_SEARCH)
            result = Search();
        else if (r != CM_CLOSE)
            result = 0;
        else if (m_pVKeyBoardMenu->isConfirmed())
            result = CopyConfirmedText();
        else
            result = 2;
    }
    FlipPrimary();
    return result;
}

// A character or escape record written directly (not by DfbSymbol_to_cmd).
void SetCharRecord(uint8_t type, const uint8_t* payload, size_t length)
{
    cmd_buffer.type = type;
    cmd_buffer.code = CMD_CHAR;
    cmd_buffer.reserved = -1;
    memcpy(cmd_buffer.payload, payload, length);
}

// Fills cmd_buffer for a key symbol. False: the step ends here with 0.
bool MapKeySymbol(int symbol)
{
    switch (symbol) {
    case DIKS_CURSOR_LEFT:
        printf("left!!!!!");
        DfbSymbol_to_cmd(CMD_LEFT);
        return true;
    case DIKS_CURSOR_RIGHT:
        DfbSymbol_to_cmd(CMD_RIGHT);
        return true;
    case DIKS_CURSOR_UP:
        DfbSymbol_to_cmd(CMD_UP);
        return true;
    case DIKS_CURSOR_DOWN:
        DfbSymbol_to_cmd(CMD_DOWN);
        return true;
    case DIKS_RETURN:
        DfbSymbol_to_cmd(CMD_SELECT);
        return true;
    case DIKS_ESCAPE:
        DfbSymbol_to_cmd(CMD_RETURN);
        return true;
    case DIKS_PAGE_UP:
        DfbSymbol_to_cmd(CMD_PAGE_UP);
        return true;
    case DIKS_PAGE_DOWN:
        DfbSymbol_to_cmd(CMD_PAGE_DOWN);
        return true;
    case DIKS_RED:
        DfbSymbol_to_cmd(CMD_RED);
        return true;
    case DIKS_GREEN:
        DfbSymbol_to_cmd(CMD_GREEN);
        return true;
    case DIKS_YELLOW:
        DfbSymbol_to_cmd(CMD_YELLOW);
        return true;
    case DIKS_BLUE:
        DfbSymbol_to_cmd(CMD_BLUE);
        return true;
    case DIKS_PLAYPAUSE:
        DfbSymbol_to_cmd(CMD_PLAYPAUSE);
        return true;
    case DIKS_PLAY:
        DfbSymbol_to_cmd(CMD_PLAY);
        return true;
    case DIKS_STOP:
        DfbSymbol_to_cmd(CMD_STOP);
        return true;
    case DIKS_BACKSPACE:
        if (m_usbkeyboard > KBD_LAYOUT_SYMBOL) {
            DfbSymbol_to_cmd(CMD_BACKSPACE);
        } else {
            const uint8_t del = 0x7F;
            SetCharRecord(COMMAND_TYPE_CHAR, &del, 1);
        }
        return true;
    case DIKS_INSERT:
    case DIKS_HOME:
    case DIKS_END: {
        const uint8_t seq[4] = {0x1B, '[', uint8_t(symbol + 45), '~'};
        SetCharRecord(COMMAND_TYPE_ESCAPE, seq, sizeof seq);
        return true;
    }
    case DIKS_DELETE: {
        const uint8_t seq[4] = {0x1B, '[', 0xAC, '~'};
        SetCharRecord(COMMAND_TYPE_ESCAPE, seq, sizeof seq);
        return true;
    }
    default:
        break;
    }
    if (m_usbkeyboard == KBD_LAYOUT_TZUIN)
        return false;
    if (symbol >= 9 && symbol <= 126) {
        const uint8_t c = uint8_t(symbol);
        SetCharRecord(COMMAND_TYPE_CHAR, &c, 1);
    }
    return true;
}

} // namespace

// ---- Setters ----

int inputDirectFBHanlde(IDirectFB* dfbHandle)
{
    dfb = dfbHandle;
    if (dfbHandle)
        return -1;
    printf("inputDirectFBHanlde failed ret=%d\n", 0);
    return 0;
}

int inputSufaceHanlde(IDirectFBSurface* surface)
{
    primary = surface;
    if (surface)
        return -1;
    printf("inputSufaceHanlde failed ret=%d\n", 0);
    return 0;
}

int inputLayer(IDirectFBDisplayLayer* displayLayer)
{
    layer = displayLayer;
    if (displayLayer)
        return -1;
    printf("Layer isn't NULL ret=%d\n", 0);
    printf("input layer failed ret=%d\n", 0);
    return 0;
}

int inputWindow(IDirectFBWindow* win)
{
    window = win;
    if (win)
        return -1;
    printf("window isn't NULL ret=%d\n", 0);
    printf("input window failed ret=%d\n", 0);
    return 0;
}

int inputResourcePath(char* path)
{
    resourcePath = path;
    if (path)
        return -1;
    printf("resourcePath isn't NULL ret=%d\n", 0);
    printf("input resourcePath failed ret=%d\n", 0);
    return 0;
}

void inputSuggest(IKeyboardSuggestion* suggest)
{
    pSuggest = suggest;
}

void inputSaveFlag(bool flag)
{
    saveflag = flag;
}

void inputKbdstyle(_kbd_style_btn* style)
{
    if (style)
        kbdstyle_ = *style;
}

int inputSufaceDescription()
{
    return 0;
}

void readWritelangId(int id, bool write)
{
    if (write)
        lang_id = id;
}

// ---- Life cycle ----

int initKeyboard()
{
    int result = -1;
    // A keyboard started again without a close in between: its menu and
    // device go first, so nothing is left behind.
    delete m_pVKeyBoardMenu;
    m_pVKeyBoardMenu = nullptr;
    if (keyboard_events)
        keyboard_events->Release(keyboard_events);
    if (keyboard)
        keyboard->Release(keyboard);
    pX = int(s_KeyboardFrame.word[0]);
    pY = int(s_KeyboardFrame.word[1]);
    pW = int(s_KeyboardFrame.word[2]);
    pH = int(s_KeyboardFrame.word[3]);
    pStyle = int(s_KeyboardFrame.word[4]);

    // A partial close left the previous keyboard's store in place: it is
    // made anew here, the earlier store stays remembered.
    if (s_pKeyboardSetup) {
        if (SetupClass::m_ptr == s_pKeyboardSetup)
            SetupClass::m_ptr = s_pEarlierSetup;
        delete s_pKeyboardSetup;
        s_pKeyboardSetup = nullptr;
    }
    s_pEarlierSetup = SetupClass::m_ptr;
    s_pKeyboardSetup = new SetupClassVkbd();
    SetupClass::m_ptr = s_pKeyboardSetup;
    SetupClass::m_ptr->Init();

    // A null directory makes no manager (GetInstance refuses it), and one
    // kept by a partial close goes on with the directory it was made from.
    if (resourcePath) {
        s_ManagerDirectory = resourcePath;
        ResourceMgr::Init(&s_ManagerDirectory[0], 2091, image_filename, IMAGE_NUM,
                          array_font_filename);
    } else if (!ResourceMgr::p.m_p) {
        ResourceMgr::Init(nullptr, 2091, image_filename, IMAGE_NUM, array_font_filename);
    }
    if (!pRcMgr)
        pRcMgr = ResourceMgr::GetInstance();
    if (!pRcMgr) {
        puts("allot pRcMgr failed!");
        result = 0;
    } else if (!pRcMgr->GetFontRenderer(&g_pFont, osd_language(-1))) {
        printf("new g_pFont failed ret=%d\n", 0);
        result = 0;
    }

    keyboard = nullptr;
    keyboard_events = nullptr;
    if (!dfb || dfb->GetInputDevice(dfb, DIDID_KEYBOARD, &keyboard) != DFB_OK) {
        keyboard = nullptr;
        puts("get keyboardDevice failed");
        result = 0;
    }
    if (keyboard && keyboard->CreateEventBuffer(keyboard, &keyboard_events) != DFB_OK) {
        keyboard_events = nullptr;
        puts("Create keyboard EventBuffer failed");
        result = 0;
    }

    delete[] keyboardText;
    delete[] currentValidWord;
    keyboardText = new char[KBD_TEXT_BUFFER_SIZE]();
    currentValidWord = new char[KBD_VALID_WORD_SIZE]();
    return result;
}

int startKeyboard()
{
    puts("enter startKeyboard!");
    int result = -1;
    if (initKeyboard() == 0) {
        puts("initKeyboard failed!");
        result = 0;
    }
    // The host's DirectFB is ours until closeKeyboard: the surfaces over
    // decoded images live from one key press to the next.
    DG_ImageCacheKeepSurfaces(true);
    unsigned length = inputStrLength;
    if (length > KBD_MAX_INPUT_LENGTH)
        length = KBD_MAX_INPUT_LENGTH;

    m_pVKeyBoardMenu = new KeyboardStartMenu(primary, pX, pY, pW, pH, pStyle, nullptr, saveflag,
                                             pSuggest, kbdstyle_, length);
    m_pVKeyBoardMenu->SetBackground(const_cast<BasicBgImageParam*>(&s_KeyboardFrame));
    m_pVKeyBoardMenu->SetFocus(true);

    HRESULT drawn;
    {
        DGContainerMenu::DrawingController guard(nullptr);
        drawn = m_pVKeyBoardMenu->DrawImpl(primary);
    }
    if (drawn != HR_OK) {
        printf("draw failed ret=%d\n", 0);
        result = 0;
    }

    if (window) {
        window->MoveTo(window, 0, 0);
        window->RaiseToTop(window);
        window->SetOpacity(window, 255);
    }
    return result;
}

void changeWindowOpacity(bool show)
{
    if (!window)
        return;
    if (show) {
        window->RaiseToTop(window);
        window->SetOpacity(window, 255);
    } else {
        window->LowerToBottom(window);
        window->SetOpacity(window, 0);
    }
}

void closeKeyboard(bool full)
{
    g_ret_ptr = nullptr;
    g_ret_pitch = 0;
    kbdstyle_ = KBD_STYLE_FULL;
    saveflag = 1;
    pSuggest = nullptr;
    puts("enter closeKeyboard!");

    if (window) {
        window->LowerToBottom(window);
        window->SetOpacity(window, 0);
    }

    if (m_pVKeyBoardMenu) {
        delete m_pVKeyBoardMenu;
        m_pVKeyBoardMenu = nullptr;
        puts("close m_pVKeyBoardMenu success!");
    }
    DG_ImageCacheKeepSurfaces(false);

    if (full) {
        // The manager owns the font renderer g_pFont points at.
        delete ResourceMgr::p.m_p;
        DG_ImageCacheClear();
        ResourceMgr::p.m_p = nullptr;
        pRcMgr = nullptr;
        g_pFont = nullptr;
        if (s_pKeyboardSetup) {
            if (SetupClass::m_ptr == s_pKeyboardSetup)
                SetupClass::m_ptr = s_pEarlierSetup;
            delete s_pKeyboardSetup;
            s_pKeyboardSetup = nullptr;
        }
        s_pEarlierSetup = nullptr;
    }

    if (keyboard_events) {
        keyboard_events->Release(keyboard_events);
        keyboard_events = nullptr;
    }
    if (keyboard) {
        keyboard->Release(keyboard);
        keyboard = nullptr;
    }

    if (primary)
        primary->Clear(primary, 0, 0, 0, 0);
    if (window)
        window->SetOpacity(window, 0);

    delete[] keyboardText;
    keyboardText = nullptr;
    delete[] currentValidWord;
    currentValidWord = nullptr;
}

// ---- Keys ----

void DfbSymbol_to_cmd(int code)
{
    cmd_buffer.type = COMMAND_TYPE_KEY;
    cmd_buffer.code = code;
    cmd_buffer.reserved = -1;
}

void drawCursor()
{
    if (!m_pVKeyBoardMenu)
        return;
    _command_buffer record;
    memset(&record, 0, sizeof record);
    record.type = COMMAND_TYPE_KEY;
    record.reserved = -1;
    static const char kTimerText[] = "KEYBOARD_CURSOR_TIMER";
    memcpy(record.payload, kTimerText, sizeof kTimerText - 1);
    m_pVKeyBoardMenu->HandleTimer(&record);
    FlipPrimary();
}

int handleDirectFBSymbol()
{
    DFBEvent event;
    memset(&event, 0, sizeof event);
    event.clazz = DFEC_INPUT;
    event.input.type = DIET_KEYPRESS;
    event.input.key_id = DIKI_UNKNOWN;

    if (!keyboard_events) {
        // No device (or no buffer): nothing can arrive; wait as a time-out
        // would and blink the cursor.
        usleep(kKeyWaitMs * 1000);
        drawCursor();
        DfbSymbol_to_cmd(0);
        return 0;
    }
    if (keyboard_events->WaitForEventWithTimeout(keyboard_events, 0, kKeyWaitMs) != DFB_OK)
        drawCursor();
    if (keyboard_events->GetEvent(keyboard_events, &event) != DFB_OK) {
        DfbSymbol_to_cmd(0);
        return 0;
    }
    if (event.clazz != DFEC_INPUT || event.input.type != DIET_KEYPRESS) {
        DfbSymbol_to_cmd(0);
        return 0;
    }
    // The symbol is a 32-bit word of the event: read as an integer, not as
    // the key symbol enum, which holds no value outside its own range.
    int symbol;
    static_assert(sizeof symbol == sizeof event.input.key_symbol, "key symbol is a word");
    memcpy(&symbol, &event.input.key_symbol, sizeof symbol);
    if (!MapKeySymbol(symbol))
        return 0;
    int result = handleCommand2(cmd_buffer);
    DfbSymbol_to_cmd(0);
    return result;
}

int handleCommand(_command_buffer cmd)
{
    _command_buffer record = cmd;
    if (currentValidWord)
        memset(currentValidWord, 0, KBD_VALID_WORD_SIZE);
    if (!m_pVKeyBoardMenu)
        return 0;
    if (record.code == CMD_TIMER) {
        m_pVKeyBoardMenu->HandleTimer(&record);
        FlipPrimary();
        return 0;
    }
    return RunCommand(&record, record.code);
}

int handleCommand2(_command_buffer cmd)
{
    if (!m_pVKeyBoardMenu)
        return 0;
    _command_buffer record = cmd;
    return RunCommand(&record, record.code);
}

// ---- Output ----

int outputKeyboardValue(char* out)
{
    printf("keyboard output:%s\n", keyboardText ? keyboardText : "(null)");
    if (!keyboardText) {
        if (out)
            strcpy(out, " ");
        return -1;
    }
    if (out) {
        strncpy(out, keyboardText, KBD_TEXT_BUFFER_SIZE - 1);
        out[KBD_TEXT_BUFFER_SIZE - 1] = '\0';
    }
    return 0;
}

int outputCurrentValidWord(char* out)
{
    if (!currentValidWord || !currentValidWord[0] || !out)
        return -1;
    memcpy(out, currentValidWord, KBD_VALID_WORD_SIZE);
    out[KBD_VALID_WORD_SIZE - 1] = '\0';
    return 0;
}

int* outputCurrentFocusedCtrlIndex()
{
    // The answer without a layout is handed out writable: it is -1 again on
    // every call, whatever the host wrote through it.
    s_NoFocusedCtrlIndex = -1;
    int* index = pCurrentFocusedCtrlIndex ? pCurrentFocusedCtrlIndex : &s_NoFocusedCtrlIndex;
    printf("pCurrentFocusedCtrlIndex=%d\n", *index);
    return index;
}
