// INTERIM, for this branch only: FontRenderer with just what the character
// decoding uses. The text renderer's own render.h replaces this folder; its
// class body carries FONTRENDERER_CHARSET_HELPERS.
#ifndef VELQUIN_INTERIM_RENDER_H
#define VELQUIN_INTERIM_RENDER_H

#include "render_charset.h"

class FontRenderer {
 public:
  FONTRENDERER_CHARSET_HELPERS
  int getLigatureWidth(unsigned long* codes, int n);
};

#endif
