// DGEditBox: a single-line text field drawn directly (background colour or
// resource image, then the text through the font renderer); DGEditBoxFactory.
#include "Platform_Lib/Graphics/EditBox.h"

#include "Platform_Lib/Graphics/ButtonParam.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"
#include "WidgetText.h"
#include "render.h"
#include "resource.h"

// The keyboard's font renderer (set by its start-up). Weak, so the toolkit
// links without the keyboard; the factory then makes boxes without a font.
extern FontRenderer* g_pFont __attribute__((weak));

DGEditBoxFactory DGEditBoxFactory::theFactory;

DGEditBox::DGEditBox(int x, int y, int w, int h, int textColour, int backgroundColour)
    : m_pSurface(nullptr), m_pFont(nullptr), m_textHeight(0), m_charset(0),
      m_charFlag(0), m_box{x, y, w, h}, m_textColour(textColour),
      m_backgroundColour(backgroundColour), m_imageId(-1)
{
    m_text[0] = '\0';
    SetDimension(x, y, w, h);
    m_textRect = rect_t{0, 0, w, h};
}

DGEditBox::~DGEditBox() {}

int DGEditBox::IsVisible()
{
    return 1;
}

void DGEditBox::SetText(char* text)
{
    DGTextCopy(m_text, sizeof m_text, text);
}

void DGEditBox::AppendChar(char c)
{
    DGTextAppendByte(m_text, c);
}

void DGEditBox::DeleteChar()
{
    DGTextDeleteLastChar(m_text);
}

void DGEditBox::Clear()
{
    m_text[0] = '\0';
}

void DGEditBox::SetTextHeight(int h)
{
    m_textHeight = h;
    if (m_pFont != nullptr)
        m_pFont->SetHeight(h);
}

void DGEditBox::SetFont(FontRenderer* font)
{
    m_pFont = font;
}

void DGEditBox::SetCharSet(char charset)
{
    m_charset = static_cast<signed char>(charset);
}

void DGEditBox::SetCharFlag(int flag)
{
    m_charFlag = flag;
}

int DGEditBox::GetTextWidth()
{
    if (m_pFont == nullptr)
        return 0;
    if (m_textHeight > 0)
        m_pFont->SetHeight(m_textHeight);
    return m_pFont->TextWidth(m_text, static_cast<char>(m_charset), -1, 0, 0x4000, nullptr);
}

int DGEditBox::OnLeft()
{
    if (m_text[0] != '\0') {
        DeleteChar();
        puts("x");
    }
    return 0;
}

int DGEditBox::OnRight()
{
    if (strlen(m_text) != DGTEXT_BUFFER_SIZE - 1) {
        AppendChar('A');
        puts("y");
    }
    return 0;
}

HRESULT DGEditBox::DrawImpl(void* surface)
{
    if (surface == nullptr)
        surface = m_pSurface;
    else
        m_pSurface = surface;

    if (m_imageId < 0) {
        DG_DrawRectangle(surface, m_x, m_y, m_box.w, m_box.h, m_backgroundColour, nullptr);
    } else if (ResourceMgr* rm = ResourceMgr::GetInstance()) {
        // Loaded and released at every draw: the box holds no image.
        DGIMAGEHDR* header = nullptr;
        if (rm->LoadImage(m_imageId, &header) && header != nullptr)
            DG_DrawBitmap(surface, m_x, m_y, header);
        rm->UnloadImage(m_imageId);
    }

    // Without a font the box shows its background only.
    if (m_pFont != nullptr) {
        if (m_textHeight > 0)
            m_pFont->SetHeight(m_textHeight);
        m_pFont->DG_TextOut(surface, m_x + m_textRect.x, m_y + m_textRect.y, m_textRect.w,
                            m_textRect.h, m_textColour, m_backgroundColour, m_text,
                            static_cast<char>(m_charset), m_charFlag, -1, nullptr, 0, 0, 0, 0,
                            0x4000, static_cast<_PIXELFORMAT>(16), 0.0f, -1.0f, -1, -1, -1, -1, -1,
                            -1, nullptr);
    }
    printf("Char Flag: %x\n\n", static_cast<unsigned>(m_charFlag));
    return HR_OK;
}

DGFocusControl* DGEditBoxFactory::Create(void*, int menuX, int menuY, void* param)
{
    if (param == nullptr) {
        printf("DGEditBoxFactory::Create: no parameter record, no edit box\n");
        return nullptr;
    }
    const DG_PARAM_WORD* w = static_cast<const DG_PARAM_WORD*>(param);
    DGEditBox* box = new DGEditBox(menuX + int(w[0]), menuY + int(w[1]), int(w[2]), int(w[3]),
                                   int(w[4]), int(w[5]));
    box->SetFont(&g_pFont != nullptr ? g_pFont : nullptr);
    return box;
}
