// The simplified-Chinese pinyin layout and its factory.
#include "KeyboardSChineseMenu.h"

#include <new>

KeyboardSChineseMenu::KeyboardSChineseMenu(void* surface, int x, int y, int w, int h, int style,
                                           DGContainerMenu* parent)
    : KbdPinyinMenu(surface, x, y, w, h, style, parent, true)
{
}

KeyboardSChineseMenu::~KeyboardSChineseMenu() {}

KeyboardSChineseMenuFactory KeyboardSChineseMenuFactory::theFactory;

DGContainerMenu* KeyboardSChineseMenuFactory::Create(void* surface, void* param,
                                                     DGContainerMenu* parent)
{
    const BasicBgImageParam* p = static_cast<const BasicBgImageParam*>(param);
    if (!p)
        return nullptr;
    KeyboardSChineseMenu* menu = new (std::nothrow)
        KeyboardSChineseMenu(surface, int(p->word[0]), int(p->word[1]), int(p->word[2]),
                             int(p->word[3]), int(p->word[4]), parent);
    if (menu)
        menu->SetBackground(param);
    return menu;
}
