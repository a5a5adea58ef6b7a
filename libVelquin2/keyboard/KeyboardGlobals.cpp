// The keyboard's exported globals with their initial values, the keyboard
// context and the layout and hint bar backgrounds.
#include "KeyboardGlobals.h"

#include "KeyboardTables.h"

char* resourcePath = const_cast<char*>("./Resource");
bool saveflag = 1;
unsigned inputStrLength = 255;
int lang_id = -1;
_kbd_style_btn kbdstyle_ = KBD_STYLE_FULL;
IKeyboardSuggestion* pSuggest = nullptr;
int pX = 0;
int pY = 0;
int pW = 0;
int pH = 0;
int pStyle = 0;
KeyboardStartMenu* m_pVKeyBoardMenu = nullptr;
unsigned char m_usbkeyboard = 0;
_command_buffer cmd_buffer = {};
char* keyboardText = nullptr;
char* currentValidWord = nullptr;
int* pCurrentFocusedCtrlIndex = nullptr;
ResourceMgr* pRcMgr = nullptr;
FontRenderer* g_pFont = nullptr;
IDirectFBInputDevice* keyboard = nullptr;
IDirectFBEventBuffer* keyboard_events = nullptr;

KeyboardContext* KeyboardContext::m_KCPtr = nullptr;

KeyboardContext::KeyboardContext()
    : m_pMsgTable(nullptr), m_pWndTable(nullptr), m_nCtrlCount(0), m_nKbdStyle(0)
{
}

KeyboardContext::~KeyboardContext() {}

KeyboardContext* KeyboardContext::GetInstance()
{
    if (!m_KCPtr)
        m_KCPtr = new KeyboardContext();
    return m_KCPtr;
}

MSG_TABLE* KeyboardContext::NavigationTableFor(int)
{
    // Every style draws the one grid of keys this table moves over: the
    // styles differ in what keys do, not in where they stand. (Tables laid
    // out for other grids left keys out of reach and led to the bar's label.)
    return g_KbdNavDefault;
}

// {x, y, w, h, type, image ids, colour-key modes, colour keys}
const BasicBgImageParam g_KbdLayoutBackground = {{0, 0, 1280, 720, BG_TYPE_PARTIAL_IMAGE, 111, 111,
                                                  2, 2, int32_t(0xFFFF00FFU), int32_t(0xFFFF00FFU),
                                                  0}};
const BasicBgImageParam g_KbdHintBarBackground = {
    {185, 626, 900, 33, BG_TYPE_IMAGE, 129, 129, 0, 0, 0, 0, 0}};
