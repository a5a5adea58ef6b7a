// KeyboardEngLowerMenu: the lower-case Latin layout and its factory.
#include "KeyboardEngLowerMenu.h"

#include <ctype.h>
#include <stdio.h>

#include "KeyboardLabels.h"

KeyboardEngLowerMenuFactory KeyboardEngLowerMenuFactory::theFactory;

namespace
{

const char* const* LowerTable()
{
    return KbdStyleIsNumber(KeyboardSubAbstractMenu::KbdStyle()) ? AllNumEngLowerkbd_string
                                                                 : &EngLowerkbd_string[0][0];
}

int LowerVariants()
{
    return KbdStyleIsNumber(KeyboardSubAbstractMenu::KbdStyle()) ? 1 : KBD_LATIN_VARIANTS;
}

int ToLowerLetter(int c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

} // namespace

KeyboardEngLowerMenu::KeyboardEngLowerMenu(void* surface, int x, int y, int w, int h, int style,
                                           DGContainerMenu* parent)
    : KeyboardSubAbstractMenu(surface, x, y, w, h, style,
                              KeyboardContext::GetInstance()->m_nCtrlCount,
                              KeyboardContext::GetInstance()->m_pMsgTable,
                              KeyboardContext::GetInstance()->m_pWndTable, parent),
      m_latin(LowerTable(), LowerVariants())
{
    SetUpLayout(m_latin.m_pLabels);
    DisableBlankKeys();
}

KeyboardEngLowerMenu::~KeyboardEngLowerMenu() {}

HRESULT KeyboardEngLowerMenu::DrawImpl(void* surface)
{
    return DGContainerMenu::DrawImpl(surface);
}

void KeyboardEngLowerMenu::MenuMove(int oldIndex, int newIndex)
{
    KeyboardSubAbstractMenu::MenuMove(oldIndex, newIndex);
}

void KeyboardEngLowerMenu::dealCmdDelete()
{
    if (m_bEuropeLangShown) {
        Clearboard();
        m_bEuropeLangShown = false;
        ShowEuropeLangData(true);
    }
    KeyboardSubAbstractMenu::dealCmdDelete();
}

void KeyboardEngLowerMenu::dealCmdClear()
{
    if (m_bEuropeLangShown) {
        Clearboard();
        m_bEuropeLangShown = false;
        ShowEuropeLangData(true);
    }
    KeyboardSubAbstractMenu::dealCmdClear();
}

int KeyboardEngLowerMenu::DefMenuProcZoom()
{
    m_eMenuReturn = MENU_RETURN_TOGGLE_CASE;
    return CM_CLOSE;
}

int KeyboardEngLowerMenu::OnSelectDefBtn()
{
    printf("\n[%s,%s,%d]\n", "KeyboardEngLowerMenu.cpp", "OnSelectDefBtn", 660);
    return m_latin.OnSelectDefBtn(*this);
}

int KeyboardEngLowerMenu::SubDefMenuProc(_command_buffer* cmd)
{
    return KeyboardSubAbstractMenu::SubDefMenuProc(cmd);
}

int KeyboardEngLowerMenu::GetKeyMappingBtnID(char* key)
{
    if (key == nullptr)
        return -1;
    const bool style4 = KbdStyle() == KBD_STYLE_NUMBER_4;
    if (key[0] == ' ' && key[1] == '\0')
        return style4 ? -1 : KEY_SPACE;
    return m_latin.KeyMapping(*this, key, style4 ? AllNumEngLowerkbd_string : EngLowerkbd_string[0],
                              ToLowerLetter);
}

int KeyboardEngLowerMenu::OnSelectEuropeLangIndex()
{
    return m_latin.OnSelectEuropeLangIndex(*this);
}

int KeyboardEngLowerMenu::ReflashTextUIByEuropeLanguageSymbol(bool redraw)
{
    return m_latin.ReflashTextUI(*this, redraw);
}

void KeyboardEngLowerMenu::ShowEuropeLangData(bool redraw)
{
    ReflashTextUIByEuropeLanguageSymbol(redraw);
}

void KeyboardEngLowerMenu::ShowHistory(bool redraw)
{
    m_bHistoryShown = true;
    m_bEuropeLangShown = false;
    Clearboard();
    KeyboardSubAbstractMenu::ShowHistory(redraw);
}

int KeyboardEngLowerMenu::ReflashEuropeLangSwicthFocus(int n, void* surface)
{
    return m_latin.ReflashSwitch(*this, n, surface, true);
}

int KeyboardEngLowerMenu::OnSelectQuickBtn()
{
    m_latin.WithdrawIfMoved(*this);
    return KeyboardSubAbstractMenu::OnSelectQuickBtn();
}

int KeyboardEngLowerMenu::getInputstringNum()
{
    m_latin.WithdrawIfMoved(*this);
    return KeyboardSubAbstractMenu::getInputstringNum();
}

void KeyboardEngLowerMenu::Clearboard()
{
    m_latin.Clearboard(*this);
}

void KeyboardEngLowerMenu::ReflashEuropeLangData(int variant)
{
    m_latin.ReflashEuropeLangData(*this, variant);
}

int KeyboardEngLowerMenu::ReflashEuropeLangSwicthUnfocus(int n, void* surface)
{
    return m_latin.ReflashSwitch(*this, n, surface, false);
}

void KeyboardEngLowerMenu::AppendChar(char c, char* s)
{
    ::AppendChar(c, s);
}

DGContainerMenu* KeyboardEngLowerMenuFactory::Create(void* surface, void* param,
                                                     DGContainerMenu* parent)
{
    return VkbdCreateLayout<KeyboardEngLowerMenu>(surface, param, parent);
}
