// The protected settings of the drawers, read through member pointers taken
// in a derived class (the drawers offer no getters for them).
#pragma once

#include "Platform_Lib/Graphics/TrivialDrawer.h"

struct TrivialTextProbe : DGTrivialTextDrawer {
    static int DGTrivialTextDrawer::*Secondary() { return &TrivialTextProbe::m_secondaryColor; }
    static int DGTrivialTextDrawer::*Inset() { return &TrivialTextProbe::m_inset; }
};
struct BmpProbe : DGBmpBackgroundDrawer {
    static int DGBmpBackgroundDrawer::*Image() { return &BmpProbe::m_imageId; }
    static _COLORKEYMODE DGBmpBackgroundDrawer::*Mode() { return &BmpProbe::m_colorKeyMode; }
    static int DGBmpBackgroundDrawer::*Key() { return &BmpProbe::m_colorKey; }
};
