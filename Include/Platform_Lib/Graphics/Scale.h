// Process-wide coordinate scaling from the menus' design resolution to the
// surfaces' resolution. Built into libVelquin2 and flashpane.
#pragma once

#include "DGTypes.h"

class Scale
{
public:
    static int SRC_X;
    static int DST_X;
    static int SRC_Y;
    static int DST_Y;

    static void SetCoeff(int srcX, int dstX, int srcY, int dstY);
    static int GetSrcX();
    static int GetDstX();
    static int GetSrcY();
    static int GetDstY();
    static int AdjustX(int v);
    static int AdjustY(int v);
    static int AdjustW(int v);
    static int AdjustH(int v);
};

// Intersection of a and b (edges inclusive); the zero rectangle when they
// are disjoint. Returns out.
rect_t* GetIntersectRect(rect_t* out, rect_t* a, rect_t* b);
