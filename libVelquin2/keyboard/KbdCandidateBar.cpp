// The candidate bar the pinyin and Zhuyin layouts share.
#include "KbdCandidateBar.h"

#include <cstring>
#include <string>

#include "ExtraEditBox.h"
#include "KeyboardGlobals.h"
#include "PinyinDict.h"

namespace
{
enum { kBarFontSize = 23 };
typedef KeyboardSubAbstractMenu Menu;
} // namespace

void VkbdDeleteEditChars(KeyboardSubAbstractMenu* menu, int count, _EDITBOX_DEL_DIRECTION direction)
{
    for (int i = 0; i < count && menu->m_pEditBox; ++i)
        menu->m_pEditBox->ClearOneWord(direction);
}

bool VkbdReplaceBeforeCursor(KeyboardSubAbstractMenu* menu, int count, const char* text)
{
    ExtraEditBox* box = menu->m_pEditBox;
    if (!box || !box->GetText())
        return false;
    const std::string before = box->GetText();
    const int cursor = box->GetCursorIndex();
    VkbdDeleteEditChars(menu, count, EDITBOX_DEL_BEFORE_CURSOR);
    const size_t kept = strlen(box->GetText());
    if (!text || !*text)
        return true;
    box->InsertOneWord(const_cast<char*>(text));
    if (strlen(box->GetText()) != kept)
        return true;
    // Refused (the box is full): the characters taken out go back. They
    // were one run, and the cursor now stands where it began.
    if (kept != before.size()) {
        const std::string removed =
            before.substr(static_cast<size_t>(box->list_UTF8number()), before.size() - kept);
        box->InsertOneWord(const_cast<char*>(removed.c_str()));
        box->SetCursorIndex(cursor);
    }
    return false;
}

void VkbdRefreshSuggestions(KeyboardSubAbstractMenu* menu)
{
    if (menu->getSuggestIsOnFlag())
        menu->GetSuggestSize();
}

void VkbdShowCandidateBar(KeyboardSubAbstractMenu* menu, char* label, char refer[6][32])
{
    if (DGFocusControl* indicator = menu->GetContainedControlAt(Menu::CTRL_BAR_LABEL))
        indicator->SetFocus(FOCUS_STATUS_NORMAL);
    menu->SetButtonText(Menu::CTRL_BAR_LABEL, label, kBarFontSize, Menu::BAR_STYLE_CENTRED);
    menu->DrawControl(Menu::CTRL_BAR_LABEL);
    for (int k = 1; k <= 5; ++k) {
        menu->SetButtonText(Menu::CTRL_QUICK_FIRST + k - 1, refer[k], kBarFontSize,
                            Menu::BAR_STYLE_CENTRED);
        menu->DrawControl(Menu::CTRL_QUICK_FIRST + k - 1);
    }
}

int VkbdTurnPage(int cur, int last, bool down)
{
    if (down)
        return cur >= last ? 0 : cur + 1;
    return cur <= 0 ? last : cur - 1;
}

void VkbdFocusLastCandidate(KeyboardSubAbstractMenu* menu, int focus, int page, int last, int count)
{
    if (focus == Menu::CTRL_QUICK_LAST && page == last)
        menu->MenuMove(focus, count % 5 == 0 ? Menu::CTRL_QUICK_FIRST
                                             : Menu::CTRL_QUICK_FIRST - 1 + count % 5);
}

void VkbdReferBarIndex(KeyboardSubAbstractMenu* menu, unsigned char& index)
{
    if (!menu->getSuggestIsOnFlag() && menu->m_bHistoryShown)
        index = 0;
    else if (menu->getSuggestIsOnFlag())
        index = 2;
    else
        index = 3;
}

int VkbdAtPageEnd(bool last, int page, int limit)
{
    return last ? page == limit : page == 0;
}

void VkbdTypeQuickWord(KeyboardSubAbstractMenu* menu, int k)
{
    char* word =
        k - 1 < menu->getQuickWordNum(KbdQuickWordSingleton::QUICK_WORD_MEMORY_FILE)
            ? menu->getQuickWordString(KbdQuickWordSingleton::QUICK_WORD_MEMORY_FILE, k - 1)
            : nullptr;
    // Only a word the button shows: a bar not filled yet types nothing.
    if (word && word[0] && menu->m_pEditBox &&
        ShowsText(menu->TextButtonAt(Menu::CTRL_QUICK_FIRST + k - 1))) {
        VkbdSetValidWord(currentValidWord, word);
        menu->m_pEditBox->InsertOneWord(word);
    }
}

int VkbdSelectFuncBtn(KeyboardSubAbstractMenu* menu, int deleteKey)
{
    if (menu->GetCurrentFocusedIndex() != deleteKey)
        menu->ClearInputStringInEditbox();
    return menu->KeyboardSubAbstractMenu::OnSelectFuncBtn();
}
