// The simplified-Chinese pinyin layout: the pinyin layout with the simplified
// dictionary, whose on-screen digits typed without letters also become the
// last valid word.
#ifndef KEYBOARD_SCHINESEMENU_H
#define KEYBOARD_SCHINESEMENU_H

#include "KeyboardTChineseMenu.h"

class KeyboardSChineseMenu : public KbdPinyinMenu
{
public:
    KeyboardSChineseMenu(void* surface, int x, int y, int w, int h, int style,
                         DGContainerMenu* parent);
    ~KeyboardSChineseMenu() override;
};

// param: the layout's BasicBgImageParam (rectangle, then the background).
class KeyboardSChineseMenuFactory : public KeyboardSubAbstractMenuFactory
{
public:
    DGContainerMenu* Create(void* surface, void* param, DGContainerMenu* parent) override;
    static KeyboardSChineseMenuFactory theFactory;
};

#endif
