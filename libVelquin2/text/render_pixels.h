// Pixel work of the text renderer's glyph drawers: 8-bit coverage blended into
// every surface format, rotation, outline, gradient, TV border and the 2-bit buffer.
// FontRenderer's drawers hand their glyph, surface and clip box to these.
#pragma once

#include <stdint.h>

class GradientTool;

namespace glyphdraw
{

// ---- One channel ----------------------------------------------------------

// Text channel f shaded towards the other colour's channel b: coverage 255
// stays (nearly) f, lower coverage moves towards b.
inline int TowardsBlend(int f, int b, int a)
{
    if (b > f)
        return f + (((256 - a) * (b - f)) >> 8);
    if (f > b)
        return b + ((a * (f - b)) >> 8);
    return f;
}

// Text channel f over the pixel's channel b by coverage a.
inline int BackgroundBlend(int f, int b, int a)
{
    if (a == 255)
        return f;
    if (a == 0)
        return b;
    return (((a + 1) * f) >> 8) + (((255 - a) * b) >> 8);
}

// ---- Whole pixels (colours already in the surface's format) ---------------

// Bytes per pixel of a surface format the drawers know; 0 for the others.
int BytesPerPixel(int format);

// Normal drawer's pixel: every channel of colour towards colour2 (formats 6,
// 0, 1, 8, 2, 3; format 3 with its bytes moved). 0 for other formats.
uint32_t BlendTowards(int format, uint32_t colour, uint32_t colour2, int coverage);
// Background-blend drawer's pixel: colour over the existing pixel (formats 0,
// 1, 2, 3). The pixel unchanged for other formats.
uint32_t BlendBackground(int format, uint32_t colour, uint32_t pixel, int coverage);
// Colour whose alpha is scaled by the coverage (32-bit formats).
uint32_t AlphaCoverage(int format, uint32_t colour, int coverage);
// ARGB4444 merge with the pixel already there (a is the 4-bit coverage):
// the pixel 0x2379 counts as colour2; alpha rises to a, capped at colour's.
uint32_t MergeArgb4444(uint32_t pixel, uint32_t colour, uint32_t colour2, int a, bool tint);
// Format 3 keeps its colours with bytes 3 and 1 exchanged.
inline uint32_t MoveFormat3(uint32_t v)
{
    return (v & 0x00FF00FFu) | ((v & 0x0000FF00u) << 16) | ((v & 0xFF000000u) >> 16);
}

// ---- Glyphs ---------------------------------------------------------------

// A glyph bitmap: antialiased (one coverage byte per pixel) or mono (one bit
// per pixel, most significant first), rows `pitch` bytes apart.
struct Glyph {
    const uint8_t* buffer;
    int rows;
    int width;
    int pitch;
    bool mono;
};

// The locked surface: its memory, row pitch, format and size.
struct Target {
    uint8_t* address;
    int pitch;
    int format;
    int width;
    int height;
};

// Inclusive edges.
struct Box {
    int top;
    int left;
    int bottom;
    int right;
};

// Rotation arguments; angle 0 = none; -1 = default for the six ints.
struct Rotation {
    float angle;
    float yScale;
    int centreX;
    int centreY;
    int minX;
    int maxX;
    int minY;
    int maxY;
};
inline Rotation NoRotation()
{
    return Rotation{0.0f, -1.0f, -1, -1, -1, -1, -1, -1};
}

enum Drawer { DRAW_NORMAL, DRAW_MONO, DRAW_BGBLEND, DRAW_GRADIENT, DRAW_OUTLINE };

// How the pixels of one glyph are made.
struct Paint {
    Drawer drawer;
    uint32_t colour;  // text colour (the outline colour for DRAW_OUTLINE)
    uint32_t colour2; // colour edges are shaded towards
    int style;        // TEXTSTYLE_* bits
    GradientTool* tool;
    int penX; // the background-blend drawer's default rotation centre
    int penY;
};

// Draws the glyph whose bitmap's top-left pixel goes to (x, y) of the surface,
// cut to the clip box (and to the limits, see the drawers), rotated when the
// rotation has an angle. Pixels outside the clip box, the limits or the
// surface are never written. The pen is the caller's business.
void DrawGlyph(const Target& target, const Glyph& glyph, int x, int y, const Box& clip,
               const Rotation& rotation, const Paint& paint);

// Vertical background-blend text: each bitmap row r, column c goes to
// (penX + ascent - top + r, penY - c), a quarter turn, inside the limits
// (defaults: the clip box) and the clip box.
void DrawGlyphQuarterTurn(const Target& target, const Glyph& glyph, int penX, int penY,
                          int ascentLessTop, const Box& clip, const Rotation& rotation,
                          uint32_t colour);

// 2-bit buffer of width x height pixels, four to a byte, first pixel in the
// top bits: coverage 128 and more writes colour, 64 to 127 colour2.
void PutGlyph2bit(uint8_t* buffer, int bufferHeight, int bufferWidth, const Glyph& glyph, int x,
                  int y, int colour, int colour2);

// ---- TV border ------------------------------------------------------------

// 32-bit ARGB image of the glyph for the border kind 0: colour's RGB with
// alpha min(255, 2 x coverage + coverage / 32). Returns false (and no image)
// for a border width other than 1 or 2 or an empty bitmap; *image is malloc'ed.
bool BorderEffect(const uint8_t* bitmap, int width, int rows, int pitch, int borderWidth,
                  uint32_t colour, uint32_t borderColour, uint32_t** image, int* imageWidth,
                  int* imageHeight);
// ARGB4444 colour widened to 8 bits per channel by repeating each nibble.
uint32_t Widen4444(uint32_t colour);
// Puts the border image at (x, y), cut to the clip box and the limits like
// DrawGlyph's glyph (the image itself is never turned): format 2 and 8 only.
// colour is the text colour in the surface's format (format 8: its alpha caps
// the merge).
void DrawBorderImage(const Target& target, const uint32_t* image, int w, int h, int x, int y,
                     const Box& clip, const Rotation& rotation, uint32_t colour, uint32_t colour2,
                     int style);

} // namespace glyphdraw
