// The drawer base: chain drawing, colour and image passing along a chain,
// and the two hooks every drawer passes its rectangle and font size through.
#include "Platform_Lib/Graphics/AbstractDrawer.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>

#include "Platform_Lib/Graphics/TextButton.h"
#include "SetupClass.h"
#include "resource.h"

// ResourceMgr::p, referenced weakly: the toolkit builds without the resource
// manager (the renderer is then never found), and draws with it when the
// program links it.
extern ResourceMgr::AutoPtr g_drawerResourceMgr asm("_ZN11ResourceMgr1pE") __attribute__((weak));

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
// would start; without a settings object, or for a TV system the settings'
// dimension table has no row for (it has one for each system 0 to 13), there
// is nothing to look up.
static void LookUpScreenDimension()
{
    const unsigned kDimensionRows = 14;
    SetupClass* setup = SetupClass::m_ptr;
    if (setup == nullptr)
        return;
    const video_system system = setup->GetTvSystem();
    if (static_cast<uint32_t>(system) >= kDimensionRows)
        return;
    (void)setup->GetDimension(system);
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

void DGReportCondition(const char* expression, const char* source, unsigned line,
                       const char* function)
{
    fflush(stdout);
    fprintf(stderr, "%s: %s:%u: %s: Assertion `%s' failed.\n", program_invocation_short_name,
            source, line, function, expression);
}

// The manager's renderer of language. The program has made the manager
// (ResourceMgr::Init) before anything draws text; none is made here.
static bool FontOfManager(FontRenderer** out, osd_language language)
{
    *out = nullptr;
    if (&g_drawerResourceMgr == nullptr)
        return false;
    ResourceMgr* manager = g_drawerResourceMgr;
    if (manager == nullptr)
        return false;
    return manager->GetFontRenderer(out, language) && *out != nullptr;
}

DGAbstractTextDrawer::DGAbstractTextDrawer(DGAbstractTextButton* button, int state)
    : DGAbstractDrawer(button), m_pButton(button), m_pFont(nullptr), m_bFontReady(false),
      m_ppText(GetTextButtonPointerToText(button, state))
{
}

char** DGAbstractTextDrawer::GetTextButtonPointerToText(DGAbstractTextButton* button, int state)
{
    return button != nullptr ? button->GetPointerToText(state) : nullptr;
}

void DGAbstractTextDrawer::SetLanguage(ENUM_OSD_LANGUAGE language)
{
    FontRenderer* font = nullptr;
    if (!FontOfManager(&font, language)) {
        // clang-format off
        DGReportCondition("true == ResourceMgr::GetInstance ()->GetFontRenderer(&m_pFont, language_id)", "AbstractDrawer", 76, "virtual void DGAbstractTextDrawer::SetLanguage(ENUM_OSD_LANGUAGE)");
        // clang-format on
        return;
    }
    m_pFont = font;
    m_bFontReady = true;
}

void DGAbstractTextDrawer::SetTextColor(int) {}

void DGAbstractTextDrawer::SetTextCharSetByDefaultSetting(bool) {}

bool DGAbstractTextDrawer::getTextCharSetByDefaultSetting()
{
    return false;
}

bool DGAbstractTextDrawer::FetchFont(const char* source, unsigned line, const char* function)
{
    if (m_bFontReady && m_pFont != nullptr)
        return true;
    FontRenderer* font = nullptr;
    if (!FontOfManager(&font, static_cast<osd_language>(-1))) {
        DGReportCondition("true == ResourceMgr::GetInstance ()->GetFontRenderer(&m_pFont)", source,
                          line, function);
        return false;
    }
    m_pFont = font;
    return true;
}
