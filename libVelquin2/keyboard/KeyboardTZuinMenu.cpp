// The Zhuyin layout: pending symbols, their candidates, choice by button or
// remote digit, and its factory.
#include "KeyboardTZuinMenu.h"

#include <cstdio>
#include <cstring>

#include "ExtraEditBox.h"
#include "KbdCandidateBar.h"
#include "KeyboardGlobals.h"
#include "PinyinDict.h"

namespace
{
enum { kHistoryKey = 10, kSpaceKey = 32, kDeleteKey = 44 };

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
    // The edit box as in the other layouts: its text inside the field.
    SetUpLayout(s_ZuinButtonLabel);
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

int KeyboardTZuinMenu::PendingCount() const
{
    const int chars = PendingChars(m_ZuinLength);
    return chars > m_ZuinShownCount ? chars : m_ZuinShownCount;
}

void KeyboardTZuinMenu::ForgetPending()
{
    m_ZuinLength = 0;
    m_ZuinShownCount = 0;
    m_ZuinEditText[0] = '\0';
    m_InputString[0] = '\0';
    Clearboard();
}

int KeyboardTZuinMenu::dotposition(const char* text)
{
    const char* dot = text ? strchr(text, '.') : nullptr;
    return dot ? static_cast<int>(dot - text) : -1;
}

bool KeyboardTZuinMenu::CandidateOf(int k, char out[4]) const
{
    // Only a candidate the bar shows.
    if (m_ReferBarIndex != REFER_BAR_HANZI ||
        !IsSelectNumValid(static_cast<char>('0' + k), m_CurPage))
        return false;
    return VkbdCandidateCharacter(m_ReferString[k], out);
}

void KeyboardTZuinMenu::AppendReference(int page)
{
    ZuinDictionary::AppendReference(page, m_InputString, m_ReferString, m_PageString);
}

void KeyboardTZuinMenu::SetTextButtonText()
{
    VkbdShowCandidateBar(this, m_PageString, m_ReferString);
}

void KeyboardTZuinMenu::ShowHanZiText(bool)
{
    SetTextButtonText();
}

void KeyboardTZuinMenu::RefreshInputStringInEditbox()
{
    char pending[sizeof m_ZuinEditText];
    memcpy(pending, m_ZuinEditText, sizeof pending);
    ShowPendingInEditbox(pending);
    setReferBarIndex(3);
}

bool KeyboardTZuinMenu::ShowPendingInEditbox(const char* pending)
{
    if (!VkbdReplaceBeforeCursor(this, m_ZuinShownCount, pending))
        return false;
    snprintf(m_ZuinEditText, sizeof m_ZuinEditText, "%s", pending);
    m_ZuinShownCount = PendingChars(static_cast<int>(strlen(m_ZuinEditText)));
    NotePendingEnd(getCursorPos());
    return true;
}

bool KeyboardTZuinMenu::ReplacePending(const char* text)
{
    if (!VkbdReplaceBeforeCursor(this, PendingChars(m_ZuinLength), text))
        return false;
    m_ZuinLength = 0;
    m_ZuinShownCount = 0;
    return true;
}

int KeyboardTZuinMenu::OnSelectDefBtn()
{
    int focus = GetCurrentFocusedIndex();
    if (focus == kSpaceKey) {
        if (m_ZuinShownCount == 0 && m_pEditBox) {
            m_pEditBox->InsertOneWord(const_cast<char*>(" "));
            VkbdRefreshSuggestions(this);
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
    // The symbol is worked out on copies of the pending input: it is
    // entered only when the edit box takes the new pending symbols in place
    // of those it shows. Refused by a full box, it changes nothing.
    const char* symbol = s_ZuinButtonLabel[focus];
    char input[kTextLen];
    memcpy(input, m_ReferString[0], sizeof input);
    int length = m_ZuinLength;
    char shown[kTextLen];
    const int entry = m_CurEntry;
    const bool complete = SelectSymbol(input, &length, symbol, shown);
    if (!ShowPendingInEditbox(shown)) {
        m_CurEntry = entry;
        DrawEditBox();
        return 0;
    }
    m_bHistoryShown = false;
    m_bQuickMode = false;
    const int found = m_CurEntry;
    ClearReferenced();
    m_CurEntry = found;
    memcpy(m_ReferString[0], input, sizeof input);
    m_ZuinLength = length;
    if (complete) {
        m_CurPage = 0;
        snprintf(m_InputString, sizeof m_InputString, "%s", m_ReferString[0]);
        AppendReference(0);
    }
    setReferBarIndex(3);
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
    VkbdRefreshSuggestions(this);
    m_ZuinLength = 0;
    m_ZuinShownCount = 0;
}

void KeyboardTZuinMenu::SelectByDigit(char digit, bool record)
{
    char chosen[4];
    // The character takes the place of the pending symbols; when the edit
    // box cannot take it there, the symbols and their candidates stay.
    if (!CandidateOf(digit - '0', chosen) || !ReplacePending(chosen))
        return;
    m_InputString[0] = '\0';
    Clearboard();
    if (record)
        SetTextButtonText();
    else
        setReferBarIndex(3);
    VkbdRefreshSuggestions(this);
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
        // By what the bar shows: its candidates or the history words, also
        // with the host's suggestions on.
        char chosen[4];
        if (m_ReferBarIndex == 3 && CandidateOf(k, chosen)) {
            if (ReplacePending(chosen)) {
                VkbdSetValidWord(currentValidWord, chosen);
                VkbdRefreshSuggestions(this);
            }
        } else {
            ClearInputStringInEditbox();
            if (m_ReferBarIndex == 0)
                VkbdTypeQuickWord(this, k);
        }
    }
    DrawEditBox();
    return 0;
}

int KeyboardTZuinMenu::OnSelectFuncBtn()
{
    return VkbdSelectFuncBtn(this, kDeleteKey);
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
    VkbdDeleteEditChars(this, 1, EDITBOX_DEL_AFTER_CURSOR);
    VkbdRefreshSuggestions(this);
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
        m_pEditBox->m_cursor.m_nUnderlineSpan = m_ZuinShownCount;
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
    m_CurPage = VkbdTurnPage(m_CurPage, last, down);
    ClearReferenced();
    AppendReference(m_CurPage);
    SetTextButtonText();
    VkbdFocusLastCandidate(this, focus, m_CurPage, last, CandidateCount());
}

void KeyboardTZuinMenu::AddReferenceIndexChange(unsigned char& index)
{
    VkbdReferBarIndex(this, index);
}

void KeyboardTZuinMenu::ClearInputStringInEditbox()
{
    VkbdDeleteEditChars(this, PendingChars(m_ZuinLength), EDITBOX_DEL_BEFORE_CURSOR);
    m_ZuinLength = 0;
    m_ZuinShownCount = 0;
}

int KeyboardTZuinMenu::ExamHanziCircleFlag(bool last)
{
    return VkbdAtPageEnd(last, m_CurPage, GetIndexLimit());
}

void KeyboardTZuinMenu::AfterCommand()
{
    if (EndPendingIfMoved(getCursorPos()))
        RedrawCandidateBar();
}

KeyboardTZuinMenuFactory KeyboardTZuinMenuFactory::theFactory;

DGContainerMenu* KeyboardTZuinMenuFactory::Create(void* surface, void* param,
                                                  DGContainerMenu* parent)
{
    return VkbdCreateLayout<KeyboardTZuinMenu>(surface, param, parent);
}
