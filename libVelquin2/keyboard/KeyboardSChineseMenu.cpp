// The simplified-Chinese pinyin layout and its factory.
#include "KeyboardSChineseMenu.h"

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
    return VkbdCreateLayout<KeyboardSChineseMenu>(surface, param, parent);
}
