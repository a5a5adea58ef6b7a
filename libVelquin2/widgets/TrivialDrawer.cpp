// Background and border drawers that paint through the drawing layer:
// colour fills, bevels, 3-D frames and surface copies.
#include "Platform_Lib/Graphics/TrivialDrawer.h"

#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/VisualComponent.h"

namespace
{

const int kWhite = int(0xFFFFFFFFu);
const int kBlack = int(0xFF000000u);
const int kDark = int(0xFF404040u);
const int kGrey = int(0xFF808080u);
const int kLight = int(0xFFD4D0C8u);

// The owner's rectangle as every drawer paints it.
_rectangle_dimension OwnerBox(DGVisualComponent* owner)
{
    if (owner == nullptr)
        return _rectangle_dimension{0, 0, 0, 0};
    return DGAbstractDrawer::RefreshDimension(owner->m_x, owner->m_y, owner->m_w, owner->m_h);
}

void Fill(SURFACEHANDLE surface, int x, int y, int w, int h, int color)
{
    DG_DrawRectangle(surface, x, y, w, h, color, nullptr);
}

// Two-pixel frame inset by two pixels.
void InsetFrame(SURFACEHANDLE surface, const _rectangle_dimension& r, int color)
{
    Fill(surface, r.x + 2, r.y + 2, r.w - 4, 2, color);
    Fill(surface, r.x + r.w - 4, r.y + 4, 2, r.h - 8, color);
    Fill(surface, r.x + 2, r.y + 4, 2, r.h - 8, color);
    Fill(surface, r.x + 2, r.y + r.h - 4, r.w - 4, 2, color);
}

} // namespace

// The drawers that keep their colour: the colour is theirs, and the chain's.
#define DG_KEEPS_COLOR(Class)                                                                      \
    int Class::GetMainColor()                                                                      \
    {                                                                                              \
        return m_color;                                                                            \
    }                                                                                              \
    void Class::SetMainColor(int color)                                                            \
    {                                                                                              \
        m_color = color;                                                                           \
        DGAbstractDrawer::SetMainColor(color);                                                     \
    }                                                                                              \
    void Class::SetMainImage(int imageId)                                                          \
    {                                                                                              \
        DGAbstractDrawer::SetMainImage(imageId);                                                   \
    }

DG_KEEPS_COLOR(DGTrivialBackgroundDrawer)
DG_KEEPS_COLOR(DGUniversalBackgroundDrawer)
DG_KEEPS_COLOR(DGTrivialButtonUnFocusBackgroundDrawer)
DG_KEEPS_COLOR(DGTrivialButtonFocusBackgroundDrawer)
DG_KEEPS_COLOR(DGTrivialInputBackgroundDrawer)
DG_KEEPS_COLOR(DGTabBackgroundDrawer)
DG_KEEPS_COLOR(DG3DBorderDrawer)
DG_KEEPS_COLOR(DGLower3DBorderDrawer)
#undef DG_KEEPS_COLOR

DGTrivialBackgroundDrawer::DGTrivialBackgroundDrawer(DGVisualComponent* owner, int color)
    : DGAbstractBackgroundDrawer(owner), m_color(color)
{
}

HRESULT DGTrivialBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    Fill(surface, r.x, r.y, r.w, r.h, m_color);
    return HR_OK;
}

DGUniversalBackgroundDrawer::DGUniversalBackgroundDrawer(DGVisualComponent* owner, int state,
                                                         BasicBgImageParam* param)
    : DGAbstractBackgroundDrawer(owner), m_color(0)
{
    // Words 5 and 6 are the menus' states; a button's four states reach up
    // to word 8.
    if (param != nullptr && state >= 0 && 5 + state < 12)
        m_color = int(param->word[5 + state]);
}

HRESULT DGUniversalBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    Fill(surface, r.x, r.y, r.w, r.h, m_color);
    return HR_OK;
}

DGTrivialBackgroundWithBorderDrawer::DGTrivialBackgroundWithBorderDrawer(DGVisualComponent* owner,
                                                                         int color, int borderColor)
    : DGTrivialBackgroundDrawer(owner, color), m_borderColor(borderColor)
{
}

HRESULT DGTrivialBackgroundWithBorderDrawer::DrawImpl(SURFACEHANDLE surface)
{
    DGTrivialBackgroundDrawer::DrawImpl(surface);
    InsetFrame(surface, OwnerBox(m_pOwner), m_borderColor);
    return HR_OK;
}

DGTrivialButtonUnFocusBackgroundDrawer::DGTrivialButtonUnFocusBackgroundDrawer(
    DGVisualComponent* owner, int color)
    : DGAbstractBackgroundDrawer(owner), m_color(color)
{
}

HRESULT DGTrivialButtonUnFocusBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    const int x = r.x, y = r.y, w = r.w, h = r.h;
    Fill(surface, x, y, w, h, m_color);
    Fill(surface, x, y, w - 1, 1, kWhite);
    Fill(surface, x, y + 1, 1, h - 2, kWhite);
    Fill(surface, x + w - 1, y, 1, h - 1, kDark);
    Fill(surface, x, y + h - 1, w, 1, kDark);
    Fill(surface, x + 2, y + h - 2, w - 3, 1, kGrey);
    Fill(surface, x + w - 2, y + 2, 1, h - 4, kGrey);
    return HR_OK;
}

DGTrivialButtonFocusBackgroundDrawer::DGTrivialButtonFocusBackgroundDrawer(DGVisualComponent* owner,
                                                                           int color)
    : DGAbstractBackgroundDrawer(owner), m_color(color)
{
}

HRESULT DGTrivialButtonFocusBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    const int x = r.x, y = r.y, w = r.w, h = r.h;
    Fill(surface, x, y, w, h, m_color);
    Fill(surface, x, y, w - 1, 1, kBlack);
    Fill(surface, x, y + 1, 1, h - 2, kBlack);
    Fill(surface, x + w - 1, y, 1, h - 1, kBlack);
    Fill(surface, x, y + h - 1, w, 1, kBlack);
    Fill(surface, x + 1, y + h - 2, w - 2, 1, kGrey);
    Fill(surface, x + w - 2, y + 1, 1, h - 3, kGrey);
    Fill(surface, x + 2, y + h - 3, w - 3, 1, kDark);
    Fill(surface, x + w - 3, y + 2, 1, h - 5, kDark);
    return HR_OK;
}

DGTrivialInputBackgroundDrawer::DGTrivialInputBackgroundDrawer(DGVisualComponent* owner, int color)
    : DGAbstractBackgroundDrawer(owner), m_color(color)
{
}

HRESULT DGTrivialInputBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    const int x = r.x, y = r.y, w = r.w, h = r.h;
    Fill(surface, x, y, w, h, m_color);
    Fill(surface, x, y, w, 1, kGrey);
    Fill(surface, x, y + 1, 1, h - 2, kGrey);
    Fill(surface, x + 1, y + 1, w - 2, 1, kDark);
    Fill(surface, x + 1, y + 2, 1, h - 4, kDark);
    Fill(surface, x + w - 2, y + 1, 1, h - 2, kLight);
    Fill(surface, x + 1, y + h - 2, w - 3, 1, kLight);
    Fill(surface, x + w - 1, y + 1, 1, h - 1, kWhite);
    Fill(surface, x, y + h - 1, w - 1, 1, kWhite);
    return HR_OK;
}

DGTabBackgroundDrawer::DGTabBackgroundDrawer(DGVisualComponent* owner, int color)
    : DGAbstractBackgroundDrawer(owner), m_color(color)
{
}

HRESULT DGTabBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    Fill(surface, r.x + 1, r.y + 1, r.w - 2, r.h - 2, m_color);
    return HR_OK;
}

DG3DBorderDrawer::DG3DBorderDrawer(DGVisualComponent* owner)
    : DGAbstractBorderDrawer(owner), m_color(0)
{
}

HRESULT DG3DBorderDrawer::DrawImpl(SURFACEHANDLE surface)
{
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    const int x = r.x, y = r.y, w = r.w, h = r.h;
    Fill(surface, x, y, 1, h - 1, int(0xFFBFBFBFu));
    Fill(surface, x + 1, y, w - 1, 1, int(0xFFBFBFBFu));
    Fill(surface, x + w - 1, y + 1, 1, h - 1, int(0xFF3F3F3Fu));
    Fill(surface, x, y + h - 1, w - 1, 1, int(0xFF3F3F3Fu));
    Fill(surface, x + 1, y + 1, 1, h - 3, int(0xFF9F9F9Fu));
    Fill(surface, x + 2, y + 1, w - 3, 1, int(0xFF9F9F9Fu));
    Fill(surface, x + w - 2, y + 2, 1, h - 3, int(0xFF5F5F5Fu));
    Fill(surface, x + 1, y + h - 2, w - 3, 1, int(0xFF5F5F5Fu));
    Fill(surface, x + 2, y + 2, 1, h - 5, int(0xFF1F1F1Fu));
    Fill(surface, x + 3, y + 2, w - 5, 1, int(0xFF1F1F1Fu));
    Fill(surface, x + w - 3, y + 3, 1, h - 5, int(0xFF1F1F1Fu));
    Fill(surface, x + 2, y + h - 3, w - 5, 1, int(0xFF1F1F1Fu));
    return HR_OK;
}

DGLower3DBorderDrawer::DGLower3DBorderDrawer(DGVisualComponent* owner)
    : DGAbstractBorderDrawer(owner), m_color(0)
{
}

HRESULT DGLower3DBorderDrawer::DrawImpl(SURFACEHANDLE surface)
{
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    const int x = r.x, y = r.y, w = r.w, h = r.h;
    Fill(surface, x, y, 1, h - 1, int(0xFF3F3F3Fu));
    Fill(surface, x + 1, y, w - 1, 1, int(0xFF3F3F3Fu));
    Fill(surface, x + w - 1, y + 1, 1, h - 1, int(0xFFBFBFBFu));
    Fill(surface, x, y + h - 1, w - 1, 1, int(0xFFBFBFBFu));
    Fill(surface, x + 1, y + 1, 1, h - 3, int(0xFF1F1F1Fu));
    Fill(surface, x + 2, y + 1, w - 3, 1, int(0xFF1F1F1Fu));
    Fill(surface, x + w - 2, y + 2, 1, h - 3, int(0xFF1F1F1Fu));
    Fill(surface, x + 1, y + h - 2, w - 3, 1, int(0xFF1F1F1Fu));
    return HR_OK;
}

DGSurfaceBackgroundDrawer::DGSurfaceBackgroundDrawer(DGVisualComponent* owner,
                                                     _COLORKEYMODE keyMode, int colorKey,
                                                     void** surfacePtr)
    : DGAbstractBackgroundDrawer(owner), m_colorKeyMode(keyMode), m_colorKey(colorKey),
      m_surfacePtr(surfacePtr)
{
}

HRESULT DGSurfaceBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    if (m_surfacePtr == nullptr || *m_surfacePtr == nullptr)
        return HR_OK;
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    DG_AlphaBlt(surface, r.x, r.y, r.w, r.h, *m_surfacePtr, 0, r.x, r.y, ALPHAMODE_0, 0, 0, 0, 0,
                COLORKEY_NONE, 0, nullptr, START_CONER_TOP_LEFT);
    return HR_OK;
}

int DGSurfaceBackgroundDrawer::GetMainColor()
{
    return 0;
}

void DGSurfaceBackgroundDrawer::SetMainColor(int) {}

void DGSurfaceBackgroundDrawer::SetMainImage(int) {}
