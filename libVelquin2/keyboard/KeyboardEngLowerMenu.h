// The lower-case Latin layout (layout index 0): keys labelled from
// EngLowerkbd_string, with the accented variants of nine letters on the
// quick bar; and its factory.
#ifndef KEYBOARD_ENG_LOWER_MENU_H
#define KEYBOARD_ENG_LOWER_MENU_H

#include "KbdLatinKeys.h"
#include "KeyboardSubAbstractMenu.h"

class KeyboardEngLowerMenu : public KeyboardSubAbstractMenu
{
public:
    KeyboardEngLowerMenu(void* surface, int x, int y, int w, int h, int style,
                         DGContainerMenu* parent);
    ~KeyboardEngLowerMenu() override;

    HRESULT DrawImpl(void* surface) override;
    void MenuMove(int oldIndex, int newIndex) override;
    void dealCmdDelete() override;
    void dealCmdClear() override;
    int DefMenuProcZoom() override;
    int OnSelectDefBtn() override;
    int SubDefMenuProc(_command_buffer* cmd) override;
    int GetKeyMappingBtnID(char* key) override;
    int OnSelectEuropeLangIndex() override;
    int ReflashTextUIByEuropeLanguageSymbol(bool redraw) override;
    void ShowEuropeLangData(bool redraw) override;
    void ShowHistory(bool redraw) override;
    int ReflashEuropeLangSwicthFocus(int n, void* surface) override;
    // Both withdraw the accents on offer once the cursor has moved.
    int OnSelectQuickBtn() override;
    int getInputstringNum() override;

    void Clearboard();
    void ReflashEuropeLangData(int variant);
    int ReflashEuropeLangSwicthUnfocus(int n, void* surface);
    void AppendChar(char c, char* s);

    KbdLatinKeys m_latin; // label table, bar label and bar entries
};

class KeyboardEngLowerMenuFactory : public KeyboardSubAbstractMenuFactory
{
public:
    // param: a BasicBgImageParam; words 0-4 place the layout, the whole record
    // is its background.
    DGContainerMenu* Create(void* surface, void* param, DGContainerMenu* parent) override;
    static KeyboardEngLowerMenuFactory theFactory;
};

#endif
