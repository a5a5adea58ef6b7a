// Parameter records of the button factories, as the keyboard's static tables
// hold them: rows of parameter words (32 bits on the targets), named here by
// index. A record need only have the words its style reads.
#pragma once

#include "Platform_Lib/Graphics/ContainerMenu.h"

// TextButtonStyleParam: the header words of every style; then the simple
// layout (styles 0 and 3 to 20) or the universal one (styles 1 and 2: words
// 5 to 8 the state backgrounds, a BasicButtonTextParam from word 9).
enum {
    TBSP_X = 0,
    TBSP_Y = 1,
    TBSP_W = 2,
    TBSP_H = 3,
    TBSP_STYLE = 4,
    TBSP_TEXT = 5, // string id, or the text's address (styles 0, 15, 16, 17)
    TBSP_FONT_SIZE_0 = 6,
    TBSP_FONT_SIZE_1 = 7, // states 1 and 2
    TBSP_TEXT_STYLE = 8,
    TBSP_TEXT_COLOR_0 = 9,
    TBSP_TEXT_COLOR_1 = 10, // states 1 and 2
    TBSP_BACKGROUND_0 = 11,
    TBSP_BACKGROUND_1 = 12,        // states 1 and 2
    TBSP_UNIVERSAL_BACKGROUND = 5, // + state
    TBSP_UNIVERSAL_TEXT = 9,       // the BasicButtonTextParam
    TBSP_WORDS = 25,
};
struct TextButtonStyleParam {
    DG_PARAM_WORD word[TBSP_WORDS];
};

// BasicButtonTextParam: fourteen words, read by DGUniversalTextDrawer and the
// factories.
enum {
    BBTP_X = 0,
    BBTP_Y = 1,
    BBTP_W = 2,
    BBTP_H = 3,
    BBTP_TEXT_STYLE = 4,
    BBTP_STRING_ID = 5,
    BBTP_FONT_SIZE = 6,   // + state
    BBTP_TEXT_COLOR = 10, // + state
    BBTP_WORDS = 14,
};
struct BasicButtonTextParam {
    DG_PARAM_WORD word[BBTP_WORDS];
};

// RollingTextButtonParam: the marquee's record. Word 12 is both the state-3
// roll switch and the state-0 text colour.
enum {
    RTBP_X = 0,
    RTBP_Y = 1,
    RTBP_W = 2,
    RTBP_H = 3,
    RTBP_STYLE = 4, // 1 colours, 2 images, 3 images with a text inset
    RTBP_STRING_ID = 5,
    RTBP_FONT_SIZE_0 = 6, // states 0 and 3
    RTBP_FONT_SIZE_1 = 7, // states 1 and 2
    RTBP_TEXT_STYLE = 8,
    RTBP_ROLL_SWITCH = 9,   // + state
    RTBP_TEXT_COLOR_0 = 12, // then states 1-2 and 3
    RTBP_BACKGROUND_0 = 15, // then states 1-2 and 3
    RTBP_HOLDER_COLOR = 18, // style 1: the surface holder
    RTBP_KEY_MODE_0 = 18,   // styles 2, 3; then states 1-2 and 3
    RTBP_KEY_0 = 21,        // styles 2, 3; then states 1-2 and 3
    RTBP_HOLDER_IMAGE = 24, // styles 2, 3: the surface holder
    RTBP_INSET = 25,        // style 3
    RTBP_WORDS = 26,
};
struct RollingTextButtonParam {
    DG_PARAM_WORD word[RTBP_WORDS];
};

#if defined(__arm__) || defined(__mips__)
static_assert(sizeof(BasicButtonTextParam) == 56, "BasicButtonTextParam is fourteen words");
static_assert(sizeof(TextButtonStyleParam) == 100, "TextButtonStyleParam: words 0 to 24");
static_assert(sizeof(RollingTextButtonParam) == 104, "RollingTextButtonParam: words 0 to 25");
#endif
static_assert(sizeof(BasicButtonTextParam) == BBTP_WORDS * sizeof(DG_PARAM_WORD), "no padding");
