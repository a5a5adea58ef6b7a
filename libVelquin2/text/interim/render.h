// INTERIM, for this branch only: FontRenderer with just what the character
// decoding uses. The text renderer's own render.h replaces this folder; its
// class body carries FONTRENDERER_CHARSET_HELPERS.
#ifndef VELQUIN_INTERIM_RENDER_H
#define VELQUIN_INTERIM_RENDER_H

#include "render_charset.h"

class FontRenderer
{
public:
    FONTRENDERER_CHARSET_HELPERS
    // Weak until the renderer is part of the library: only reached through a
    // resource manager, which is absent then too.
    int getLigatureWidth(unsigned long* codes, int n) __attribute__((weak));
};

#endif
