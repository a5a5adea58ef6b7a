// Colour of a text pixel from two colour gradients and the glyph coverage.
//
// The first gradient (colourA) is the text colour, the second (colourB) the
// background colour; full coverage gives the first, none the second. Every
// operation only reads the object, and all arithmetic is integer: it runs
// once per drawn pixel.
#pragma once

#include <cstdint>

class GradientTool
{
public:
    enum Kind { HORIZONTAL = 0, VERTICAL = 1, DIAGONAL_DOWN = 2, DIAGONAL_UP = 3 };

    struct Rect {
        int x, y, w, h;
    };
    struct Box {
        int x1, y1, x2, y2;
    };

    int m_kind = HORIZONTAL; // 0 horizontal, 1 vertical, 2 and 3 diagonal
    int m_format = 2;        // _PIXELFORMAT of the colour words
    Rect m_rect = {0, 0, 0, 0};
    uint32_t m_colourA[2] = {0, 0}; // start, end
    uint32_t m_colourB[2] = {0, 0}; // start, end
    Box m_inner = {0, 0, 0, 0};     // corner box of the diagonal kinds

    uint32_t GetBlendColor(int x, int y, unsigned char alpha);
    uint32_t GetGradientColorA(int x, int y);
    uint32_t GetGradientColorB(int x, int y);
    static uint32_t BlendColor(uint32_t a, uint32_t b, int ratio, int format);
    static int BlendChannel(int a, int b, int ratio);

private:
    enum Where { AT_START, AT_END, BETWEEN, NONE };
    struct Position {
        Where where;
        int ratio;
    };
    Position Locate(int x, int y) const;
    uint32_t ColorAt(const uint32_t pair[2], Position p) const;
};
