// The Zhuyin layout: pending symbols, their candidates, choice by button or
// remote digit, and its factory.
#include "KeyboardTZuinMenu.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "ExtraEditBox.h"
#include "KeyboardGlobals.h"
#include "PinyinDict.h"
#include "Platform_Lib/Graphics/TextButton.h"

namespace
{
enum { kHistoryKey = 10, kSpaceKey = 32, kDeleteKey = 44, kBarFontSize = 23 };

// Characters of a pending input: symbols are 3 bytes, a tone mark (only ever
// the last) 2.
int PendingChars(int bytes)
{
    return (bytes + 1) / 3;
}
} // namespace

KeyboardTZuinMenu::KeyboardTZuinMenu(void* surface, int x, int y, int w, int h, int style,
                                     DGContainerMenu* parent)
    : KeyboardSubAbstractMenu(surface, x, y, w, h, style,
                              KeyboardContext::GetInstance()->m_nCtrlCount,
                              KeyboardContext::GetInstance()->m_pMsgTable,
                              KeyboardContext::GetInstance()->m_pWndTable, parent),
      m_ZuinLength(0), m_CurPage(0), m_ZuinShownCount(0), m_bQuickMode(true)
{
    for (int i = 0; i <= CTRL_QUICK_LAST; ++i)
        if (DGAbstractTextButton* button = TextButtonAt(i)) {
            button->SetText(FOCUS_STATUS_NORMAL, const_cast<char*>(s_ZuinButtonLabel[i]));
            button->SetText(FOCUS_STATUS_FOCUSED, const_cast<char*>(s_ZuinButtonLabel[i]));
        }
    // The text rectangle stays as the table gives it.
    m_pEditBox = dynamic_cast<ExtraEditBox*>(GetContainedControlAt(KBD_EDITBOX_INDEX));
    if (m_pEditBox) {
        m_pEditBox->m_imageId = 127;
        m_pEditBox->SetCharFlag(0x100010);
        m_pEditBox->SetCursorImage(128);
        m_pEditBox->SetTextHeight(29);
    }
    m_ZuinEditText[0] = '\0';
    Clearboard();
    memset(m_InputString, 0, sizeof m_InputString);
    strcpy(m_InputString, " ");
    m_CurEntry = -1;
    LoadPYDict(6);
    printf("enter KeyboardTZuinMenu ");
}

KeyboardTZuinMenu::~KeyboardTZuinMenu()
{
    AllFree();
}

HRESULT KeyboardTZuinMenu::DrawImpl(void* surface)
{
    return DGContainerMenu::DrawImpl(surface);
}

int KeyboardTZuinMenu::OnReturn()
{
    return KeyboardSubAbstractMenu::OnReturn();
}

void KeyboardTZuinMenu::Clearboard()
{
    strcpy(m_ReferString[0], " ");
    ClearReferenced();
    // The entry goes with its candidates, so paging cannot show them again
    // nor a digit choose from them.
    m_CurEntry = -1;
}

void KeyboardTZuinMenu::ClearReferenced()
{
    for (int i = 1; i < 6; ++i)
        strcpy(m_ReferString[i], " ");
    strcpy(m_PageString, " ");
}

bool KeyboardTZuinMenu::PendingInput() const
{
    return m_ReferString[0][0] != '\0' && strcmp(m_ReferString[0], " ") != 0;
}

void KeyboardTZuinMenu::DeleteEditChars(int count, _EDITBOX_DEL_DIRECTION direction)
{
    for (int i = 0; i < count && m_pEditBox; ++i)
        m_pEditBox->ClearOneWord(direction);
}

void KeyboardTZuinMenu::RefreshSuggestions()
{
    if (getSuggestIsOnFlag())
        GetSuggestSize();
}

int KeyboardTZuinMenu::dotposition(const char* text)
{
    const char* dot = text ? strchr(text, '.') : nullptr;
    return dot ? static_cast<int>(dot - text) : -1;
}

bool KeyboardTZuinMenu::CandidateOf(int k, char out[4]) const
{
    if (!IsSelectNumValid(static_cast<char>('0' + k), m_CurPage))
        return false;
    return VkbdCandidateCharacter(m_ReferString[k], out);
}

void KeyboardTZuinMenu::AppendReference(int page)
{
    ZuinDictionary::AppendReference(page, m_InputString, m_ReferString, m_PageString);
}

void KeyboardTZuinMenu::SetTextButtonText()
{
    if (DGFocusControl* indicator = GetContainedControlAt(CTRL_BAR_LABEL))
        indicator->SetFocus(FOCUS_STATUS_NORMAL);
    SetButtonText(CTRL_BAR_LABEL, m_PageString, kBarFontSize, BAR_STYLE_CENTRED);
    DrawControl(CTRL_BAR_LABEL);
    for (int k = 1; k <= 5; ++k) {
        SetButtonText(CTRL_QUICK_FIRST + k - 1, m_ReferString[k], kBarFontSize, BAR_STYLE_CENTRED);
        DrawControl(CTRL_QUICK_FIRST + k - 1);
    }
}

void KeyboardTZuinMenu::ShowHanZiText(bool)
{
    SetTextButtonText();
}

void KeyboardTZuinMenu::RefreshInputStringInEditbox()
{
    DeleteEditChars(m_ZuinShownCount, EDITBOX_DEL_BEFORE_CURSOR);
    if (m_pEditBox && m_ZuinEditText[0])
        m_pEditBox->InsertOneWord(m_ZuinEditText);
    m_ZuinShownCount = PendingChars(static_cast<int>(strlen(m_ZuinEditText)));
    setReferBarIndex(3);
}

int KeyboardTZuinMenu::OnSelectDefBtn()
{
    int focus = GetCurrentFocusedIndex();
    if (focus == kSpaceKey) {
        if (m_ZuinShownCount == 0 && m_pEditBox) {
            m_pEditBox->InsertOneWord(const_cast<char*>(" "));
            RefreshSuggestions();
        }
        DrawEditBox();
        return 0;
    }
    if (focus >= 45 && focus <= 56) {
        OnSelectSpeCharBtn();
        DrawEditBox();
        return 0;
    }
    if (focus < 0 || focus >= 66)
        return 0;
    m_bHistoryShown = false;
    m_bQuickMode = false;
    const char* symbol = s_ZuinButtonLabel[focus];
    m_ZuinEditText[0] = '\0';
    if (m_ZuinLength > 0)
        ClearReferenced();
    else
        Clearboard();
    if (SelectSymbol(m_ReferString[0], &m_ZuinLength, symbol, m_ZuinEditText)) {
        m_CurPage = 0;
        snprintf(m_InputString, sizeof m_InputString, "%s", m_ReferString[0]);
        AppendReference(0);
    }
    RefreshInputStringInEditbox();
    DrawEditBox();
    return 0;
}

int KeyboardTZuinMenu::OnSelectEuropeLangIndex()
{
    return OnSelectDefBtn();
}

void KeyboardTZuinMenu::OnSelectSpeCharBtn()
{
    Clearboard();
    SetTextButtonText();
    m_InputString[0] = '\0';
    ClearInputStringInEditbox();
    int focus = GetCurrentFocusedIndex();
    const char* label = focus >= 0 && focus < 66 ? s_ZuinButtonLabel[focus] : " ";
    VkbdSetValidWord(currentValidWord, label);
    if (m_pEditBox)
        m_pEditBox->InsertOneWord(const_cast<char*>(label));
    RefreshSuggestions();
    m_ZuinLength = 0;
    m_ZuinShownCount = 0;
}

void KeyboardTZuinMenu::SelectByDigit(char digit, bool record)
{
    char chosen[4];
    if (!CandidateOf(digit - '0', chosen))
        return;
    ClearInputStringInEditbox();
    m_ZuinLength = 0;
    m_InputString[0] = '\0';
    Clearboard();
    if (record)
        SetTextButtonText();
    else
        setReferBarIndex(3);
    if (m_pEditBox)
        m_pEditBox->InsertOneWord(chosen);
    RefreshSuggestions();
}

int KeyboardTZuinMenu::SubDefMenuProc(char code)
{
    int c = DGCommandCode(code);
    if (c >= CMD_DIGIT_0 && c <= CMD_DIGIT_9)
        SelectByDigit(static_cast<char>(c + 20), false);
    else if (c == CMD_STOP)
        dealCmdDelete();
    DrawEditBox();
    return 0;
}

int KeyboardTZuinMenu::SubDefMenuProc(_command_buffer* cmd)
{
    int c = cmd ? DGCommandCode(cmd) : 0;
    if (c >= CMD_DIGIT_0 && c <= CMD_DIGIT_9)
        SelectByDigit(static_cast<char>(c + 20), true);
    else if (c == CMD_STOP)
        dealCmdDelete();
    DrawEditBox();
    return 0;
}

int KeyboardTZuinMenu::OnSelectQuickBtn()
{
    if (m_bQuickMode)
        return KeyboardSubAbstractMenu::OnSelectQuickBtn();
    int focus = GetCurrentFocusedIndex();
    if (focus == kHistoryKey) {
        m_bHistoryShown = true;
        AddReferenceIndexChange(m_ReferBarIndex);
        ShowHistory(true);
    } else if (focus >= CTRL_QUICK_FIRST && focus <= CTRL_QUICK_LAST) {
        int k = focus - CTRL_QUICK_FIRST + 1;
        AddReferenceIndexChange(m_ReferBarIndex);
        ClearInputStringInEditbox();
        if (m_ReferBarIndex == 0) {
            char* word =
                k - 1 < getQuickWordNum(KbdQuickWordSingleton::QUICK_WORD_MEMORY_FILE)
                    ? getQuickWordString(KbdQuickWordSingleton::QUICK_WORD_MEMORY_FILE, k - 1)
                    : nullptr;
            if (word && word[0] && m_pEditBox) {
                VkbdSetValidWord(currentValidWord, word);
                m_pEditBox->InsertOneWord(word);
            }
        } else if (m_ReferBarIndex == 3) {
            char chosen[4];
            if (CandidateOf(k, chosen) && m_pEditBox) {
                VkbdSetValidWord(currentValidWord, chosen);
                m_pEditBox->InsertOneWord(chosen);
                RefreshSuggestions();
            }
        }
    }
    DrawEditBox();
    return 0;
}

int KeyboardTZuinMenu::OnSelectFuncBtn()
{
    if (GetCurrentFocusedIndex() != kDeleteKey)
        ClearInputStringInEditbox();
    return KeyboardSubAbstractMenu::OnSelectFuncBtn();
}

void KeyboardTZuinMenu::dealCmdDelete()
{
    if (PendingInput()) {
        ClearInputStringInEditbox();
        m_InputString[0] = '\0';
        Clearboard();
        setReferBarIndex(3);
        return;
    }
    DeleteEditChars(1, EDITBOX_DEL_AFTER_CURSOR);
    RefreshSuggestions();
}

void KeyboardTZuinMenu::dealCmdClear()
{
    Clearboard();
    SetTextButtonText();
    m_InputString[0] = '\0';
    m_ZuinLength = 0;
    m_ZuinShownCount = 0;
    KeyboardSubAbstractMenu::dealCmdClear();
}

int KeyboardTZuinMenu::GetKeyMappingBtnID(char* key)
{
    return ZuinDictionary::KeyMappingBtnID(key);
}

int KeyboardTZuinMenu::getInputstringNum()
{
    if (m_pEditBox)
        m_pEditBox->m_cursor.m_nUnderlineSpan = (m_ZuinLength + 1) * 2 / 3;
    return 0;
}

void KeyboardTZuinMenu::ShowHistory(bool redraw)
{
    ClearInputStringInEditbox();
    Clearboard();
    m_InputString[0] = '\0';
    KeyboardSubAbstractMenu::ShowHistory(redraw);
}

void KeyboardTZuinMenu::Pageup_Pagedown(bool down)
{
    int focus = GetCurrentFocusedIndex();
    if ((focus != CTRL_QUICK_FIRST && focus != CTRL_QUICK_LAST) || m_CurEntry < 0)
        return;
    int last = GetIndexLimit();
    if (down)
        m_CurPage = m_CurPage >= last ? 0 : m_CurPage + 1;
    else
        m_CurPage = m_CurPage <= 0 ? last : m_CurPage - 1;
    ClearReferenced();
    AppendReference(m_CurPage);
    SetTextButtonText();
    if (focus == CTRL_QUICK_LAST && m_CurPage == last) {
        int n = CandidateCount();
        MenuMove(focus, n % 5 == 0 ? CTRL_QUICK_FIRST : CTRL_QUICK_FIRST - 1 + n % 5);
    }
}

void KeyboardTZuinMenu::AddReferenceIndexChange(unsigned char& index)
{
    if (!getSuggestIsOnFlag() && m_bHistoryShown)
        index = 0;
    else if (getSuggestIsOnFlag())
        index = 2;
    else
        index = 3;
}

void KeyboardTZuinMenu::ClearInputStringInEditbox()
{
    DeleteEditChars(PendingChars(m_ZuinLength), EDITBOX_DEL_BEFORE_CURSOR);
    m_ZuinLength = 0;
    m_ZuinShownCount = 0;
}

int KeyboardTZuinMenu::ExamHanziCircleFlag(bool last)
{
    return last ? m_CurPage == GetIndexLimit() : m_CurPage == 0;
}

KeyboardTZuinMenuFactory KeyboardTZuinMenuFactory::theFactory;

DGContainerMenu* KeyboardTZuinMenuFactory::Create(void* surface, void* param,
                                                  DGContainerMenu* parent)
{
    const BasicBgImageParam* p = static_cast<const BasicBgImageParam*>(param);
    if (!p)
        return nullptr;
    KeyboardTZuinMenu* menu = new (std::nothrow)
        KeyboardTZuinMenu(surface, int(p->word[0]), int(p->word[1]), int(p->word[2]),
                          int(p->word[3]), int(p->word[4]), parent);
    if (menu)
        menu->SetBackground(param);
    return menu;
}
