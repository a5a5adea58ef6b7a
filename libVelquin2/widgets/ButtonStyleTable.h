// The looks of the text-button factories as data: per style and state, the
// drawers to make and the record words (or theme colours) they read; the
// rows are generated from data/text_button_styles.tsv.
#pragma once

#include <stdint.h>

enum DGStyleDrawerKind : uint8_t {
    DGSTYLE_NONE = 0,
    DGSTYLE_TRIVIAL_BG,     // DGTrivialBackgroundDrawer(colour)
    DGSTYLE_TAB_BG,         // DGTabBackgroundDrawer(colour)
    DGSTYLE_UNFOCUS_BG,     // DGTrivialButtonUnFocusBackgroundDrawer(colour)
    DGSTYLE_FOCUS_BG,       // DGTrivialButtonFocusBackgroundDrawer(colour)
    DGSTYLE_INPUT_BG,       // DGTrivialInputBackgroundDrawer(colour)
    DGSTYLE_BMP_BG,         // DGBmpBackgroundDrawer(image, key mode, key)
    DGSTYLE_PARTIAL_BG,     // DGPartialBmpBackgroundDrawer(image, key mode, key)
    DGSTYLE_UNIVERSAL_BG,   // DGUniversalBackgroundDrawer(state, record)
    DGSTYLE_UNIVERSAL_BMP,  // DGUniversalBmpBackgroundDrawer(state, record)
    DGSTYLE_3D_BORDER,      // DG3DBorderDrawer
    DGSTYLE_LOWER3D_BORDER, // DGLower3DBorderDrawer
    DGSTYLE_TEXT,           // DGTrivialTextDrawer(text colour, secondary colour)
    DGSTYLE_TITLE,          // DGProgramTitleDrawer(text colour, secondary colour)
    DGSTYLE_UNIVERSAL_TEXT, // DGUniversalTextDrawer(state, word 5 + state, record + 9)
};

// Where an argument comes from: a record word or a constant, used as it is
// or as an index into the theme's colour table.
enum DGStyleArgSource : uint8_t {
    DGARG_WORD = 0,
    DGARG_CONST,
};
enum DGStyleTheme : uint8_t {
    DGTHEME_NONE = 0,
    DGTHEME_UNFOCUS_BG,    // ResourceMgr::GetUnfocusBgColor
    DGTHEME_UNFOCUS_TEXT,  // GetUnfocusTextColor
    DGTHEME_FOCUS_BG,      // GetFocusBgColor
    DGTHEME_FOCUS_TEXT,    // GetFocusTextColor
    DGTHEME_INACTIVE_BG,   // GetInactiveBgColor
    DGTHEME_INACTIVE_TEXT, // GetInactiveTextColor
};

struct DGStyleArg {
    uint8_t source; // DGStyleArgSource
    uint8_t theme;  // DGStyleTheme
    int8_t value;   // word index, or the constant
};

struct DGStyleDrawer {
    uint8_t kind;      // DGStyleDrawerKind
    uint8_t extraList; // also kept in the state's extra background list
    int8_t insetWord;  // text drawers: word of the inset, -1 none
    uint8_t argc;
    DGStyleArg args[3];
};

enum { DGSTYLE_MAX_DRAWERS = 3, DGSTYLE_STATES = 4 };

struct DGStyleState {
    uint8_t count;
    DGStyleDrawer
        drawers[DGSTYLE_MAX_DRAWERS]; // backgrounds and borders in adding order, text last
};

enum DGStyleTextSource : uint8_t {
    DGTEXT_STRING_ID = 0, // ResourceMgr::GetString(word)
    DGTEXT_ADDRESS = 1,   // the word holds the text's address
};

struct DGButtonStyle {
    int8_t style;
    uint8_t defaultLook; // the button's own style-0 look and registration
    uint8_t regFirst;    // RegDrawers before the SetText calls
    uint8_t textSource;  // DGStyleTextSource
    int8_t textWord;
    int8_t textStyleWord;
    int8_t sizeWord[DGSTYLE_STATES]; // -1: no SetText for that state
    DGStyleState states[DGSTYLE_STATES];
};

extern const DGButtonStyle g_DGTextButtonStyles[];
extern const int g_DGTextButtonStyleCount;
extern const DGButtonStyle g_DGThemeTextButtonStyles[];
extern const int g_DGThemeTextButtonStyleCount;

class DGTextButton;
// Gives a style-0 button its default look (defined with the concrete
// drawers; referenced weakly by the button, which builds without them).
void DGTextButtonDefaultLook(DGTextButton* button) __attribute__((weak));
