// DGContainerMenu::SetBackground: the two background drawers a menu's
// BasicBgImageParam asks for, put in front of its chains and registered.
#include "Platform_Lib/Graphics/ContainerMenu.h"
#include "Platform_Lib/Graphics/TrivialDrawer.h"

void DGContainerMenu::SetBackground(void* param)
{
    BasicBgImageParam* p = static_cast<BasicBgImageParam*>(param);
    if (p == nullptr)
        return;
    const DG_PARAM_WORD* w = p->word;
    DGAbstractBackgroundDrawer* drawer[2] = {nullptr, nullptr};
    switch (w[4]) {
    case BG_TYPE_COLOR:
        drawer[0] = new DGUniversalBackgroundDrawer(this, 0, p);
        drawer[1] = new DGUniversalBackgroundDrawer(this, 1, p);
        break;
    case BG_TYPE_IMAGE:
        drawer[0] = new DGUniversalBmpBackgroundDrawer(this, 0, p);
        drawer[1] = new DGUniversalBmpBackgroundDrawer(this, 1, p);
        break;
    case BG_TYPE_IMAGE_BORDER:
        drawer[0] = new DGBmpBackgroundWithBorderDrawer(
            this, int(w[5]), static_cast<_COLORKEYMODE>(w[7]), int(w[9]), int(w[10]));
        drawer[1] = new DGBmpBackgroundWithBorderDrawer(
            this, int(w[6]), static_cast<_COLORKEYMODE>(w[8]), int(w[10]), int(w[11]));
        break;
    case BG_TYPE_PARTIAL_IMAGE:
        drawer[0] = new DGPartialBmpBackgroundDrawer(this, int(w[5]),
                                                     static_cast<_COLORKEYMODE>(w[7]), int(w[9]));
        drawer[1] = new DGPartialBmpBackgroundDrawer(this, int(w[6]),
                                                     static_cast<_COLORKEYMODE>(w[8]), int(w[10]));
        break;
    case BG_TYPE_COLOR_BORDER:
        drawer[0] = new DGTrivialBackgroundWithBorderDrawer(this, int(w[5]), int(w[7]));
        drawer[1] = new DGTrivialBackgroundWithBorderDrawer(this, int(w[6]), int(w[8]));
        break;
    case BG_TYPE_SURFACE: {
        // Word 11 is the address of the location that holds the surface
        // holder (the variable that holds the source surface).
        void** const* location = reinterpret_cast<void** const*>(w[11]);
        void** holder = location != nullptr ? *location : nullptr;
        const _COLORKEYMODE mode = static_cast<_COLORKEYMODE>(w[7]);
        drawer[0] = new DGSurfaceBackgroundDrawer(this, mode, int(w[9]), holder);
        drawer[1] = new DGSurfaceBackgroundDrawer(this, mode, int(w[9]), holder);
        break;
    }
    default:
        // Any other type means no background.
        return;
    }
    AddBackgroundDrawer(0, drawer[0]);
    AddBackgroundDrawer(1, drawer[1]);
    RegDrawers();
}
