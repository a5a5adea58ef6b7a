// DGAbstractTextButton and DGTextButton: the button's text (own copy or the
// caller's pointer), its drawer chains per state, their registration with
// the drawer manager, the extra background list, and the text rectangle.
#include "Platform_Lib/Graphics/TextButton.h"

#include <string.h>

#include "ButtonDrawers.h"
#include "ButtonStyleTable.h"
#include "DrawerChain.h"
#include "PlatformAssert.h"
#include "WidgetText.h"

namespace
{

// The drawer (or chain) in front of head: the old head hangs behind the
// last drawer of the new chain.
template <class T> HRESULT Prepend(T*& head, T* drawer, const char* function, int state)
{
    return DGPrependChain(reinterpret_cast<DGAbstractDrawer**>(&head), drawer, function, state);
}

} // namespace

DGAbstractTextButton::DGAbstractTextButton(int x, int y, int w, int h, int, bool ownText)
    : m_textDimension{0, 0, w, h}, m_pTextBuffer(new char[DGTEXT_BUFFER_SIZE]()),
      m_pExternalText(nullptr),
      m_bOwnText(ownText), m_pBackgroundDrawer{}, m_pBorderDrawer{}, m_pTextDrawer{}
{
    SetDimension(x, y, w, h);
    m_status = FOCUS_STATUS_NORMAL;
}

DGAbstractTextButton::~DGAbstractTextButton()
{
    delete[] m_pTextBuffer;
}

HRESULT DGAbstractTextButton::SetText(int, char* text)
{
    const size_t n = DGTextCopy(m_pTextBuffer, DGTEXT_BUFFER_SIZE, text);
    // Nothing of a longer text stays behind the terminator: a title drawer
    // reads the buffer's first 96 bytes as three lines.
    memset(m_pTextBuffer + n + 1, 0, DGTEXT_BUFFER_SIZE - n - 1);
    m_pExternalText = text;
    return HR_OK;
}

HRESULT DGAbstractTextButton::SetText(int state, char* text, int fontSize, int textStyle)
{
    SetText(state, text);
    if (DGAbstractTextDrawer* d = TextDrawer(state)) {
        if (fontSize >= 0)
            d->SetFontSize(fontSize);
        if (textStyle >= 0)
            d->SetTextStyle(textStyle);
    }
    return HR_OK;
}

HRESULT DGAbstractTextButton::SetText(int state, char* text, int fontSize)
{
    SetText(state, text);
    DGAbstractTextDrawer* d = TextDrawer(state);
    if (d != nullptr && fontSize >= 0)
        d->SetFontSize(fontSize);
    return HR_OK;
}

HRESULT DGAbstractTextButton::SetTextColor(int state, int colour)
{
    if (DGAbstractTextDrawer* d = TextDrawer(state))
        d->SetTextColor(colour);
    return HR_OK;
}

HRESULT DGAbstractTextButton::SetButtonColor(int state, int colour)
{
    if (DGAbstractBackgroundDrawer* b = BackgroundDrawer(state))
        b->SetMainColor(colour);
    if (DGAbstractTextDrawer* d = TextDrawer(state))
        d->SetSecondaryColor(colour);
    return HR_OK;
}

HRESULT DGAbstractTextButton::SetButtonImage(int state, int imageId)
{
    if (DGAbstractBackgroundDrawer* b = BackgroundDrawer(state))
        b->SetMainImage(imageId);
    return HR_OK;
}

HRESULT DGAbstractTextButton::SetTextCharSetBySetting(int state, bool bySetting)
{
    if (DGAbstractTextDrawer* d = TextDrawer(state))
        d->SetTextCharSetByDefaultSetting(bySetting);
    return HR_OK;
}

HRESULT DGAbstractTextButton::AddBackgroundDrawer(int state, DGAbstractBackgroundDrawer* drawer)
{
    if (!ValidState(state))
        return HR_FAIL;
    return Prepend(m_pBackgroundDrawer[state], drawer, "DGAbstractTextButton::AddBackgroundDrawer",
                   state);
}

HRESULT DGAbstractTextButton::AddBorderDrawer(int state, DGAbstractBorderDrawer* drawer)
{
    if (!ValidState(state))
        return HR_FAIL;
    return Prepend(m_pBorderDrawer[state], drawer, "DGAbstractTextButton::AddBorderDrawer", state);
}

HRESULT DGAbstractTextButton::AddTextDrawer(int state, DGAbstractTextDrawer* drawer)
{
    if (!ValidState(state))
        return HR_FAIL;
    return Prepend(m_pTextDrawer[state], drawer, "DGAbstractTextButton::AddTextDrawer", state);
}

void DGAbstractTextButton::SetTextDimension(int x, int y, int w, int h)
{
    m_textDimension = rect_t{x, y, w, h};
}

char** DGAbstractTextButton::GetPointerToText(int)
{
    return m_bOwnText ? &m_pTextBuffer : &m_pExternalText;
}

char* DGAbstractTextButton::GetTextString(int)
{
    return m_bOwnText ? m_pTextBuffer : m_pExternalText;
}

int DGAbstractTextButton::IsVisible()
{
    const char* text = GetTextString(0);
    return text != nullptr && text[0] != '\0';
}

HRESULT DGAbstractTextButton::DrawImpl(void* surface)
{
    // An empty text draws nothing at all, background included.
    if (IsVisible())
        m_pDrawerManager->Draw(surface, m_status);
    return HR_OK;
}

DGTextButton::DGTextButton(int x, int y, int w, int h, int style, bool ownText)
    : DGAbstractTextButton(x, y, w, h, style, ownText),
      m_DrawerRegistered(false), m_pExtraBackgroundDrawer{}, m_extraState{}
{
    // The default look's drawers are made where the concrete drawers are
    // built; a program without them gets a style-0 button without drawers.
    if (style == 0) {
        if (DGTextButtonDefaultLook != nullptr)
            DGTextButtonDefaultLook(this);
        RegDrawers();
    }
}

DGTextButton::~DGTextButton()
{
    // Extra drawers never shown were never the manager's; one that is also
    // in the state's own unregistered chain goes with that chain.
    for (int s = 0; s < STATE_COUNT; ++s)
        for (int i = 0; i < EXTRA_SLOTS; ++i)
            if (m_extraState[s][i] == 0 &&
                !(m_DrawerRegistered == false &&
                  DGChainHas(m_pBackgroundDrawer[s], m_pExtraBackgroundDrawer[s][i])))
                delete m_pExtraBackgroundDrawer[s][i];
    // Chains never registered are still the button's, but for one that an
    // extra drawer shown on top of it handed to the manager.
    if (!m_DrawerRegistered) {
        for (int s = 0; s < STATE_COUNT; ++s) {
            if (!DGChainHas(m_pDrawerManager->heads[DGDrawerManager::DRAWER_BACKGROUND][s],
                            m_pBackgroundDrawer[s]))
                delete m_pBackgroundDrawer[s];
            delete m_pBorderDrawer[s];
            delete m_pTextDrawer[s];
        }
    }
}

HRESULT DGTextButton::DrawImpl(void* surface)
{
    return DGAbstractTextButton::DrawImpl(surface);
}

int DGTextButton::IsVisible()
{
    return DGAbstractTextButton::IsVisible();
}

HRESULT DGTextButton::SetText(int state, char* text)
{
    return DGAbstractTextButton::SetText(state, text);
}

HRESULT DGTextButton::SetText(int state, char* text, int fontSize, int textStyle)
{
    if (DGAbstractTextDrawer* d = TextDrawer(state)) {
        d->SetFontSize(fontSize);
        d->SetTextStyle(textStyle);
    }
    SetText(state, text);
    return HR_OK;
}

HRESULT DGTextButton::SetText(int state, char* text, int fontSize)
{
    if (DGAbstractTextDrawer* d = TextDrawer(state))
        d->SetFontSize(fontSize);
    SetText(state, text);
    return HR_OK;
}

HRESULT DGTextButton::SetText(int state, char* text, int fontSize, int textStyle,
                              osd_language language)
{
    if (DGAbstractTextDrawer* d = TextDrawer(state))
        d->SetLanguage(language);
    return SetText(state, text, fontSize, textStyle);
}

HRESULT DGTextButton::SetTextColor(int state, int colour)
{
    if (DGAbstractTextDrawer* d = TextDrawer(state))
        d->SetMainColor(colour);
    return HR_OK;
}

HRESULT DGTextButton::SetLanguage(int state, osd_language language)
{
    if (DGAbstractTextDrawer* d = TextDrawer(state))
        d->SetLanguage(language);
    return HR_OK;
}

HRESULT DGTextButton::SetTextStyle(int state, int style)
{
    if (DGAbstractTextDrawer* d = TextDrawer(state))
        d->SetTextStyle(style);
    return HR_OK;
}

HRESULT DGTextButton::SetFontId(int state, ENUM_FONT id)
{
    if (DGAbstractTextDrawer* d = TextDrawer(state))
        d->SetFontID(id);
    return HR_OK;
}

HRESULT DGTextButton::SetFontStyle(int state, ENUM_FONT_STYLE style)
{
    if (DGAbstractTextDrawer* d = TextDrawer(state))
        d->SetFontStyle(style);
    return HR_OK;
}

HRESULT DGTextButton::SetFontSize(int state, int size)
{
    if (DGAbstractTextDrawer* d = TextDrawer(state))
        d->SetFontSize(size);
    return HR_OK;
}

void DGRegisterButtonDrawers(DGAbstractTextButton* button)
{
    DGDrawerManager* manager = button->m_pDrawerManager;
    for (int s = 0; s < DGAbstractTextButton::STATE_COUNT; ++s) {
        if (button->m_pBackgroundDrawer[s] != nullptr)
            manager->AddDrawer(
                s, DGDrawerManager::DRAWER_BACKGROUND,
                reinterpret_cast<DGAbstractDrawer**>(&button->m_pBackgroundDrawer[s]));
        if (button->m_pBorderDrawer[s] != nullptr)
            manager->AddDrawer(s, DGDrawerManager::DRAWER_BORDER,
                               reinterpret_cast<DGAbstractDrawer**>(&button->m_pBorderDrawer[s]));
        if (button->m_pTextDrawer[s] != nullptr)
            manager->AddDrawer(s, DGDrawerManager::DRAWER_TEXT,
                               reinterpret_cast<DGAbstractDrawer**>(&button->m_pTextDrawer[s]));
    }
}

void DGTextButton::RegDrawers()
{
    if (m_DrawerRegistered != false)
        // clang-format off
        platform_assert_fail("m_DrawerRegistered == false", "TextButton", 1447, "void DGTextButton::RegDrawers()");
    // clang-format on
    DGRegisterButtonDrawers(this);
    // An extra drawer that is also part of the state's own chain (the
    // factories' image layers) is shown from now on and the manager's.
    for (int s = 0; s < STATE_COUNT; ++s)
        for (int i = 0; i < EXTRA_SLOTS; ++i)
            if (m_pExtraBackgroundDrawer[s][i] != nullptr && m_extraState[s][i] == 0 &&
                DGChainHas(m_pBackgroundDrawer[s], m_pExtraBackgroundDrawer[s][i]))
                m_extraState[s][i] = 1;
    m_DrawerRegistered = true;
}

HRESULT DGTextButton::GetText(int state, char* out)
{
    if (out == nullptr)
        return HR_FALSE;
    const char* text = GetTextString(state);
    if (text == nullptr)
        text = "";
    memcpy(out, text, strlen(text) + 1);
    return HR_OK;
}

HRESULT DGTextButton::SetPosSize(int x, int y, int w, int h)
{
    rect_t t = m_textDimension;
    rect_t n{0, 0, 0, 0};
    if (!(t.x > w || t.y > h)) {
        long long tw = static_cast<long long>(t.w) + w - m_w;
        long long th = static_cast<long long>(t.h) + h - m_h;
        n = rect_t{t.x, t.y, static_cast<int>(tw > 0 ? (tw > 0x7FFFFFFF ? 0x7FFFFFFF : tw) : 0),
                   static_cast<int>(th > 0 ? (th > 0x7FFFFFFF ? 0x7FFFFFFF : th) : 0)};
    }
    SetTextDimension(n.x, n.y, n.w, n.h);
    SetDimension(x, y, w, h);
    return HR_OK;
}

void DGTextButton::AddDGAbstractBackgroundDrawerList(int state, DGAbstractBackgroundDrawer* drawer)
{
    if (drawer == nullptr || !ValidState(state))
        return;
    for (int i = 0; i < EXTRA_SLOTS; ++i) {
        if (m_pExtraBackgroundDrawer[state][i] == nullptr) {
            m_pExtraBackgroundDrawer[state][i] = drawer;
            return;
        }
    }
}

void DGTextButton::IsShowBackgroundDrawerList(bool show)
{
    for (int s = 0; s < STATE_COUNT; ++s) {
        for (int i = 0; i < EXTRA_SLOTS; ++i) {
            DGAbstractBackgroundDrawer*& slot = m_pExtraBackgroundDrawer[s][i];
            // A drawer already in its chain is not added twice (it would be
            // linked behind itself).
            if (slot == nullptr || (m_extraState[s][i] == 1) == show)
                continue;
            DGAbstractDrawer** address = reinterpret_cast<DGAbstractDrawer**>(&slot);
            if (show) {
                m_pDrawerManager->AddDrawer(s, DGDrawerManager::DRAWER_BACKGROUND, address);
                // An image layer that headed the state's own chain heads it
                // again.
                if (m_extraState[s][i] == 3)
                    m_pBackgroundDrawer[s] = slot;
                m_extraState[s][i] = 1;
            } else {
                DGAbstractDrawer* next = slot->m_pNext;
                m_pDrawerManager->RemoveDrawer(s, DGDrawerManager::DRAWER_BACKGROUND, address);
                slot->m_pNext = nullptr;
                m_extraState[s][i] = 2;
                // Hiding the head of the state's own chain leaves the drawers
                // behind it as the chain (the button's colour setters reach
                // them, and the button does not free the manager's drawer).
                if (m_pBackgroundDrawer[s] == slot) {
                    m_pBackgroundDrawer[s] = static_cast<DGAbstractBackgroundDrawer*>(next);
                    m_extraState[s][i] = 3;
                }
            }
        }
    }
}

void DGTextButton::RemoveBackgroundDrawer(int state, DGAbstractBackgroundDrawer* drawer)
{
    if (drawer == nullptr || !ValidState(state) || !DGChainHas(m_pBackgroundDrawer[state], drawer))
        return;
    // A registered chain is the manager's too: the drawer leaves it there as
    // well (else the manager would go on drawing it, delete it later and lose
    // the drawers behind it).
    if (m_DrawerRegistered) {
        DGAbstractDrawer** link =
            &m_pDrawerManager->heads[DGDrawerManager::DRAWER_BACKGROUND][state];
        while (*link != nullptr && *link != drawer)
            link = &(*link)->m_pNext;
        if (*link == drawer)
            *link = drawer->m_pNext;
    }
    if (m_pBackgroundDrawer[state] == drawer) {
        m_pBackgroundDrawer[state] = static_cast<DGAbstractBackgroundDrawer*>(drawer->m_pNext);
    } else {
        for (DGAbstractDrawer* d = m_pBackgroundDrawer[state]; d->m_pNext != nullptr;
             d = d->m_pNext) {
            if (d->m_pNext == drawer) {
                d->m_pNext = drawer->m_pNext;
                break;
            }
        }
    }
    drawer->m_pNext = nullptr;
    for (int i = 0; i < EXTRA_SLOTS; ++i) {
        if (m_pExtraBackgroundDrawer[state][i] == drawer) {
            m_pExtraBackgroundDrawer[state][i] = nullptr;
            m_extraState[state][i] = 0;
        }
    }
}
