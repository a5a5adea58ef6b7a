// Coordinate scaling and rectangle intersection, shared by libVelquin2 and
// flashpane.
#include "Platform_Lib/Graphics/Scale.h"

#include <stdint.h>

int Scale::SRC_X = 1;
int Scale::DST_X = 1;
int Scale::SRC_Y = 1;
int Scale::DST_Y = 1;

namespace
{

// v * dst / src as the 32-bit targets compute it: the product wraps to 32
// bits, the division truncates toward zero. Done in 64 bits so the wrap is
// defined; a source factor of 0 gives 0 instead of a division fault.
int ScaleValue(int v, int dst, int src)
{
    if (src == 0)
        return 0;
    int32_t product = (int32_t)(uint32_t)((int64_t)v * (int64_t)dst);
    if (src == -1) // INT32_MIN / -1 wraps as well
        return (int32_t)(0u - (uint32_t)product);
    return product / src;
}

} // namespace

void Scale::SetCoeff(int srcX, int dstX, int srcY, int dstY)
{
    SRC_X = srcX;
    DST_X = dstX;
    SRC_Y = srcY;
    DST_Y = dstY;
}

int Scale::GetSrcX()
{
    return SRC_X;
}
int Scale::GetDstX()
{
    return DST_X;
}
int Scale::GetSrcY()
{
    return SRC_Y;
}
int Scale::GetDstY()
{
    return DST_Y;
}

int Scale::AdjustX(int v)
{
    return ScaleValue(v, DST_X, SRC_X);
}
int Scale::AdjustW(int v)
{
    return ScaleValue(v, DST_X, SRC_X);
}
int Scale::AdjustY(int v)
{
    return ScaleValue(v, DST_Y, SRC_Y);
}
int Scale::AdjustH(int v)
{
    return ScaleValue(v, DST_Y, SRC_Y);
}

rect_t* GetIntersectRect(rect_t* out, rect_t* a, rect_t* b)
{
    out->x = out->y = out->w = out->h = 0;
    // Right and bottom edges are inclusive; computed in 64 bits so huge
    // rectangles cannot overflow.
    int64_t aRight = (int64_t)a->x + a->w - 1, aBottom = (int64_t)a->y + a->h - 1;
    int64_t bRight = (int64_t)b->x + b->w - 1, bBottom = (int64_t)b->y + b->h - 1;
    if (b->x > aRight || bRight < a->x || b->y > aBottom || bBottom < a->y)
        return out;
    int x = a->x > b->x ? a->x : b->x;
    int y = a->y > b->y ? a->y : b->y;
    int64_t right = aRight < bRight ? aRight : bRight;
    int64_t bottom = aBottom < bBottom ? aBottom : bBottom;
    out->x = x;
    out->y = y;
    out->w = (int)(right - x + 1);
    out->h = (int)(bottom - y + 1);
    return out;
}
