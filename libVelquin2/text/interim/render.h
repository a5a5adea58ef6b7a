// FontRenderer as the character decoding sees it: the character-set helpers
// (FONTRENDERER_CHARSET_HELPERS, which the renderer's full class body carries
// too) and the ligature question.
#pragma once

#include "render_charset.h"

class FontRenderer
{
public:
    FONTRENDERER_CHARSET_HELPERS
    // Weak until the renderer is part of the library: only reached through a
    // resource manager, which is absent then too.
    int getLigatureWidth(unsigned long* codes, int n) __attribute__((weak));
};
