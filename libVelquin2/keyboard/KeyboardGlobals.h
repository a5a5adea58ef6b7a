// The on-screen keyboard's shared vocabulary: the exported globals through
// which host and keyboard hand values to each other, the command codes the
// layouts act on, keyboard styles, layout indexes and the keyboard context.
#ifndef KEYBOARD_GLOBALS_H
#define KEYBOARD_GLOBALS_H

#include "Platform_Lib/Graphics/CommandBuffer.h"
#include "Platform_Lib/Graphics/ContainerMenu.h"

class IKeyboardSuggestion;
class KeyboardStartMenu;
class ResourceMgr;
class FontRenderer;
typedef struct _IDirectFBInputDevice IDirectFBInputDevice;
typedef struct _IDirectFBEventBuffer IDirectFBEventBuffer;

// Command codes beyond the toolkit's navigation codes (19-24).
enum {
    CMD_DIGIT_0 = 28,
    CMD_DIGIT_1 = 29,
    CMD_DIGIT_2 = 30,
    CMD_DIGIT_3 = 31,
    CMD_DIGIT_4 = 32,
    CMD_DIGIT_5 = 33,
    CMD_DIGIT_6 = 34,
    CMD_DIGIT_7 = 35,
    CMD_DIGIT_8 = 36,
    CMD_DIGIT_9 = 37,
    CMD_PLAY = 39,
    CMD_PLAYPAUSE = 40,
    CMD_STOP = 41,
    CMD_END = 42,
    CMD_HOME = 43,
    CMD_PAGE_DOWN = 44,
    CMD_PAGE_UP = 45,
    CMD_SEARCH = 48,
    CMD_BACKSPACE = 51,
    CMD_RED = 120,
    CMD_GREEN = 121,
    CMD_YELLOW = 122,
    CMD_BLUE = 123,
    CMD_TIMER = -20,
    CMD_CHAR = -56,
    CMD_UPDATE = -61,
};

// Keyboard style: 0 (and any value outside 3-6) the full keyboard; 3, 4 no
// suggestions, Latin only; 5, 6 no suggestions, no saving, masked text. Any
// int is a style (hence the fixed underlying type).
enum _kbd_style_btn : int {
    KBD_STYLE_FULL = 0,
    KBD_STYLE_NUMBER_3 = 3,
    KBD_STYLE_NUMBER_4 = 4,
    KBD_STYLE_MASKED_5 = 5,
    KBD_STYLE_MASKED_6 = 6,
};

inline bool KbdStyleIsNumber(int style)
{
    return style == 3 || style == 4;
}
inline bool KbdStyleIsMasked(int style)
{
    return style == 5 || style == 6;
}
inline bool KbdStyleIsRestricted(int style)
{
    return style >= 3 && style <= 6;
}

// Layout indexes (rows of the layout table).
enum {
    KBD_LAYOUT_ENG_LOWER = 0,
    KBD_LAYOUT_ENG_UPPER = 1,
    KBD_LAYOUT_SYMBOL = 2,
    KBD_LAYOUT_TZUIN = 3,
    KBD_LAYOUT_TCHINESE = 4,
    KBD_LAYOUT_SCHINESE = 5,
    KBD_LAYOUT_COUNT = 6,
};

// Every layout menu has this many controls; 66 is the edit box.
enum { KBD_LAYOUT_CONTROLS = 70, KBD_EDITBOX_INDEX = 66 };

// The keyboard's hand-over values; initial values as the host expects them.
extern char* resourcePath;
extern bool saveflag;
extern unsigned inputStrLength;
extern int lang_id;
extern _kbd_style_btn kbdstyle_;
extern IKeyboardSuggestion* pSuggest;
extern int pX, pY, pW, pH, pStyle;
extern KeyboardStartMenu* m_pVKeyBoardMenu;
extern unsigned char m_usbkeyboard;
extern _command_buffer cmd_buffer;
extern char* keyboardText;
extern char* currentValidWord;
extern int* pCurrentFocusedCtrlIndex;
extern ResourceMgr* pRcMgr;
extern FontRenderer* g_pFont;
extern IDirectFBInputDevice* keyboard;
extern IDirectFBEventBuffer* keyboard_events;

// Sizes of the buffers keyboardText and currentValidWord point at while a
// keyboard exists.
enum { KBD_TEXT_BUFFER_SIZE = 4097, KBD_VALID_WORD_SIZE = 6 };

// Hands every layout its tables. One object, made on first use.
class KeyboardContext
{
public:
    static KeyboardContext* GetInstance();
    virtual ~KeyboardContext();

    static KeyboardContext* m_KCPtr;

    MSG_TABLE* m_pMsgTable; // chosen by the keyboard style
    WND_DATA* m_pWndTable;  // chosen by the layout index
    int m_nCtrlCount;       // 70 once the tables are chosen
    int m_nKbdStyle;        // _kbd_style_btn given to the start menu

    // The navigation table of a keyboard style: one table (70 rows) for
    // every style, which all draw the same grid; the style chooses nothing.
    static MSG_TABLE* NavigationTableFor(int style);
    // The button table of a layout index: indexes 3, 4 and 5 have their own,
    // any other index the default table's rows.
    static WND_DATA* ButtonTableFor(int layoutIndex);

private:
    KeyboardContext();
    KeyboardContext(const KeyboardContext&) = delete;
    KeyboardContext& operator=(const KeyboardContext&) = delete;
};

// Background of every layout menu and of the hint bar.
extern const BasicBgImageParam g_KbdLayoutBackground;
extern const BasicBgImageParam g_KbdHintBarBackground;

#endif
