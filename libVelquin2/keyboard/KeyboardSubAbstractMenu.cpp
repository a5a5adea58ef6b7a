// KeyboardSubAbstractMenu: what the six layout menus share (command codes,
// key dispatch, exit reasons, edit-box focus rules, the quick bar with its
// history, accented letters and host suggestions).
#include "KeyboardSubAbstractMenu.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "IKeyboardSuggestion.h"
#include "KbdCandidateBar.h"
#include "KeyboardUtil.h"
#include "PinyinDict.h"
#include "PlatformAssert.h"
#include "Platform_Lib/Graphics/RollingTextButton.h"
#include "Platform_Lib/Graphics/TextButton.h"
#include "render.h"
#include "resource.h"

int buttonID[5] = {61, 62, 63, 64, 65};

namespace
{

const char kSourceName[] = "KeyboardSubAbstractMenu.cpp";

// Words GetCommonData offers.
const char* const kCommonData[5] = {"www.", ".com", ".cn", ".org", ".edu"};

// String ids of the input methods' names (ReflashInputMethodChange).
const int InputMethod[6] = {252, 253, 254, 255, 256, 257};

// The keys with accented variants, in Europe language index order (1..9).
const int kAccentKeys[9] = {11, 15, 19, 25, 26, 30, 33, 37, 38};

char kBlank[] = " ";
char kHistoryLabel[] = " Delete";
char kSuggestLabel[] = "Suggestions:";

bool IsQuickButton(int index)
{
    return index >= KeyboardSubAbstractMenu::CTRL_QUICK_FIRST &&
           index <= KeyboardSubAbstractMenu::CTRL_QUICK_LAST;
}

// Copies at most max - 1 bytes of text into out, never the first bytes of a
// character without its last.
void CopyCut(char* out, const char* text, size_t max)
{
    if (max == 0)
        return;
    size_t n = text ? strlen(text) : 0;
    if (n > max - 1) {
        n = max - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    if (n)
        memcpy(out, text, n);
    out[n] = '\0';
}

} // namespace

bool ShowsText(DGAbstractTextButton* button)
{
    const char* text = button != nullptr ? button->GetTextString(FOCUS_STATUS_NORMAL) : nullptr;
    return text != nullptr && text[strspn(text, " ")] != '\0';
}

void AppendChar(char c, char* s)
{
    if (s == nullptr)
        return;
    size_t n = strlen(s);
    s[n] = c;
    s[n + 1] = '\0';
}

KeyboardSubAbstractMenu::KeyboardSubAbstractMenu(void* surface, int x, int y, int w, int h,
                                                 int style, int count, MSG_TABLE* msgTable,
                                                 WND_DATA* wndTable, DGContainerMenu* parent)
    : DGContainerMenu(surface, x, y, w, h, style, count, msgTable, wndTable, parent),
      m_pEditBox(nullptr), m_ReferBarIndex(0), m_EuropeLangIndex(0), m_InputString{},
      m_SuggestIsOn(false), p_SuggestHandle(nullptr), m_nMaxLength(0), m_bHistoryShown(false),
      m_bEuropeLangShown(false), m_EuropeLangText{}, m_HistoryText{},
      m_eMenuReturn(MENU_RETURN_NONE), m_pInfoHintMenu(nullptr), m_bInputValid(false),
      m_bSaveToMemory(true), m_nLastFocusedColumn(0), m_bHistoryCleared(false),
      m_nCurrentInputIndex(0), m_pSuggestKey(nullptr), m_pSuggestText{}, m_LabelText{}
{
    pCurrentFocusedCtrlIndex = &m_focusedIndex;
    // Styles 3 and 4 draw no function buttons: the arrows pass over them as
    // over any disabled control.
    if (KbdStyleIsNumber(KbdStyle()))
        for (int i = CTRL_FUNC_ZOOM; i <= CTRL_FUNC_INPUT_METHOD; ++i)
            if (DGFocusControl* control = ControlAt(i))
                control->SetFocus(FOCUS_STATUS_DISABLED);
}

KeyboardSubAbstractMenu::~KeyboardSubAbstractMenu()
{
    if (p_SuggestHandle != nullptr && m_SuggestIsOn)
        p_SuggestHandle->CloseSuggest();
    free(m_pSuggestKey);
    for (char*& text : m_pSuggestText) {
        free(text);
        text = nullptr;
    }
    if (pCurrentFocusedCtrlIndex == &m_focusedIndex)
        pCurrentFocusedCtrlIndex = nullptr;
}

// ---- helpers ----

int KeyboardSubAbstractMenu::KbdStyle()
{
    return KeyboardContext::GetInstance()->m_nKbdStyle;
}

DGAbstractTextButton* KeyboardSubAbstractMenu::TextButtonAt(int index)
{
    return dynamic_cast<DGAbstractTextButton*>(ControlAt(index));
}

void KeyboardSubAbstractMenu::SetButtonText(int index, char* text, int fontSize, int textStyle)
{
    DGAbstractTextButton* button = TextButtonAt(index);
    if (button == nullptr)
        return;
    button->SetText(FOCUS_STATUS_NORMAL, text, fontSize, textStyle);
    button->SetText(FOCUS_STATUS_FOCUSED, text, fontSize, textStyle);
}

void KeyboardSubAbstractMenu::DrawControl(int index, void* surface)
{
    DGFocusControl* control = ControlAt(index);
    if (control == nullptr)
        return;
    rect_t area = {control->m_x, control->m_y, control->m_w, control->m_h};
    DrawingController guard(&area);
    control->Draw(surface != nullptr ? surface : m_surface);
}

void KeyboardSubAbstractMenu::RedrawCandidateBar()
{
    if (m_ReferBarIndex == REFER_BAR_HANZI)
        ShowHanZiText(true);
}

void KeyboardSubAbstractMenu::DrawEditBox()
{
    if (m_pEditBox != nullptr)
        DrawControl(CTRL_EDITBOX);
}

#define KBD_REQUIRE(cond, text, line, function)                                                    \
    do {                                                                                           \
        if (!(cond))                                                                               \
            platform_assert_fail(text, kSourceName, line, function);                               \
    } while (0)

void KeyboardSubAbstractMenu::SetUpLayout(const char* const* labels)
{
    for (int i = 0; i <= CTRL_QUICK_LAST; ++i) {
        if (DGAbstractTextButton* button = TextButtonAt(i)) {
            char* label = const_cast<char*>(labels[i]);
            button->SetText(FOCUS_STATUS_NORMAL, label);
            button->SetText(FOCUS_STATUS_FOCUSED, label);
        }
    }
    m_pEditBox = dynamic_cast<ExtraEditBox*>(ControlAt(CTRL_EDITBOX));
    if (m_pEditBox != nullptr) {
        m_pEditBox->m_imageId = 127;
        m_pEditBox->SetTextDimension(16, 10, 700, 36);
        m_pEditBox->SetCursorImage(128);
        m_pEditBox->SetCharFlag(0x100010);
        m_pEditBox->SetTextHeight(29);
    }
    memset(m_EuropeLangText, 0, sizeof m_EuropeLangText);
    m_bEuropeLangShown = false;
}

bool KeyboardSubAbstractMenu::IsBlankKey(int index)
{
    if (!KbdStyleIsNumber(KbdStyle()) || index < 0 || index > KEY_GRID_LAST || index == KEY_DELETE)
        return false;
    DGAbstractTextButton* button = TextButtonAt(index);
    return button != nullptr && !ShowsText(button);
}

void KeyboardSubAbstractMenu::DisableBlankKeys()
{
    for (int i = 0; i <= KEY_GRID_LAST; ++i)
        if (IsBlankKey(i))
            ControlAt(i)->SetFocus(FOCUS_STATUS_DISABLED);
}

int KeyboardSubAbstractMenu::FirstEnabledFrom(int index, int direction)
{
    for (int step = 0; step < m_count && index >= 0 && index < m_count; ++step) {
        if (!IsDisabledAt(index))
            return index;
        const MSG_ITEM* item = MsgItemAt(index, direction);
        index = item != nullptr ? item->next : -1;
    }
    return -1;
}

int KeyboardSubAbstractMenu::TypeText(char* text)
{
    KBD_REQUIRE(m_pEditBox, "m_pEditBox", 660,
                "virtual int KeyboardSubAbstractMenu::OnSelectDefBtn()");
    VkbdSetValidWord(currentValidWord, text);
    InsertText(text);
    DrawEditBox();
    return 0;
}

void KeyboardSubAbstractMenu::DeleteOneWord(_EDITBOX_DEL_DIRECTION direction)
{
    KBD_REQUIRE(m_pEditBox, "m_pEditBox", 1039,
                "virtual void KeyboardSubAbstractMenu::dealCmdDelete()");
    m_pEditBox->ClearOneWord(direction);
    if (m_SuggestIsOn)
        GetSuggestSize();
}

void KeyboardSubAbstractMenu::InsertText(char* text)
{
    m_pEditBox->InsertOneWord(text);
    if (m_SuggestIsOn)
        GetSuggestSize();
}

int KeyboardSubAbstractMenu::ConfirmAndStore(bool onlyNonBlank)
{
    m_eMenuReturn = MENU_RETURN_CONFIRM;
    m_pEditBox->list_free();
    char* text = getString();
    if (!onlyNonBlank || isNULL(text))
        setQuickWordString(KbdQuickWordSingleton::QUICK_WORD_MEMORY_FILE, text);
    return CM_CLOSE;
}

bool KeyboardSubAbstractMenu::BaseCommand(int code, int* result)
{
    KBD_REQUIRE(m_pEditBox, "m_pEditBox", 433,
                "virtual int KeyboardSubAbstractMenu::DefMenuProc(_command_buffer*)");
    *result = 0;
    switch (code) {
    case CMD_PAGE_DOWN:
        m_pEditBox->CursorRight(true);
        break;
    case CMD_PAGE_UP:
        m_pEditBox->CursorLeft();
        break;
    case CMD_END:
        m_pEditBox->CursorEnd();
        break;
    case CMD_HOME:
        m_pEditBox->CursorHome();
        break;
    case CMD_PLAY:
    case CMD_PLAYPAUSE:
        *result = ConfirmAndStore(false);
        break;
    case CMD_UPDATE:
        DefMenuProcUpdate();
        break;
    case 54:
    case 58:
    case 59:
        *result = DefMenuProcZoom();
        break;
    case CMD_RED:
        *result = KbdStyleIsRestricted(KbdStyle()) ? 0 : DefMenuProcRed();
        break;
    case CMD_GREEN:
        *result = NextInputMethod();
        break;
    default:
        return false;
    }
    return true;
}

int KeyboardSubAbstractMenu::NextInputMethod()
{
    if (KbdStyleIsRestricted(KbdStyle()))
        return 0;
    m_eMenuReturn = MENU_RETURN_NEXT_INPUT_METHOD;
    return CM_CLOSE;
}

// ---- DGContainerMenu operations ----

int KeyboardSubAbstractMenu::MenuProc(char code)
{
    const int result = DGContainerMenu::MenuProc(code);
    AfterCommand();
    return result;
}

int KeyboardSubAbstractMenu::MenuProc(_command_buffer* cmd)
{
    const int result = DGContainerMenu::MenuProc(cmd);
    AfterCommand();
    return result;
}

int KeyboardSubAbstractMenu::DefMenuProc(_command_buffer* cmd)
{
    int result;
    if (!BaseCommand(DGCommandCode(cmd), &result))
        result = SubDefMenuProc(cmd);
    DrawEditBox();
    return result;
}

int KeyboardSubAbstractMenu::DefMenuProc(char code)
{
    printf("=========test jump into KbdSubAbsMenu::DefMenuProc-------key=====");
    int result;
    if (!BaseCommand(DGCommandCode(code), &result))
        result = SubDefMenuProc(code);
    DrawEditBox();
    return result;
}

int KeyboardSubAbstractMenu::SubDefMenuProc(char code)
{
    if (DGCommandCode(code) == CMD_STOP)
        dealCmdDelete();
    DrawEditBox();
    return 0;
}

int KeyboardSubAbstractMenu::SubDefMenuProc(_command_buffer* cmd)
{
    if (DGCommandCode(cmd) == CMD_STOP)
        dealCmdDelete();
    DrawEditBox();
    return 0;
}

int KeyboardSubAbstractMenu::OnSelect()
{
    printf("\n[%s,%s,%d]\n", kSourceName, "OnSelect", 128);
    const int focus = m_focusedIndex;
    if (FocusOnEuropeLangSwitch(static_cast<unsigned char>(focus)))
        return OnSelectEuropeLangIndex();
    if (focus == KEY_INPUT_HISTORY) {
        m_bHistoryShown = true;
        m_bInputValid = true;
        return OnSelectQuickBtn();
    }
    if (IsQuickButton(focus)) {
        m_bInputValid = true;
        return OnSelectQuickBtn();
    }
    switch (focus) {
    case KEY_CLEAR:
    case KEY_DELETE:
    case CTRL_FUNC_ZOOM:
    case CTRL_FUNC_RED:
    case CTRL_FUNC_INPUT_METHOD:
        return OnSelectFuncBtn();
    case CTRL_EDITBOX:
        KBD_REQUIRE(m_pEditBox, "m_pEditBox", 163,
                    "virtual int KeyboardSubAbstractMenu::OnSelect()");
        ClearInputStringInEditbox();
        return ConfirmAndStore(true);
    default:
        m_bInputValid = true;
        return OnSelectDefBtn();
    }
}

int KeyboardSubAbstractMenu::OnReturn()
{
    m_eMenuReturn = MENU_RETURN_CANCEL;
    if (m_pEditBox != nullptr)
        m_pEditBox->Clear();
    return CM_CLOSE;
}

int KeyboardSubAbstractMenu::OnLeft()
{
    const int focus = m_focusedIndex;
    if (focus == CTRL_QUICK_FIRST) {
        if (m_ReferBarIndex == REFER_BAR_HANZI)
            Pageup_Pagedown(false);
        else
            MenuMove(focus, CTRL_QUICK_LAST);
    } else if (focus == CTRL_EDITBOX && m_pEditBox != nullptr) {
        if (!(m_pEditBox->FocusOnFirstPlaceFlag() && !m_SuggestIsOn)) {
            m_pEditBox->CursorLeft();
            DrawEditBox();
        }
    }
    return 0;
}

int KeyboardSubAbstractMenu::OnRight()
{
    const int focus = m_focusedIndex;
    if (focus == CTRL_QUICK_LAST) {
        if (m_ReferBarIndex == REFER_BAR_HANZI)
            Pageup_Pagedown(true);
        else
            MenuMove(focus, CTRL_QUICK_FIRST);
    } else if (focus == CTRL_EDITBOX && m_pEditBox != nullptr) {
        if (!(m_pEditBox->FocusOnLastPlaceFlag() && !m_SuggestIsOn)) {
            m_pEditBox->CursorRight(true);
            DrawEditBox();
        }
    }
    return 0;
}

void KeyboardSubAbstractMenu::MenuMove(int oldIndex, int newIndex)
{
    CheckNextIdPlace(oldIndex, newIndex);
    DGContainerMenu::MenuMove(oldIndex, newIndex);
    ReflashIdFocusOnEditBox(oldIndex, newIndex);
}

void KeyboardSubAbstractMenu::CheckNextIdPlace(int oldIndex, int& nextIndex)
{
    if (nextIndex == oldIndex)
        return;
    int next = nextIndex;
    if (IsQuickButton(oldIndex)) {
        if (DGFocusControl* control = ControlAt(oldIndex))
            control->SetFocus(FOCUS_STATUS_NORMAL);
    }
    // The column a vertical move comes back to.
    if ((oldIndex >= 0 && oldIndex <= 43) || (oldIndex >= 45 && oldIndex <= 54))
        m_nLastFocusedColumn = oldIndex % 11;
    else if (oldIndex == KEY_DELETE || oldIndex == 55)
        m_nLastFocusedColumn = 11;
    else if (oldIndex == 56)
        m_nLastFocusedColumn = 12;

    if (oldIndex == CTRL_EDITBOX && IsQuickButton(next)) {
        next = (m_bHistoryShown || m_bEuropeLangShown) ? m_nLastFocusedColumn + 60 : 0;
    } else if (oldIndex >= CTRL_FUNC_ZOOM && oldIndex <= CTRL_FUNC_INPUT_METHOD && next >= 45 &&
               next <= 56) {
        next = m_nLastFocusedColumn + 44;
    } else if (IsQuickButton(oldIndex) && next >= 0 && next <= 10) {
        // A disabled key in the remembered column is passed over downwards,
        // as the arrow passes over it anywhere else.
        next = FirstEnabledFrom(m_nLastFocusedColumn, MSG_DIR_DOWN);
    }
    // With suggestions on the bar wraps between its ends; the wrap itself is
    // OnLeft's and OnRight's, as the quick buttons' rows lead no further.

    if (next < 0 || next >= KBD_LAYOUT_CONTROLS) {
        nextIndex = oldIndex;
        return;
    }
    if (IsQuickButton(next)) {
        if (DGFocusControl* control = ControlAt(next))
            control->SetFocus(FOCUS_STATUS_FOCUSED);
        if (DGRollingTextButton* rolling = dynamic_cast<DGRollingTextButton*>(ControlAt(next)))
            rolling->SetRollingDeactive(false);
    }
    nextIndex = next;
}

void KeyboardSubAbstractMenu::ReflashIdFocusOnEditBox(int oldIndex, int& nextIndex)
{
    if (m_pEditBox == nullptr)
        return;
    if (nextIndex == CTRL_EDITBOX) {
        const int style = KbdStyle();
        m_pEditBox->m_imageId = (style == 1 || style == 4 || style == 6) ? 130 : 112;
    } else {
        m_pEditBox->m_imageId = 127;
    }
    if (oldIndex != nextIndex && (oldIndex == CTRL_EDITBOX || nextIndex == CTRL_EDITBOX))
        DrawEditBox();
}

void KeyboardSubAbstractMenu::setFocusBtnId(int id)
{
    SetCurrentFocusedIndex(id);
    // A key the previous layout showed may be disabled in this one (a label
    // the other case leaves blank): the focus goes to the key left of it.
    if (IsDisabledAt(m_focusedIndex)) {
        const int left = FirstEnabledFrom(m_focusedIndex, MSG_DIR_LEFT);
        if (left >= 0)
            m_focusedIndex = left;
    }
    if (m_pEditBox == nullptr)
        return;
    if (m_focusedIndex == CTRL_EDITBOX) {
        const int style = KbdStyle();
        m_pEditBox->m_imageId = (style == 1 || style == 4 || style == 6) ? 130 : 112;
    } else {
        m_pEditBox->m_imageId = 127;
    }
}

// ---- own virtual operations ----

int KeyboardSubAbstractMenu::toggleCursor()
{
    if (m_pEditBox != nullptr)
        m_pEditBox->ToggleCursor();
    return 0;
}

int KeyboardSubAbstractMenu::setString(char* text)
{
    if (m_pEditBox != nullptr)
        m_pEditBox->SetText(text);
    return 0;
}

char* KeyboardSubAbstractMenu::getString()
{
    return m_pEditBox != nullptr ? m_pEditBox->GetText() : nullptr;
}

void KeyboardSubAbstractMenu::dealCmdDelete()
{
    DeleteOneWord(EDITBOX_DEL_AFTER_CURSOR);
}

void KeyboardSubAbstractMenu::dealCmdClear()
{
    KBD_REQUIRE(m_pEditBox, "m_pEditBox", 1057,
                "virtual void KeyboardSubAbstractMenu::dealCmdClear()");
    m_pEditBox->Clear();
    if (m_SuggestIsOn)
        GetSuggestSize();
}

int KeyboardSubAbstractMenu::DefMenuProcRed()
{
    m_eMenuReturn = MENU_RETURN_SYMBOL;
    return CM_CLOSE;
}

int KeyboardSubAbstractMenu::DefMenuProcUpdate()
{
    if (m_SuggestIsOn) {
        m_ReferBarIndex = REFER_BAR_SUGGEST;
        ShowSuggest(true);
    } else {
        printf("m_SuggestIsOn is false , so just return ");
    }
    return 2;
}

int KeyboardSubAbstractMenu::DefMenuProcZoom()
{
    m_eMenuReturn = MENU_RETURN_TOGGLE_CASE;
    return CM_CLOSE;
}

int KeyboardSubAbstractMenu::DefMenuProcCaseLower()
{
    m_eMenuReturn = MENU_RETURN_LOWER_CASE;
    return CM_CLOSE;
}

int KeyboardSubAbstractMenu::DefMenuProcCaseUpper()
{
    m_eMenuReturn = MENU_RETURN_UPPER_CASE;
    return CM_CLOSE;
}

int KeyboardSubAbstractMenu::OnSelectChangeStateBtn()
{
    if (m_focusedIndex != CTRL_EDITBOX)
        return 0;
    KBD_REQUIRE(m_pEditBox, "m_pEditBox", 1101,
                "virtual int KeyboardSubAbstractMenu::OnSelectChangeStateBtn()");
    return ConfirmAndStore(false);
}

int KeyboardSubAbstractMenu::OnSelectQuickBtn()
{
    KBD_REQUIRE(m_pEditBox, "m_pEditBox", 236,
                "virtual int KeyboardSubAbstractMenu::OnSelectQuickBtn()");
    const int focus = m_focusedIndex;
    if (focus == KEY_INPUT_HISTORY) {
        m_bEuropeLangShown = false;
        m_bHistoryShown = true;
        AddReferenceIndexChange(m_ReferBarIndex);
        ShowHistory(true);
        return 0;
    }
    if (!IsQuickButton(focus))
        return 0;
    const unsigned char i = static_cast<unsigned char>(focus - CTRL_QUICK_FIRST);

    switch (m_ReferBarIndex) {
    case REFER_BAR_EUROPE: {
        char* accent = GetEuropeLangData(i);
        if (accent != nullptr && strcmp(accent, " ") != 0 && accent[0] != '\0') {
            char letter[ACCENT_TEXT_LEN];
            CopyCut(letter, accent, sizeof letter);
            // The accented letter replaces the plain one just typed, the
            // character before the cursor; at the start there is none. A
            // full box that cannot take it there keeps the plain letter.
            const int plain = m_pEditBox->GetCursorIndex() > 0 ? 1 : 0;
            if (VkbdReplaceBeforeCursor(this, plain, letter) && m_SuggestIsOn)
                GetSuggestSize();
        }
        break;
    }
    case REFER_BAR_SUGGEST: {
        KBD_REQUIRE(p_SuggestHandle, "p_SuggestHandle", 262,
                    "virtual int KeyboardSubAbstractMenu::OnSelectQuickBtn()");
        // A slot past the provider's count for the text holds no suggestion:
        // choosing it does nothing, and the provider is not asked for it. Nor
        // does a blank one: the text may have changed since the bar was
        // drawn (a digit typed in a pinyin layout), the count with it.
        const char* now = getString();
        if (!ShowsText(TextButtonAt(focus)) ||
            i >= p_SuggestHandle->GetSuggestNum(now != nullptr ? now : ""))
            break;
        m_eMenuReturn = MENU_RETURN_CONFIRM;
        m_pEditBox->list_free();
        // The provider may hand back the edit box's own buffer: copy before
        // the text changes.
        const char* result = p_SuggestHandle->GetSuggestResult(getString(), i);
        // A result longer than the box takes is kept up to its maximum (whole
        // characters), not refused: the user chose it and confirms it.
        const size_t cap = m_pEditBox->m_edit.Maximum() > 0 ? m_pEditBox->m_edit.Maximum() : 1;
        char* copy = static_cast<char*>(malloc(cap));
        if (copy != nullptr) {
            CopyCut(copy, result != nullptr ? result : " ", cap);
            setString(copy);
            free(copy);
        }
        return CM_CLOSE;
    }
    default: {
        // Only a word the button shows is typed: a bar carried from another
        // layout, or not filled yet, is blank, and a blank button types
        // nothing.
        if (!ShowsText(TextButtonAt(focus)))
            break;
        char* word = getQuickWordString(KbdQuickWordSingleton::QUICK_WORD_MEMORY_FILE, i);
        if (word != nullptr)
            InsertText(word);
        break;
    }
    }
    DrawEditBox();
    return 0;
}

int KeyboardSubAbstractMenu::OnSelectFuncBtn()
{
    KBD_REQUIRE(m_pEditBox, "m_pEditBox", 290,
                "virtual int KeyboardSubAbstractMenu::OnSelectFuncBtn()");
    int result = 0;
    const int style = KbdStyle();
    switch (m_focusedIndex) {
    case KEY_CLEAR:
        dealCmdClear();
        break;
    case KEY_DELETE:
        dealCmdDelete();
        break;
    case CTRL_FUNC_ZOOM:
        result = DefMenuProcZoom();
        break;
    case CTRL_FUNC_RED:
        if (!KbdStyleIsMasked(style))
            result = DefMenuProcRed();
        break;
    case CTRL_FUNC_INPUT_METHOD:
        // Drawn as the input-method switch in every layout: it does what the
        // green key does.
        result = NextInputMethod();
        break;
    default:
        break;
    }
    DrawEditBox();
    return result;
}

int KeyboardSubAbstractMenu::OnSelectDefBtn()
{
    return 0;
}

int KeyboardSubAbstractMenu::GetKeyMappingBtnID(char*)
{
    return -1;
}

int KeyboardSubAbstractMenu::OnSelectEuropeLangIndex()
{
    return 0;
}

int KeyboardSubAbstractMenu::getInputstringNum()
{
    if (m_pEditBox != nullptr)
        m_pEditBox->m_cursor.m_nUnderlineSpan = 0;
    return 0;
}

int KeyboardSubAbstractMenu::ReflashTextUIByEuropeLanguageSymbol(bool)
{
    return 0;
}

void KeyboardSubAbstractMenu::ShowCommonData(bool redraw)
{
    for (int i = 0; i < QUICK_COUNT; ++i) {
        SetButtonText(CTRL_QUICK_FIRST + i, const_cast<char*>(kCommonData[i]), 30,
                      BAR_STYLE_CENTRED);
        if (redraw)
            DrawControl(CTRL_QUICK_FIRST + i);
    }
}

void KeyboardSubAbstractMenu::ShowEuropeLangData(bool) {}

char* KeyboardSubAbstractMenu::GetEuropeLangData(unsigned char i)
{
    return i < QUICK_COUNT ? m_EuropeLangText[i] : nullptr;
}

char* KeyboardSubAbstractMenu::GetCommonData(unsigned char i)
{
    return i < QUICK_COUNT ? const_cast<char*>(kCommonData[i]) : nullptr;
}

void KeyboardSubAbstractMenu::ShowHistory(bool redraw)
{
    // The bar shows the history words, so OK on a button types its word,
    // also with the host's suggestions on.
    m_ReferBarIndex = REFER_BAR_HISTORY;
    m_bHistoryShown = true;
    if (DGFocusControl* label = ControlAt(CTRL_BAR_LABEL))
        label->SetFocus(FOCUS_STATUS_FOCUSED);
    SetButtonText(CTRL_BAR_LABEL, m_HistoryText[0], 23, BAR_STYLE_CENTRED);
    if (redraw)
        DrawControl(CTRL_BAR_LABEL);
    for (int i = 0; i < QUICK_COUNT; ++i) {
        SetButtonText(CTRL_QUICK_FIRST + i, m_HistoryText[i + 1], 23, BAR_STYLE_LEFT);
        if (redraw)
            DrawControl(CTRL_QUICK_FIRST + i);
    }
}

void KeyboardSubAbstractMenu::ShowSuggest(bool redraw)
{
    if (!m_SuggestIsOn)
        return;
    // The bar shows the suggestions (or blanks where there are none), and its
    // index says so: its buttons choose a suggestion, never a candidate.
    m_ReferBarIndex = REFER_BAR_SUGGEST;
    m_bHistoryShown = false;
    KBD_REQUIRE(p_SuggestHandle, "p_SuggestHandle", 780,
                "virtual void KeyboardSubAbstractMenu::ShowSuggest(bool)");
    char* text = getString();
    const char* key = text != nullptr ? text : "";
    int n = p_SuggestHandle->GetSuggestNum(key);
    if (n < 0)
        n = 0;
    const int shown = n < QUICK_COUNT ? n : QUICK_COUNT;

    SetButtonText(CTRL_BAR_LABEL, kSuggestLabel, 30, BAR_STYLE_CENTRED);
    if (redraw)
        DrawControl(CTRL_BAR_LABEL);

    int filled = 0;
    if (shown > 0 && EnsureSuggestBuffers()) {
        // The cache holds the suggestions of the key's text only.
        if (strcmp(m_pSuggestKey, key) != 0 || m_pSuggestText[0][0] == '\0') {
            CopyCut(m_pSuggestKey, key, m_nMaxLength);
            for (int i = 0; i < shown; ++i) {
                const char* s = p_SuggestHandle->GetSuggestString(key, i);
                CopyCut(m_pSuggestText[i], s != nullptr ? s : " ", m_nMaxLength);
            }
        }
        for (; filled < shown; ++filled) {
            unsigned style = BAR_STYLE_CENTRED;
            char* display = getStrStyleByWidth(m_pSuggestText[filled], &style,
                                               static_cast<unsigned char>(filled));
            SetButtonText(CTRL_QUICK_FIRST + filled, display, 30, int(style));
        }
    }
    for (int i = filled; i < QUICK_COUNT; ++i)
        SetButtonText(CTRL_QUICK_FIRST + i, kBlank, 30, BAR_STYLE_CENTRED);
    if (redraw) {
        for (int i = 0; i < QUICK_COUNT; ++i)
            DrawControl(CTRL_QUICK_FIRST + i);
    }
}

bool KeyboardSubAbstractMenu::EnsureSuggestBuffers()
{
    if (m_nMaxLength == 0)
        return false;
    if (m_pSuggestKey == nullptr)
        m_pSuggestKey = static_cast<char*>(calloc(m_nMaxLength, 1));
    for (char*& text : m_pSuggestText) {
        if (text == nullptr)
            text = static_cast<char*>(calloc(m_nMaxLength, 1));
    }
    if (m_pSuggestKey == nullptr)
        return false;
    for (char* text : m_pSuggestText) {
        if (text == nullptr)
            return false;
    }
    return true;
}

void KeyboardSubAbstractMenu::ShowHanZiText(bool)
{
    // A layout without Chinese candidates (Latin, symbols) draws nothing for
    // their bar: carried into it, the bar goes back to what it means here
    // (the history, or the suggestions when on), as when a layout starts.
    unsigned char index = m_ReferBarIndex;
    AddReferenceIndexChange(index);
    if (index != REFER_BAR_HANZI)
        setReferBarIndex(index);
}

int KeyboardSubAbstractMenu::ReflashEuropeLangSwicthFocus(int, void*)
{
    return 0;
}

int KeyboardSubAbstractMenu::ReflashKbdQuickBar(void* surface)
{
    DGFocusControl* label = ControlAt(CTRL_BAR_LABEL);
    if (label == nullptr)
        return 0;
    const bool on = (m_ReferBarIndex == REFER_BAR_HISTORY) != (m_focusedIndex == KEY_INPUT_HISTORY);
    label->SetFocus(on ? FOCUS_STATUS_FOCUSED : FOCUS_STATUS_NORMAL);
    DrawControl(CTRL_BAR_LABEL, surface);
    return 0;
}

int KeyboardSubAbstractMenu::DrawTitleControlBar(void* surface)
{
    if (KbdStyleIsNumber(KbdStyle()))
        return 0;
    for (int i = CTRL_FUNC_ZOOM; i <= CTRL_FUNC_INPUT_METHOD; ++i) {
        DGAbstractTextButton* button = TextButtonAt(i);
        if (button == nullptr)
            continue;
        button->SetFocus(i == m_focusedIndex ? FOCUS_STATUS_FOCUSED : FOCUS_STATUS_NORMAL);
        button->SetText(FOCUS_STATUS_NORMAL, kBlank);
        button->SetText(FOCUS_STATUS_FOCUSED, kBlank);
        DrawControl(i, surface);
    }
    return 0;
}

void KeyboardSubAbstractMenu::Pageup_Pagedown(bool) {}

void KeyboardSubAbstractMenu::AddReferenceIndexChange(unsigned char& index)
{
    if (m_SuggestIsOn)
        index = REFER_BAR_SUGGEST;
    else if (KbdStyleIsNumber(KbdStyle()))
        index = REFER_BAR_HISTORY;
    else
        index = m_bEuropeLangShown ? REFER_BAR_EUROPE : REFER_BAR_HISTORY;
}

void KeyboardSubAbstractMenu::ShowReference()
{
    switch (m_ReferBarIndex) {
    case REFER_BAR_HISTORY:
        ShowHistory(true);
        break;
    case REFER_BAR_EUROPE:
        ShowEuropeLangData(true);
        break;
    case REFER_BAR_SUGGEST:
        ShowSuggest(true);
        break;
    default:
        break;
    }
}

void KeyboardSubAbstractMenu::ClearInputStringInEditbox() {}

int KeyboardSubAbstractMenu::ExamHanziCircleFlag(bool)
{
    return 0;
}

void KeyboardSubAbstractMenu::AfterCommand() {}

// ---- plain members ----

void KeyboardSubAbstractMenu::setStrLength(unsigned length)
{
    m_nMaxLength = length;
    if (m_pEditBox != nullptr)
        m_pEditBox->setInputStrLength(length);
    if (KbdQuickWord* store =
            KbdQuickWordSingleton::GetInstance(KbdQuickWordSingleton::QUICK_WORD_MEMORY_FILE))
        store->setWordStringLength(length);
    // Cached suggestions were sized for the old maximum; buttons that show
    // them let go of them first.
    if (m_ReferBarIndex == REFER_BAR_SUGGEST) {
        for (int i = 0; i < QUICK_COUNT; ++i)
            SetButtonText(CTRL_QUICK_FIRST + i, kBlank, 30, BAR_STYLE_CENTRED);
    }
    free(m_pSuggestKey);
    m_pSuggestKey = nullptr;
    for (char*& text : m_pSuggestText) {
        free(text);
        text = nullptr;
    }
}

void KeyboardSubAbstractMenu::setCurrentInputIndex(int index)
{
    m_nCurrentInputIndex = index;
}

void KeyboardSubAbstractMenu::setSaveToMemoryFlag(bool save)
{
    m_bSaveToMemory = save;
    if (m_pEditBox != nullptr)
        m_pEditBox->setShowkeyIn(save);
}

bool KeyboardSubAbstractMenu::getSaveToMemoryFlag()
{
    return m_bSaveToMemory;
}

void KeyboardSubAbstractMenu::setSuggestIsOnFlag(bool on)
{
    m_SuggestIsOn = on;
}

bool KeyboardSubAbstractMenu::getSuggestIsOnFlag()
{
    return m_SuggestIsOn;
}

void KeyboardSubAbstractMenu::setSuggestPoint(IKeyboardSuggestion* provider)
{
    p_SuggestHandle = provider;
}

bool KeyboardSubAbstractMenu::getInputValid()
{
    return m_bInputValid;
}

int KeyboardSubAbstractMenu::getReferBarIndex()
{
    return m_ReferBarIndex == REFER_BAR_EUROPE ? int(REFER_BAR_HISTORY) : int(m_ReferBarIndex);
}

void KeyboardSubAbstractMenu::setReferBarIndex(int index)
{
    m_ReferBarIndex = static_cast<unsigned char>(index);
    switch (index) {
    case REFER_BAR_HISTORY:
        ShowHistory(false);
        break;
    case REFER_BAR_EUROPE:
        ShowEuropeLangData(false);
        break;
    case REFER_BAR_SUGGEST:
        ShowSuggest(false);
        break;
    case REFER_BAR_HANZI:
        ShowHanZiText(false);
        break;
    default:
        break;
    }
}

int KeyboardSubAbstractMenu::getCurrentFocusBtnId()
{
    return m_focusedIndex;
}

int KeyboardSubAbstractMenu::GetLastFocusedColumn()
{
    return m_nLastFocusedColumn;
}

void KeyboardSubAbstractMenu::SetLastFocusedColumn(int column)
{
    m_nLastFocusedColumn = column;
}

unsigned char KeyboardSubAbstractMenu::getEuropeLangIndex()
{
    return m_EuropeLangIndex;
}

void KeyboardSubAbstractMenu::setEuropeLangIndex(unsigned char index)
{
    m_EuropeLangIndex = index;
}

int KeyboardSubAbstractMenu::getCursorPos()
{
    return m_pEditBox != nullptr ? m_pEditBox->GetCursorIndex() : 0;
}

void KeyboardSubAbstractMenu::setCursotPos(int pos)
{
    if (m_pEditBox != nullptr)
        m_pEditBox->SetCursorIndex(pos);
}

void KeyboardSubAbstractMenu::setInfoHintMenu(InfoHintMenu* menu)
{
    m_pInfoHintMenu = menu;
}

int KeyboardSubAbstractMenu::getHistory()
{
    CopyCut(m_HistoryText[0], kHistoryLabel, BAR_TEXT_LEN);
    int count = getQuickWordNum(KbdQuickWordSingleton::QUICK_WORD_MEMORY_FILE);
    if (count > QUICK_COUNT)
        count = QUICK_COUNT;
    for (int i = 0; i < count; ++i) {
        char* entry = m_HistoryText[i + 1];
        char* word = getQuickWordString(KbdQuickWordSingleton::QUICK_WORD_MEMORY_FILE, i);
        if (word == nullptr || !isNULL(word)) {
            CopyCut(entry, " ", BAR_TEXT_LEN);
            continue;
        }
        unsigned style = BAR_STYLE_CENTRED;
        const char* display = getStrStyleByWidth(word, &style, static_cast<unsigned char>(i));
        // A word of 8 bytes or more shows its first 7 (whole characters) and
        // "...".
        if (strlen(display) >= 8) {
            char head[8];
            CopyCut(head, display, sizeof head);
            snprintf(entry, BAR_TEXT_LEN, "%d.%s...", i + 1, head);
        } else {
            snprintf(entry, BAR_TEXT_LEN, "%d.%s", i + 1, display);
        }
    }
    return count;
}

int KeyboardSubAbstractMenu::getQuickWordNum(KbdQuickWordSingleton::ENUM_QUICK_WORD kind)
{
    KbdQuickWord* store = KbdQuickWordSingleton::GetInstance(kind);
    return store != nullptr ? store->getQuickWordNum() : 0;
}

char* KeyboardSubAbstractMenu::getQuickWordString(KbdQuickWordSingleton::ENUM_QUICK_WORD kind,
                                                  int i)
{
    KbdQuickWord* store = KbdQuickWordSingleton::GetInstance(kind);
    return store != nullptr ? store->getQuickWordString(i) : nullptr;
}

int KeyboardSubAbstractMenu::setQuickWordString(KbdQuickWordSingleton::ENUM_QUICK_WORD kind,
                                                char* text)
{
    if (!m_bSaveToMemory || m_SuggestIsOn)
        return 0;
    m_bHistoryCleared = false;
    KbdQuickWord* store = KbdQuickWordSingleton::GetInstance(kind);
    return store != nullptr ? store->setQuickWordString(text) : 0;
}

int KeyboardSubAbstractMenu::clearInputHistory(KbdQuickWordSingleton::ENUM_QUICK_WORD kind)
{
    m_bHistoryCleared = true;
    KbdQuickWord* store = KbdQuickWordSingleton::GetInstance(kind);
    return store != nullptr ? store->clearQuickWordString() : 0;
}

int KeyboardSubAbstractMenu::getQuickButtonID(int i)
{
    return i >= 0 && i < QUICK_COUNT ? buttonID[i] : -1;
}

int KeyboardSubAbstractMenu::isNULL(char* text)
{
    if (text == nullptr)
        return 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != ' ')
            return -1;
    }
    return 0;
}

int KeyboardSubAbstractMenu::get_utf8_counter(char* p)
{
    return p ? VkbdUtf8Length(static_cast<unsigned char>(*p)) : 0;
}

char* KeyboardSubAbstractMenu::getStrStyleByWidth(char* text, unsigned* style, unsigned char i)
{
    if (style != nullptr)
        *style = BAR_STYLE_CENTRED;
    if (text == nullptr || i >= QUICK_COUNT)
        return text;
    FontRenderer* font = g_pFont;
    if (font == nullptr) {
        if (ResourceMgr* manager = ResourceMgr::GetInstance())
            manager->GetFontRenderer(&font, osd_language(-1));
    }
    if (font == nullptr)
        return text;
    font->SetHeight(30);
    const int width = font->TextWidth(text, 3, -1, 0, 0x4000, nullptr);
    if (width + 30 < 144)
        return text;
    if (style != nullptr)
        *style = BAR_STYLE_LEFT;
    CopyCut(m_LabelText[i], text, BAR_TEXT_LEN);
    return m_LabelText[i];
}

void KeyboardSubAbstractMenu::GetSuggestSize()
{
    if (!m_SuggestIsOn)
        return;
    KBD_REQUIRE(p_SuggestHandle, "p_SuggestHandle", 1190,
                "void KeyboardSubAbstractMenu::GetSuggestSize()");
    char* text = getString();
    if (p_SuggestHandle->GetSuggestNum(text != nullptr ? text : "") != 0)
        DefMenuProcUpdate();
    else
        ShowSuggest(true);
}

HRESULT KeyboardSubAbstractMenu::Draw(void* surface)
{
    void* target = surface != nullptr ? surface : m_surface;
    DrawingController guard(nullptr);
    HRESULT result = DrawImpl(target);
    ReflashKbdQuickBar(target);
    DrawTitleControlBar(target);
    return result;
}

bool KeyboardSubAbstractMenu::FocusOnRef(unsigned char id)
{
    return (id >= CTRL_QUICK_FIRST && id <= CTRL_QUICK_LAST) || id == 81;
}

bool KeyboardSubAbstractMenu::FocusOnEuropeLangSwitch(unsigned char id)
{
    for (int key : kAccentKeys) {
        if (key == id)
            return true;
    }
    return false;
}

void KeyboardSubAbstractMenu::ReflashInputMethodChange(int i)
{
    if (i < 0 || i >= 6)
        return;
    ResourceMgr* manager = ResourceMgr::GetInstance();
    char* name = nullptr;
    if (manager != nullptr)
        manager->GetString(InputMethod[i], &name);
}
