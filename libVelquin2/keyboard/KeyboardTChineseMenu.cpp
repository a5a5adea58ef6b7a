// The pinyin layouts' behaviour (shared by the traditional and simplified
// layouts) and the traditional layout with its factory.
#include "KeyboardTChineseMenu.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ExtraEditBox.h"
#include "KbdCandidateBar.h"
#include "KeyboardGlobals.h"
#include "KeyboardLabels.h"

namespace
{
enum { kHistoryKey = 10, kSpaceKey = 32, kDeleteKey = 44 };
} // namespace

KbdPinyinMenu::KbdPinyinMenu(void* surface, int x, int y, int w, int h, int style,
                             DGContainerMenu* parent, bool simplified)
    : KeyboardSubAbstractMenu(surface, x, y, w, h, style,
                              KeyboardContext::GetInstance()->m_nCtrlCount,
                              KeyboardContext::GetInstance()->m_pMsgTable,
                              KeyboardContext::GetInstance()->m_pWndTable, parent),
      m_bReferShown(false), m_LetterCount(0), m_ShownLetterCount(0), m_CurPage(0),
      m_bQuickMode(true), m_bSimplified(simplified),
      m_pDictPath(simplified ? "./UTF8-pinyinSCH.map" : "./UTF8-pinyin.map"),
      m_pLabels(simplified ? SChinesekbd_string : TChinesekbd_string)
{
    SetUpLayout(m_pLabels);
    ReferClear();
    memset(m_InputString, 0, sizeof m_InputString);
    printf("enter %s ", simplified ? "KeyboardSChineseMenu" : "KeyboardTChineseMenu");
}

KbdPinyinMenu::~KbdPinyinMenu()
{
    FreePYDict();
}

const char* KbdPinyinMenu::Label(int control) const
{
    return control >= 0 && control < KBD_LABEL_KEYS ? m_pLabels[control] : " ";
}

HRESULT KbdPinyinMenu::DrawImpl(void* surface)
{
    return DGContainerMenu::DrawImpl(surface);
}

void KbdPinyinMenu::MenuMove(int oldIndex, int newIndex)
{
    KeyboardSubAbstractMenu::MenuMove(oldIndex, newIndex);
    // 81 names the quick bar itself in the layouts' focus rules.
    if (oldIndex == 81 || GetCurrentFocusedIndex() == 81)
        ReflashKbdQuickBar(m_surface);
}

int KbdPinyinMenu::LoadPYDict()
{
    return PinyinDictionary::LoadPYDict(m_pDictPath);
}

bool KbdPinyinMenu::InputPinYinAvailable()
{
    return PinyinDictionary::InputPinYinAvailable(m_InputString, m_pDictPath);
}

void KbdPinyinMenu::AppendReference(int page)
{
    PinyinDictionary::AppendReference(page, m_ReferString);
}

void KbdPinyinMenu::ReferClear()
{
    VkbdReferClear(m_ReferString);
}

void KbdPinyinMenu::ReferClearIndexZero()
{
    strcpy(m_ReferString[0], " ");
}

bool KbdPinyinMenu::NoLettersTyped() const
{
    return m_InputString[0] == '\0' || strcmp(m_InputString, " ") == 0;
}

int KbdPinyinMenu::PendingCount() const
{
    return m_LetterCount > m_ShownLetterCount ? m_LetterCount : m_ShownLetterCount;
}

void KbdPinyinMenu::ForgetPending()
{
    m_LetterCount = 0;
    m_ShownLetterCount = 0;
    m_InputString[0] = '\0';
    ReferClear();
    m_bReferShown = false;
    m_CurEntry = -1;
}

bool KbdPinyinMenu::CandidateOf(int k, char out[4]) const
{
    // Only a candidate the bar shows: once it has gone on to the host's
    // suggestions, neither a digit nor a button chooses from what it hides.
    if (!m_bReferShown || m_ReferBarIndex != REFER_BAR_HANZI ||
        !IsSelectNumValid(static_cast<char>('0' + k), m_CurPage))
        return false;
    return VkbdCandidateCharacter(m_ReferString[k], out);
}

void KbdPinyinMenu::SetTextButtonText()
{
    VkbdShowCandidateBar(this, m_bReferShown ? m_ReferString[0] : const_cast<char*>(" "),
                         m_ReferString);
}

void KbdPinyinMenu::ShowHanZiText(bool)
{
    SetTextButtonText();
}

void KbdPinyinMenu::LookUpTyped()
{
    if (InputPinYinAvailable()) {
        m_bReferShown = true;
        m_CurPage = 0;
        AppendReference(0);
    } else {
        ReferClear();
        m_bReferShown = false;
    }
    setReferBarIndex(3);
}

void KbdPinyinMenu::OnSelectPro(char c)
{
    if (c >= '0' && c <= '9') {
        SelectByDigit(c, true);
        return;
    }
    if (!isalpha(static_cast<unsigned char>(c)))
        return;
    m_bQuickMode = false;
    if (m_ShownLetterCount > 0 && m_LetterCount == 0)
        ClearInputStringInEditbox();
    char typed[sizeof m_InputString];
    memcpy(typed, m_InputString, sizeof typed);
    const int letters = m_LetterCount, shown = m_ShownLetterCount;
    int clearFirst = 0;
    if (!VkbdPinyinTypeLetter(m_InputString, &m_LetterCount, &m_ShownLetterCount, c, &clearFirst))
        return;
    char letter[2] = {c, '\0'};
    if (!VkbdReplaceBeforeCursor(this, 0, letter)) {
        // A full edit box refused the letter: it is not typed, so the
        // letters are exactly those standing in the box.
        memcpy(m_InputString, typed, sizeof typed);
        m_LetterCount = letters;
        m_ShownLetterCount = shown;
        return;
    }
    NotePendingEnd(getCursorPos());
    if (m_bReferShown) {
        ReferClear();
        m_bReferShown = false;
    }
    LookUpTyped();
}

void KbdPinyinMenu::SelectByDigit(char digit, bool onScreen)
{
    if (NoLettersTyped()) {
        if (!onScreen || !m_pEditBox)
            return;
        char text[2] = {digit, '\0'};
        if (m_bSimplified)
            VkbdSetValidWord(currentValidWord, text);
        m_pEditBox->InsertOneWord(text);
        return;
    }
    char chosen[4];
    if (!CandidateOf(digit - '0', chosen))
        return;
    char* word = static_cast<char*>(malloc(sizeof chosen));
    if (!word) {
        ClearInputStringInEditbox();
        m_LetterCount = 0;
        printf("can not get memory !");
        return;
    }
    memcpy(word, chosen, sizeof chosen);
    const bool replaced = ReplaceLetters(word);
    free(word);
    if (replaced)
        VkbdRefreshSuggestions(this);
}

bool KbdPinyinMenu::ReplaceLetters(const char* text)
{
    if (!VkbdReplaceBeforeCursor(this, PendingCount(), text))
        return false;
    m_LetterCount = 0;
    m_ShownLetterCount = 0;
    return true;
}

void KbdPinyinMenu::OnSelectSpeCharBtn()
{
    ReferClear();
    m_bReferShown = false;
    SetTextButtonText();
    m_InputString[0] = '\0';
    ClearInputStringInEditbox();
    const char* label = Label(GetCurrentFocusedIndex());
    VkbdSetValidWord(currentValidWord, label);
    if (m_pEditBox)
        m_pEditBox->InsertOneWord(const_cast<char*>(label));
    VkbdRefreshSuggestions(this);
}

int KbdPinyinMenu::OnSelectDefBtn()
{
    if (!m_bSimplified)
        printf("\n[%s,%s,%d]m_InputString =%s\n", "KeyboardTChineseMenu", "OnSelectDefBtn", 1012,
               m_InputString);
    m_bHistoryShown = false;
    int focus = GetCurrentFocusedIndex();
    if ((focus >= 39 && focus <= 43) || (focus >= 45 && focus <= 56)) {
        OnSelectSpeCharBtn();
    } else if (focus == kSpaceKey) {
        bool lettersTyped = m_LetterCount > 0;
        ClearInputStringInEditbox();
        if (!lettersTyped) {
            VkbdSetValidWord(currentValidWord, " ");
            if (m_pEditBox)
                m_pEditBox->InsertOneWord(const_cast<char*>(" "));
            VkbdRefreshSuggestions(this);
        }
    } else {
        OnSelectPro(Label(focus)[0]);
    }
    DrawEditBox();
    return 0;
}

int KbdPinyinMenu::OnSelectEuropeLangIndex()
{
    return OnSelectDefBtn();
}

void KbdPinyinMenu::dealCmdDelete()
{
    m_bHistoryShown = false;
    if (NoLettersTyped()) {
        VkbdDeleteEditChars(this, 1, EDITBOX_DEL_AFTER_CURSOR);
        VkbdRefreshSuggestions(this);
        return;
    }
    int deleted = VkbdPinyinDeleteLetter(m_InputString, &m_LetterCount, &m_ShownLetterCount);
    // The letters stand before the cursor.
    VkbdDeleteEditChars(this, deleted, EDITBOX_DEL_BEFORE_CURSOR);
    NotePendingEnd(getCursorPos());
    if (m_LetterCount == 0) {
        m_bReferShown = false;
        ReferClear();
        setReferBarIndex(3);
        ShowHanZiText(true);
        return;
    }
    if (m_bReferShown)
        ReferClear();
    m_bReferShown = false;
    LookUpTyped();
}

void KbdPinyinMenu::dealCmdClear()
{
    m_bHistoryShown = false;
    m_bReferShown = false;
    m_LetterCount = 0;
    m_ShownLetterCount = 0;
    m_InputString[0] = '\0';
    ReferClear();
    setReferBarIndex(3);
    ShowHanZiText(true);
    KeyboardSubAbstractMenu::dealCmdClear();
}

int KbdPinyinMenu::OnSelectFuncBtn()
{
    return VkbdSelectFuncBtn(this, kDeleteKey);
}

int KbdPinyinMenu::OnSelectQuickBtn()
{
    if (m_bQuickMode)
        return KeyboardSubAbstractMenu::OnSelectQuickBtn();
    int focus = GetCurrentFocusedIndex();
    if (focus == kHistoryKey) {
        m_LetterCount = 0;
        m_bHistoryShown = true;
        AddReferenceIndexChange(m_ReferBarIndex);
        ShowReference();
    } else if (focus >= CTRL_QUICK_FIRST && focus <= CTRL_QUICK_LAST) {
        int k = focus - CTRL_QUICK_FIRST + 1;
        char chosen[4];
        if (m_ReferBarIndex == 3 && CandidateOf(k, chosen)) {
            if (ReplaceLetters(chosen)) {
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

int KbdPinyinMenu::SubDefMenuProc(char code)
{
    int c = DGCommandCode(code);
    if (c >= CMD_DIGIT_0 && c <= CMD_DIGIT_9)
        SelectByDigit(static_cast<char>(c + 20), false);
    else if (c == CMD_STOP)
        dealCmdDelete();
    else if (c == CMD_LEFT || c == CMD_RIGHT)
        Pageup_Pagedown(c == CMD_RIGHT);
    DrawEditBox();
    return 0;
}

int KbdPinyinMenu::SubDefMenuProc(_command_buffer* cmd)
{
    int c = cmd ? DGCommandCode(cmd) : 0;
    if (c >= CMD_DIGIT_0 && c <= CMD_DIGIT_9)
        SelectByDigit(static_cast<char>(c + 20), false);
    else if (c == CMD_STOP)
        dealCmdDelete();
    DrawEditBox();
    return 0;
}

int KbdPinyinMenu::GetKeyMappingBtnID(char* key)
{
    return VkbdPinyinKeyMappingBtnID(key, m_pLabels);
}

int KbdPinyinMenu::getInputstringNum()
{
    if (m_pEditBox)
        m_pEditBox->m_cursor.m_nUnderlineSpan = m_ShownLetterCount;
    return 0;
}

void KbdPinyinMenu::ShowHistory(bool redraw)
{
    ClearInputStringInEditbox();
    ReferClear();
    m_InputString[0] = '\0';
    KeyboardSubAbstractMenu::ShowHistory(redraw);
}

void KbdPinyinMenu::Pageup_Pagedown(bool down)
{
    int focus = GetCurrentFocusedIndex();
    if ((focus != CTRL_QUICK_FIRST && focus != CTRL_QUICK_LAST) || m_CurEntry < 0 || !m_bReferShown)
        return;
    int last = GetIndexLimit();
    if (last < 0)
        return; // an entry without characters has no page to turn to
    m_CurPage = VkbdTurnPage(m_CurPage, last, down);
    ReferClear();
    AppendReference(m_CurPage);
    SetTextButtonText();
    VkbdFocusLastCandidate(this, focus, m_CurPage, last, CandidateCount());
}

void KbdPinyinMenu::AddReferenceIndexChange(unsigned char& index)
{
    VkbdReferBarIndex(this, index);
}

void KbdPinyinMenu::ShowReference()
{
    if (m_ReferBarIndex == 0) {
        ShowHistory(true);
    } else if (m_ReferBarIndex == 2) {
        VkbdDeleteEditChars(this, m_ShownLetterCount, EDITBOX_DEL_BEFORE_CURSOR);
        m_ShownLetterCount = 0;
        ShowSuggest(true);
    }
}

void KbdPinyinMenu::ClearInputStringInEditbox()
{
    VkbdDeleteEditChars(this, PendingCount(), EDITBOX_DEL_BEFORE_CURSOR);
    m_LetterCount = 0;
    m_ShownLetterCount = 0;
}

int KbdPinyinMenu::ExamHanziCircleFlag(bool last)
{
    return VkbdAtPageEnd(last, m_CurPage, GetIndexLimit());
}

void KbdPinyinMenu::AfterCommand()
{
    if (EndPendingIfMoved(getCursorPos()))
        RedrawCandidateBar();
}

KeyboardTChineseMenu::KeyboardTChineseMenu(void* surface, int x, int y, int w, int h, int style,
                                           DGContainerMenu* parent)
    : KbdPinyinMenu(surface, x, y, w, h, style, parent, false)
{
}

KeyboardTChineseMenu::~KeyboardTChineseMenu() {}

KeyboardTChineseMenuFactory KeyboardTChineseMenuFactory::theFactory;

DGContainerMenu* KeyboardTChineseMenuFactory::Create(void* surface, void* param,
                                                     DGContainerMenu* parent)
{
    return VkbdCreateLayout<KeyboardTChineseMenu>(surface, param, parent);
}
