// KeyboardSymbolMenu: the symbol layout and its factory.
#include "KeyboardSymbolMenu.h"

#include <string.h>

#include "KeyboardLabels.h"

KeyboardSymbolMenuFactory KeyboardSymbolMenuFactory::theFactory;

KeyboardSymbolMenu::KeyboardSymbolMenu(void* surface, int x, int y, int w, int h, int style,
                                       DGContainerMenu* parent)
    : KeyboardSubAbstractMenu(surface, x, y, w, h, style,
                              KeyboardContext::GetInstance()->m_nCtrlCount,
                              KeyboardContext::GetInstance()->m_pMsgTable,
                              KeyboardContext::GetInstance()->m_pWndTable, parent)
{
    SetUpLayout(Symbolkbd_string);
}

KeyboardSymbolMenu::~KeyboardSymbolMenu() {}

HRESULT KeyboardSymbolMenu::DrawImpl(void* surface)
{
    return DGContainerMenu::DrawImpl(surface);
}

void KeyboardSymbolMenu::MenuMove(int oldIndex, int newIndex)
{
    KeyboardSubAbstractMenu::MenuMove(oldIndex, newIndex);
}

int KeyboardSymbolMenu::DefMenuProcRed()
{
    m_eMenuReturn = MENU_RETURN_TOGGLE_CASE;
    return CM_CLOSE;
}

int KeyboardSymbolMenu::DefMenuProcZoom()
{
    m_eMenuReturn = MENU_RETURN_TOGGLE_CASE;
    return CM_CLOSE;
}

int KeyboardSymbolMenu::OnSelectDefBtn()
{
    const int focus = m_focusedIndex;
    if (focus == KEY_SPACE)
        return TypeText(const_cast<char*>(" "));
    if (focus < 0 || focus >= KBD_LABEL_KEYS)
        return 0;
    return TypeText(const_cast<char*>(Symbolkbd_string[focus]));
}

int KeyboardSymbolMenu::OnSelectEuropeLangIndex()
{
    const int focus = m_focusedIndex;
    if (focus < 0 || focus >= KBD_LABEL_KEYS)
        return 0;
    return TypeText(const_cast<char*>(Symbolkbd_string[focus]));
}

int KeyboardSymbolMenu::GetKeyMappingBtnID(char* key)
{
    if (key == nullptr)
        return -1;
    if (key[0] == ' ' && key[1] == '\0')
        return KEY_SPACE;
    for (int i = 0; i < KBD_LABEL_KEYS; ++i) {
        if (Symbolkbd_string[i] != nullptr && strcmp(Symbolkbd_string[i], key) == 0)
            return i;
    }
    return -1;
}

DGContainerMenu* KeyboardSymbolMenuFactory::Create(void* surface, void* param,
                                                   DGContainerMenu* parent)
{
    return VkbdCreateLayout<KeyboardSymbolMenu>(surface, param, parent);
}
