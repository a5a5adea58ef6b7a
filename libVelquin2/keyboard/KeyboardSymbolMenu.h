// The symbol layout (layout index 2): keys labelled from Symbolkbd_string;
// RED and the case key both return to the lower-case layout. And its factory.
#ifndef KEYBOARD_SYMBOL_MENU_H
#define KEYBOARD_SYMBOL_MENU_H

#include "KeyboardSubAbstractMenu.h"

class KeyboardSymbolMenu : public KeyboardSubAbstractMenu
{
public:
    KeyboardSymbolMenu(void* surface, int x, int y, int w, int h, int style,
                       DGContainerMenu* parent);
    ~KeyboardSymbolMenu() override;

    HRESULT DrawImpl(void* surface) override;
    void MenuMove(int oldIndex, int newIndex) override;
    int DefMenuProcRed() override;
    int DefMenuProcZoom() override;
    int OnSelectDefBtn() override;
    int GetKeyMappingBtnID(char* key) override;
    int OnSelectEuropeLangIndex() override;
};

class KeyboardSymbolMenuFactory : public KeyboardSubAbstractMenuFactory
{
public:
    DGContainerMenu* Create(void* surface, void* param, DGContainerMenu* parent) override;
    static KeyboardSymbolMenuFactory theFactory;
};

#endif
