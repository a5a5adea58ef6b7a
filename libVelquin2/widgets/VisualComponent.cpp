// DGVisualComponent (a rectangle and its drawer manager) and DGFocusControl
// (a control that a menu can focus).
#include "Platform_Lib/Graphics/VisualComponent.h"

#include <stdio.h>

#include <new>

#include "PlatformAssert.h"

DGVisualComponent::VisualDrawingController*
    DGVisualComponent::VisualDrawingController::m_pController = nullptr;

DGVisualComponent::DGVisualComponent()
    : m_x(0), m_y(0), m_w(0), m_h(0), m_pDrawerManager(new (std::nothrow) DGDrawerManager)
{
    if (m_pDrawerManager == nullptr)
        platform_assert_fail("m_pDrawerManager", "VisualComponent", 36,
                             "DGVisualComponent::DGVisualComponent()");
}

HRESULT DGVisualComponent::DrawImpl(void*)
{
    return HR_OK;
}

void DGVisualComponent::SetDimension(int x, int y, int w, int h)
{
    m_x = x;
    m_y = y;
    m_w = w;
    m_h = h;
}

DGVisualComponent::~DGVisualComponent()
{
    delete m_pDrawerManager;
}

DGFocusControl::DGFocusControl() : m_status(FOCUS_STATUS_NORMAL), m_textRect{0, 0, 0, 0} {}

DGFocusControl::~DGFocusControl() {}

int DGFocusControl::OnUp()
{
    puts("default impl: DGFocusControl::OnUp()");
    return 0;
}

int DGFocusControl::OnDown()
{
    puts("default impl: DGFocusControl::OnDown()");
    return 0;
}

int DGFocusControl::OnLeft()
{
    puts("default impl: DGFocusControl::OnLeft()");
    return 0;
}

int DGFocusControl::OnRight()
{
    puts("default impl: DGFocusControl::OnRight()");
    return 0;
}

int DGFocusControl::OnSelect()
{
    puts("default impl: DGFocusControl::OnSelect()");
    return 0;
}

int DGFocusControl::OnReturn()
{
    puts("default impl: DGFocusControl::OnReturn()");
    return 0;
}

void DGFocusControl::SetFocus(int status)
{
    m_status = status;
}

void DGFocusControl::SetTextDimension(int x, int y, int w, int h)
{
    m_textRect.x = x;
    m_textRect.y = y;
    m_textRect.w = w;
    m_textRect.h = h;
}

HRESULT DGFocusControl::Draw(void* surface)
{
    return DrawImpl(surface);
}
