// The drawer base: chain drawing, colour and image passing along a chain,
// and the two hooks every drawer passes its rectangle and font size through.
#include "Platform_Lib/Graphics/AbstractDrawer.h"

#include "SetupClass.h"

_rectangle_dimension DGAbstractDrawer::m_defaultDimension = {0, 0, 0, 0};

DGAbstractDrawer::~DGAbstractDrawer()
{
    delete m_pNext;
}

int DGAbstractDrawer::GetMainColor()
{
    return m_pNext != nullptr ? m_pNext->GetMainColor() : 0;
}

void DGAbstractDrawer::SetMainColor(int color)
{
    if (m_pNext != nullptr)
        m_pNext->SetMainColor(color);
}

void DGAbstractDrawer::SetMainImage(int imageId)
{
    if (m_pNext != nullptr)
        m_pNext->SetMainImage(imageId);
}

HRESULT DGAbstractDrawer::Draw(SURFACEHANDLE surface)
{
    if (m_pNext != nullptr)
        m_pNext->Draw(surface);
    DrawImpl(surface);
    return HR_OK;
}

void DGAbstractDrawer::SetDefaultDimension(_rectangle_dimension dimension)
{
    m_defaultDimension = dimension;
}

// The screen dimension of the current TV system is where an adaptation
// would start; without a settings object there is nothing to look up.
static void LookUpScreenDimension()
{
    SetupClass* setup = SetupClass::m_ptr;
    if (setup == nullptr)
        return;
    (void)setup->GetDimension(setup->GetTvSystem());
}

_rectangle_dimension DGAbstractDrawer::RefreshDimension(int x, int y, int w, int h)
{
    LookUpScreenDimension();
    return _rectangle_dimension{x, y, w, h};
}

int DGAbstractDrawer::RefreshFontSize(int size)
{
    LookUpScreenDimension();
    return size;
}

// The kinds keep SetMainImage pure (a concrete drawer must say what it does
// with an image) with the base body for the drawers that only pass it on.
void DGAbstractBackgroundDrawer::SetMainImage(int imageId)
{
    DGAbstractDrawer::SetMainImage(imageId);
}

void DGAbstractBorderDrawer::SetMainImage(int imageId)
{
    DGAbstractDrawer::SetMainImage(imageId);
}

void DGAbstractTextDrawer::SetMainImage(int imageId)
{
    DGAbstractDrawer::SetMainImage(imageId);
}
