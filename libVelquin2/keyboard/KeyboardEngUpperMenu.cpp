// KeyboardEngUpperMenu: the upper-case Latin layout and its factory.
#include "KeyboardEngUpperMenu.h"

#include <ctype.h>
#include <stdio.h>

#include "KeyboardLabels.h"

KeyboardEngUpperMenuFactory KeyboardEngUpperMenuFactory::theFactory;

namespace
{

const char* const* UpperTable()
{
    return KbdStyleIsNumber(KeyboardSubAbstractMenu::KbdStyle()) ? AllNumEngUpperkbd_string
                                                                 : &EngUpperkbd_string[0][0];
}

int UpperVariants()
{
    return KbdStyleIsNumber(KeyboardSubAbstractMenu::KbdStyle()) ? 1 : KBD_LATIN_VARIANTS;
}

int ToUpperLetter(int c)
{
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

} // namespace

KeyboardEngUpperMenu::KeyboardEngUpperMenu(void* surface, int x, int y, int w, int h, int style,
                                           DGContainerMenu* parent)
    : KeyboardSubAbstractMenu(surface, x, y, w, h, style,
                              KeyboardContext::GetInstance()->m_nCtrlCount,
                              KeyboardContext::GetInstance()->m_pMsgTable,
                              KeyboardContext::GetInstance()->m_pWndTable, parent),
      m_latin(UpperTable(), UpperVariants())
{
    SetUpLayout(m_latin.m_pLabels);
    DisableBlankKeys();
}

KeyboardEngUpperMenu::~KeyboardEngUpperMenu() {}

HRESULT KeyboardEngUpperMenu::DrawImpl(void* surface)
{
    return DGContainerMenu::DrawImpl(surface);
}

void KeyboardEngUpperMenu::MenuMove(int oldIndex, int newIndex)
{
    KeyboardSubAbstractMenu::MenuMove(oldIndex, newIndex);
}

void KeyboardEngUpperMenu::dealCmdDelete()
{
    if (m_bEuropeLangShown) {
        Clearboard();
        m_bEuropeLangShown = false;
        ShowEuropeLangData(true);
    }
    KeyboardSubAbstractMenu::dealCmdDelete();
}

void KeyboardEngUpperMenu::dealCmdClear()
{
    if (m_bEuropeLangShown) {
        Clearboard();
        m_bEuropeLangShown = false;
        ShowEuropeLangData(true);
    }
    KeyboardSubAbstractMenu::dealCmdClear();
}

int KeyboardEngUpperMenu::DefMenuProcZoom()
{
    m_eMenuReturn = MENU_RETURN_TOGGLE_CASE;
    return CM_CLOSE;
}

int KeyboardEngUpperMenu::OnSelectDefBtn()
{
    printf("\n[%s,%s,%d]\n", "KeyboardEngUpperMenu.cpp", "OnSelectDefBtn", 633);
    return m_latin.OnSelectDefBtn(*this);
}

int KeyboardEngUpperMenu::SubDefMenuProc(_command_buffer* cmd)
{
    return KeyboardSubAbstractMenu::SubDefMenuProc(cmd);
}

int KeyboardEngUpperMenu::GetKeyMappingBtnID(char* key)
{
    if (key == nullptr)
        return -1;
    if (key[0] == ' ' && key[1] == '\0')
        return KEY_SPACE;
    const bool number = KbdStyleIsNumber(KbdStyle());
    return m_latin.KeyMapping(*this, key, number ? AllNumEngUpperkbd_string : EngUpperkbd_string[0],
                              ToUpperLetter);
}

int KeyboardEngUpperMenu::OnSelectEuropeLangIndex()
{
    return m_latin.OnSelectEuropeLangIndex(*this);
}

int KeyboardEngUpperMenu::ReflashTextUIByEuropeLanguageSymbol(bool redraw)
{
    return m_latin.ReflashTextUI(*this, redraw);
}

void KeyboardEngUpperMenu::ShowEuropeLangData(bool redraw)
{
    ReflashTextUIByEuropeLanguageSymbol(redraw);
}

void KeyboardEngUpperMenu::ShowHistory(bool redraw)
{
    m_bHistoryShown = true;
    m_bEuropeLangShown = false;
    Clearboard();
    KeyboardSubAbstractMenu::ShowHistory(redraw);
}

int KeyboardEngUpperMenu::ReflashEuropeLangSwicthFocus(int n, void* surface)
{
    return m_latin.ReflashSwitch(*this, n, surface, true);
}

int KeyboardEngUpperMenu::OnSelectQuickBtn()
{
    m_latin.WithdrawIfMoved(*this);
    return KeyboardSubAbstractMenu::OnSelectQuickBtn();
}

int KeyboardEngUpperMenu::getInputstringNum()
{
    m_latin.WithdrawIfMoved(*this);
    return KeyboardSubAbstractMenu::getInputstringNum();
}

void KeyboardEngUpperMenu::Clearboard()
{
    m_latin.Clearboard(*this);
}

void KeyboardEngUpperMenu::ReflashEuropeLangData(int variant)
{
    m_latin.ReflashEuropeLangData(*this, variant);
}

int KeyboardEngUpperMenu::ReflashEuropeLangSwicthUnfocus(int n, void* surface)
{
    return m_latin.ReflashSwitch(*this, n, surface, false);
}

DGContainerMenu* KeyboardEngUpperMenuFactory::Create(void* surface, void* param,
                                                     DGContainerMenu* parent)
{
    return VkbdCreateLayout<KeyboardEngUpperMenu>(surface, param, parent);
}
