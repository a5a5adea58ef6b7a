// InfoHintMenu: the hint bar built from one of two static tables, filled
// with texts and images by setData.
#include "InfoHintMenu.h"

#include <stdio.h>
#include <string.h>

#include "KeyboardWndTables.h"
#include "Platform_Lib/Graphics/TextButton.h"
#include "render.h"
#include "resource.h"

namespace
{

const char kCharsetUtf8 = 3;
const long kTextStyleRightToLeft = 0x4000;
const int kDefaultFontSize = 30;
char kBlank[] = " ";

DGTextButton* TextButtonAt(DGContainerMenu* menu, int index, int count)
{
    if (index < 0 || index >= count)
        return nullptr;
    return dynamic_cast<DGTextButton*>(menu->GetContainedControlAt(index));
}

} // namespace

InfoHintMenu::InfoHintMenu(void* surface, int x, int y, int w, int h, int style,
                           DGContainerMenu* parent, InfoHintMenuType type)
    : DGContainerMenu(surface, x, y, w, h, style, getBtnCount(type), nullptr, 0, getBtnParam(type),
                      getBtnCount(type), parent),
      m_pDrawSurface(surface), m_type(type), m_nNextText(0)
{
    for (char*& text : m_pText)
        text = new char[TEXT_BUFFER_SIZE]();
}

InfoHintMenu::~InfoHintMenu()
{
    for (char* text : m_pText)
        delete[] text;
}

int InfoHintMenu::getBtnCount(InfoHintMenuType type)
{
    switch (type) {
    case INFO_HINT_MENU_TEXTS:
        return 3;
    case INFO_HINT_MENU_PAIRS:
        return 14;
    }
    printf("InfoHintMenu::getBtnCount -- Invalid menu type !!! ");
    return 0;
}

WND_DATA* InfoHintMenu::getBtnParam(InfoHintMenuType type)
{
    switch (type) {
    case INFO_HINT_MENU_TEXTS:
        return g_HintWndType1;
    case INFO_HINT_MENU_PAIRS:
        return g_HintWndType2;
    }
    printf("InfoHintMenu::getBtnParam -- Invalid menu type !!! ");
    return nullptr;
}

HRESULT InfoHintMenu::DrawImpl(void* surface)
{
    DrawingController guard(nullptr);
    DGContainerMenu::DrawImpl(surface);
    return HR_OK;
}

HRESULT InfoHintMenu::setBtnData(int index, char* text)
{
    DGTextButton* button = TextButtonAt(this, index, m_count);
    if (button == nullptr)
        return HR_FALSE;
    for (int state = 0; state < DGAbstractTextButton::STATE_COUNT; ++state)
        button->SetText(state, text != nullptr ? text : kBlank);
    return HR_OK;
}

HRESULT InfoHintMenu::setBtnImage(int index, int imageId)
{
    DGTextButton* button = TextButtonAt(this, index, m_count);
    if (button == nullptr)
        return HR_FALSE;
    for (int state = 0; state < DGAbstractTextButton::STATE_COUNT; ++state)
        button->SetButtonImage(state, imageId);
    return HR_OK;
}

char* InfoHintMenu::KeepText(const char* text)
{
    if (m_nNextText >= TEXT_BUFFERS)
        return nullptr;
    char* kept = m_pText[m_nNextText++];
    snprintf(kept, TEXT_BUFFER_SIZE, "%s", text);
    return kept;
}

HRESULT InfoHintMenu::setData(InfoHintMenuType type, void* data)
{
    if (data == nullptr) {
        printf("InfoHintMenu::setData -- The data is NULL !!! ");
        return HR_FALSE;
    }
    if (type != INFO_HINT_MENU_TEXTS && type != INFO_HINT_MENU_PAIRS) {
        printf("InfoHintMenu::setData -- Invalid menu type !!! ");
        return HR_FALSE;
    }
    const DG_PARAM_WORD* word = static_cast<const DG_PARAM_WORD*>(data);
    // Every call fills the buttons anew, so the buffers are used from the
    // first again (they would otherwise run out after a few calls).
    m_nNextText = 0;

    if (type == INFO_HINT_MENU_TEXTS) {
        for (int i = 0; i < 3; ++i) {
            const char* text = reinterpret_cast<const char*>(word[8 + i]);
            setBtnData(i, text != nullptr ? KeepText(text) : nullptr);
        }
        return HR_OK;
    }

    ResourceMgr* rm = ResourceMgr::GetInstance();
    if (rm == nullptr) {
        printf("InfoHintMenu::setData -- Get ResourceMgr failure !!! ");
        return HR_FALSE;
    }
    FontRenderer* font = nullptr;
    rm->GetFontRenderer(&font, static_cast<osd_language>(-1));
    int fontSize = int(word[0]) < 1 ? kDefaultFontSize : int(word[0]);

    int cursor = m_x + m_w - 10;
    for (int k = 0; k < PAIRS; ++k) {
        const char* text = reinterpret_cast<const char*>(word[14 - k]);
        int imageId = int(word[7 - k]);
        const int textIndex = 13 - 2 * k, imageIndex = 12 - 2 * k;

        DGTextButton* label = TextButtonAt(this, textIndex, m_count);
        if (text != nullptr && label != nullptr) {
            char* kept = KeepText(text);
            int tw = 0;
            if (font != nullptr) {
                font->SetHeight(fontSize);
                tw = font->TextWidth(kept, kCharsetUtf8, -1, 0, kTextStyleRightToLeft, nullptr);
            }
            label->SetFontSize(0, fontSize);
            label->SetFontSize(1, fontSize);
            const int x = cursor - (tw + 10);
            label->SetPosSize(x, m_y, tw + 10, m_h);
            setBtnData(textIndex, kept);
            cursor = x - 8;
        } else {
            setBtnData(textIndex, nullptr);
        }

        DGTextButton* image = TextButtonAt(this, imageIndex, m_count);
        DGIMAGEHDR* header = nullptr;
        if (imageId > 0 && image != nullptr && rm->LoadImage(imageId, &header) && header) {
            const int iw = header->width, ih = header->height;
            rm->UnloadImage(imageId);
            const int x = cursor - iw;
            image->SetPosSize(x, m_y + (m_h - ih) / 2, iw, ih);
            cursor = x - 18;
            setBtnImage(imageIndex, imageId);
            // A button without text draws nothing, not even its image, and the
            // image rows' text (string 0) may be empty: a blank shows it.
            if (image->GetTextString(0) == nullptr || image->GetTextString(0)[0] == '\0')
                setBtnData(imageIndex, nullptr);
        } else {
            setBtnImage(imageIndex, -1);
        }
    }
    return HR_OK;
}
