// The base of the keyboard's six layout menus: 70 controls built from the
// keyboard context's tables (66 keys with the quick buttons 61-65 among them,
// the edit box 66, the function buttons 67-69), the keyboard's command codes,
// the dispatch of a pressed key, the exit reason the start menu reads, the
// edit box's cursor and focus rules and the quick bar above the keys
// (quick-word history, accented letters, host suggestions, Chinese
// candidates). The only caller of the host's suggestion provider.
#ifndef KEYBOARD_SUB_ABSTRACT_MENU_H
#define KEYBOARD_SUB_ABSTRACT_MENU_H

#include <new>

#include "ExtraEditBox.h"
#include "KbdQuickWord.h"
#include "KeyboardGlobals.h"
#include "Platform_Lib/Graphics/ContainerMenu.h"

class IKeyboardSuggestion;
class InfoHintMenu;
class DGAbstractTextButton;

// The quick buttons, in bar order.
extern int buttonID[5];

// Appends the character c to the text s.
void AppendChar(char c, char* s);

// Whether the button shows a text other than blanks (none for null).
bool ShowsText(DGAbstractTextButton* button);

class KeyboardSubAbstractMenu : public DGContainerMenu
{
public:
    // Why a layout closed (read by the start menu after CM_CLOSE).
    enum ENUM_MENU_RETURN {
        MENU_RETURN_NONE = 0,
        MENU_RETURN_TOGGLE_CASE = 1,
        MENU_RETURN_LOWER_CASE = 2,
        MENU_RETURN_UPPER_CASE = 3,
        MENU_RETURN_SYMBOL = 4,
        MENU_RETURN_NEXT_INPUT_METHOD = 5,
        MENU_RETURN_CANCEL = 6,
        MENU_RETURN_CONFIRM = 7,
    };

    // What the quick bar shows (refer bar index).
    enum {
        REFER_BAR_HISTORY = 0,
        REFER_BAR_EUROPE = 1,
        REFER_BAR_SUGGEST = 2,
        REFER_BAR_HANZI = 3,
    };

    // Controls of every layout.
    enum {
        KEY_INPUT_HISTORY = 10,
        KEY_CLEAR = 21,
        KEY_SPACE = 32,
        KEY_DELETE = 44,
        KEY_COMMON_COM = 51,
        KEY_GRID_LAST = 56,
        CTRL_BAR_LABEL = 60,
        CTRL_QUICK_FIRST = 61,
        CTRL_QUICK_LAST = 65,
        CTRL_EDITBOX = 66,
        CTRL_FUNC_ZOOM = 67,
        CTRL_FUNC_RED = 68,
        CTRL_FUNC_INPUT_METHOD = 69,
        QUICK_COUNT = 5,
        ACCENT_TEXT_LEN = 10,
        BAR_TEXT_LEN = 133,
    };

    // Text styles of the bar: centred, and left-aligned.
    enum { BAR_STYLE_CENTRED = 0x100011, BAR_STYLE_LEFT = 0x100010 };

    KeyboardSubAbstractMenu(void* surface, int x, int y, int w, int h, int style, int count,
                            MSG_TABLE* msgTable, WND_DATA* wndTable, DGContainerMenu* parent);
    ~KeyboardSubAbstractMenu() override;

    void MenuMove(int oldIndex, int newIndex) override;
    // Every command a layout runs, followed by AfterCommand.
    int MenuProc(char code) override;
    int MenuProc(_command_buffer* cmd) override;
    int OnSelect() override;
    int OnLeft() override;
    int OnRight() override;
    int OnReturn() override;
    int DefMenuProc(char code) override;
    int DefMenuProc(_command_buffer* cmd) override;

    virtual int toggleCursor();
    virtual int setString(char* text);
    virtual char* getString();
    virtual void dealCmdDelete();
    virtual void dealCmdClear();
    virtual int DefMenuProcRed();
    virtual int DefMenuProcUpdate();
    virtual int DefMenuProcZoom();
    virtual int DefMenuProcCaseLower();
    virtual int DefMenuProcCaseUpper();
    virtual int OnSelectChangeStateBtn();
    virtual int OnSelectQuickBtn();
    virtual int OnSelectFuncBtn();
    virtual int OnSelectDefBtn();
    virtual int SubDefMenuProc(char code);
    virtual int SubDefMenuProc(_command_buffer* cmd);
    virtual int GetKeyMappingBtnID(char* key);
    virtual int OnSelectEuropeLangIndex();
    virtual int getInputstringNum();
    virtual int ReflashTextUIByEuropeLanguageSymbol(bool redraw);
    virtual void ShowCommonData(bool redraw);
    virtual void ShowEuropeLangData(bool redraw);
    virtual char* GetEuropeLangData(unsigned char i);
    virtual char* GetCommonData(unsigned char i);
    virtual void ShowHistory(bool redraw);
    virtual void ShowSuggest(bool redraw);
    virtual void ShowHanZiText(bool redraw);
    virtual int ReflashEuropeLangSwicthFocus(int n, void* surface);
    virtual int ReflashKbdQuickBar(void* surface);
    virtual int DrawTitleControlBar(void* surface);
    virtual void Pageup_Pagedown(bool down);
    virtual void AddReferenceIndexChange(unsigned char& index);
    virtual void ShowReference();
    virtual void ClearInputStringInEditbox();
    virtual int ExamHanziCircleFlag(bool flag);
    // Called after every command the layout runs (both MenuProc forms): the
    // Chinese layouts end there the pending input the command moved the
    // cursor away from. Nothing here.
    virtual void AfterCommand();

    // Stores the maximum text length (bytes, terminator included) and hands it
    // to the edit box and the quick-word store.
    void setStrLength(unsigned length);
    void setCurrentInputIndex(int index);
    // Also the edit box's show-keys flag (off: masked text).
    void setSaveToMemoryFlag(bool save);
    bool getSaveToMemoryFlag();
    void setSuggestIsOnFlag(bool on);
    bool getSuggestIsOnFlag();
    void setSuggestPoint(IKeyboardSuggestion* provider);
    bool getInputValid();
    // The accented-letter bar (1) is reported as the history (0).
    int getReferBarIndex();
    // Stores the index and fills the bar for it without drawing.
    void setReferBarIndex(int index);
    int getCurrentFocusBtnId();
    void setFocusBtnId(int id);
    int GetLastFocusedColumn();
    void SetLastFocusedColumn(int column);
    unsigned char getEuropeLangIndex();
    void setEuropeLangIndex(unsigned char index);
    int getCursorPos();
    void setCursotPos(int pos);
    void setInfoHintMenu(InfoHintMenu* menu);
    // Fills the history texts from the quick-word store; the number of words
    // looked at.
    int getHistory();
    int getQuickWordNum(KbdQuickWordSingleton::ENUM_QUICK_WORD kind);
    char* getQuickWordString(KbdQuickWordSingleton::ENUM_QUICK_WORD kind, int i);
    int setQuickWordString(KbdQuickWordSingleton::ENUM_QUICK_WORD kind, char* text);
    int clearInputHistory(KbdQuickWordSingleton::ENUM_QUICK_WORD kind);
    int getQuickButtonID(int i);
    // Non-zero (-1) when text holds a character other than a blank.
    int isNULL(char* text);
    // Bytes of the UTF-8 sequence that starts at p (0 for no lead byte).
    int get_utf8_counter(char* p);
    // The text to show on quick button i and its style: centred, or, when it
    // is too wide to centre, left-aligned from a copy kept for the button.
    char* getStrStyleByWidth(char* text, unsigned* style, unsigned char i);
    void GetSuggestSize();
    // DrawImpl, the quick bar label and the title bar inside a drawing guard.
    HRESULT Draw(void* surface);
    void DrawEditBox();
    void CheckNextIdPlace(int oldIndex, int& nextIndex);
    void ReflashIdFocusOnEditBox(int oldIndex, int& nextIndex);
    bool FocusOnRef(unsigned char id);
    bool FocusOnEuropeLangSwitch(unsigned char id);
    void ReflashInputMethodChange(int i);

    ExtraEditBox* m_pEditBox;
    unsigned char m_ReferBarIndex;
    unsigned char m_EuropeLangIndex;
    char m_InputString[32];
    bool m_SuggestIsOn;
    IKeyboardSuggestion* p_SuggestHandle;
    unsigned m_nMaxLength;
    bool m_bHistoryShown;
    bool m_bEuropeLangShown;
    char m_EuropeLangText[QUICK_COUNT][ACCENT_TEXT_LEN];
    char m_HistoryText[QUICK_COUNT + 1][BAR_TEXT_LEN];
    ENUM_MENU_RETURN m_eMenuReturn;
    InfoHintMenu* m_pInfoHintMenu;
    bool m_bInputValid;
    bool m_bSaveToMemory;
    int m_nLastFocusedColumn;
    bool m_bHistoryCleared;
    int m_nCurrentInputIndex;
    char* m_pSuggestKey;
    char* m_pSuggestText[QUICK_COUNT];
    char m_LabelText[QUICK_COUNT][BAR_TEXT_LEN];

    // Shared by the layouts.
    // The keyboard style the start menu was built with.
    static int KbdStyle();
    // A layout's construction: labels[i] on key i (0-65) in both states, the
    // edit box (control 66) with its background and cursor images, text
    // rectangle, char flag and text height; no accented letters on offer.
    void SetUpLayout(const char* const* labels);
    // Styles 3 and 4: whether index is a key of the grid (0-56) whose label
    // is blank, so that it shows the viewer nothing (the delete key, blank
    // too, shows its icon).
    bool IsBlankKey(int index);
    // Styles 3 and 4: the blank keys are disabled, so the arrows pass over
    // them as over any disabled control and OK never acts on them. A key's
    // disabled look is its unfocused one: the grid keeps its faces.
    void DisableBlankKeys();
    // The first control from index on, following direction (MSG_DIR_*) while
    // the control is disabled; -1 when the way ends before one.
    int FirstEnabledFrom(int index, int direction);
    // The text button at index (null for any other control).
    DGAbstractTextButton* TextButtonAt(int index);
    // Text of states 0 and 1 of a button, with a font size and text style.
    void SetButtonText(int index, char* text, int fontSize, int textStyle);
    // The candidate bar drawn again as its texts now stand, while it shows
    // the candidates (a history or suggestion bar stays as it is).
    void RedrawCandidateBar();
    // Draws one control inside a drawing guard.
    void DrawControl(int index, void* surface = nullptr);
    // The base's delete: one character in direction, then the suggestions.
    void DeleteOneWord(_EDITBOX_DEL_DIRECTION direction);
    // Inserts text at the cursor, then the suggestions.
    void InsertText(char* text);
    // Closes as confirmed: the character list freed (the text stays) and the
    // text offered to the quick-word history.
    int ConfirmAndStore(bool onlyNonBlank);
    // Puts text (a key's label) into currentValidWord and the edit box,
    // refreshes the suggestions and redraws the edit box.
    int TypeText(char* text);

private:
    KeyboardSubAbstractMenu(const KeyboardSubAbstractMenu&) = delete;
    KeyboardSubAbstractMenu& operator=(const KeyboardSubAbstractMenu&) = delete;

    // The suggestion buffers hold the maximum length; false when they cannot
    // be allocated.
    bool EnsureSuggestBuffers();
    // The codes the base answers itself (cursor moves, confirm, update, case
    // toggle, colour keys) into *result; false for any other code.
    bool BaseCommand(int code, int* result);
    // The green key and the input-method button: closes for the next input
    // method (CM_CLOSE), the text kept; 0 in the styles without input-method
    // changes (3 to 6).
    int NextInputMethod();
};

// The factories of the layouts derive from this one.
class KeyboardSubAbstractMenuFactory : public DGAbstractContainerMenuFactory
{
protected:
    ~KeyboardSubAbstractMenuFactory() {}
};

// What the layout factories' Create does: param is the layout's
// BasicBgImageParam (words 0-4 place the layout, the whole record is its
// background); nullptr without param or memory.
template <class Layout>
DGContainerMenu* VkbdCreateLayout(void* surface, void* param, DGContainerMenu* parent)
{
    const BasicBgImageParam* p = static_cast<const BasicBgImageParam*>(param);
    if (!p)
        return nullptr;
    Layout* menu =
        new (std::nothrow) Layout(surface, int(p->word[0]), int(p->word[1]), int(p->word[2]),
                                  int(p->word[3]), int(p->word[4]), parent);
    if (menu)
        menu->SetBackground(param);
    return menu;
}

#endif
