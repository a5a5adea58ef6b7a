// CBackgroundSurface: one off-screen surface the host prepares once (a
// background picture, say) and the surface-background drawer copies from.
#include <stdlib.h>
#include <string.h>

#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"

// Zeroed at load; no constructor runs.
CBackgroundSurface CBackgroundSurface::theSurface;

CBackgroundSurface::~CBackgroundSurface()
{
    removeSurface();
    free(name);
    name = nullptr;
}

int CBackgroundSurface::setSurface(int w, int h, int depth, char* newName, bool)
{
    if (surface && w == width && h == height && depth == bitDepth && name && newName &&
        strcmp(name, newName) == 0)
        return 1;
    removeSurface();

    SURFACEDESC desc;
    memset(&desc, 0, sizeof desc);
    desc.size = SURFACEDESC_SIZE;
    desc.width = w;
    desc.height = h;
    desc.flags = SURFACEDESC_FLAGS;
    desc.layout = 1;
    desc.format = depth == 8    ? PIXELFORMAT_RGB332
                  : depth == 16 ? PIXELFORMAT_RGB565
                                : PIXELFORMAT_ARGB8888;
    surface = DG_CreateSurface(&desc);

    // Copied before the old name goes: the caller may pass the name getInfo
    // returned.
    char* copy = surface && newName ? strdup(newName) : nullptr;
    free(name);
    name = copy;
    if (!surface)
        return 0;
    width = w;
    height = h;
    bitDepth = depth;
    DG_DrawRectangle(surface, 0, 0, w, h, 0, nullptr); // transparent black
    return 0;
}

char* CBackgroundSurface::getInfo(int& w, int& h, int& depth)
{
    w = width;
    h = height;
    depth = bitDepth;
    return name;
}

HRESULT CBackgroundSurface::removeSurface()
{
    if (!surface)
        return 0;
    HRESULT r = DG_CloseSurface(surface);
    // Cleared so the destructor never releases twice and the next
    // setSurface makes a new one.
    surface = nullptr;
    return r;
}
