// The Zhuyin layout: symbols typed in the edit box as pending input, spelled
// in pinyin with a tone digit and looked up in the toned dictionary; the
// characters of a complete key five at a time on the candidate bar.
#ifndef KEYBOARD_TZUINMENU_H
#define KEYBOARD_TZUINMENU_H

#include "KbdPendingInput.h"
#include "KeyboardSubAbstractMenu.h"
#include "ZuinDict.h"

class KeyboardTZuinMenu : public KeyboardSubAbstractMenu,
                          public ZuinDictionary,
                          public KbdPendingInput
{
public:
    KeyboardTZuinMenu(void* surface, int x, int y, int w, int h, int style,
                      DGContainerMenu* parent);

    HRESULT DrawImpl(void* surface) override;
    ~KeyboardTZuinMenu() override;
    int OnReturn() override;
    void dealCmdDelete() override;
    void dealCmdClear() override;
    int OnSelectQuickBtn() override;
    int OnSelectFuncBtn() override;
    int OnSelectDefBtn() override;
    int SubDefMenuProc(char code) override;
    int SubDefMenuProc(_command_buffer* cmd) override;
    int GetKeyMappingBtnID(char* key) override;
    int OnSelectEuropeLangIndex() override;
    int getInputstringNum() override;
    void ShowHistory(bool redraw) override;
    void ShowHanZiText(bool redraw) override;
    void Pageup_Pagedown(bool down) override;
    void AddReferenceIndexChange(unsigned char& index) override;
    void ClearInputStringInEditbox() override;
    int ExamHanziCircleFlag(bool last) override;
    // Ends the pending input where the command moved the cursor away from it.
    void AfterCommand() override;

    // Blanks text [0], the candidates and the page text; no current entry.
    void Clearboard();
    // Blanks the candidates and the page text.
    void ClearReferenced();
    // The pending symbols (m_ZuinEditText) shown in the edit box in place
    // of those it shows.
    void RefreshInputStringInEditbox();
    // pending (the symbols as the edit box is to show them) replaces the
    // pending symbols standing in the edit box; false when the box cannot
    // take them (nothing changes then).
    bool ShowPendingInEditbox(const char* pending);
    // A chosen character in place of the pending symbols in the edit box;
    // false (they stay) when the box cannot take it there.
    bool ReplacePending(const char* text);
    void AppendReference(int page);
    // Index of the first "." of a candidate text, -1 without one.
    static int dotposition(const char* text);
    void SetTextButtonText();
    void OnSelectSpeCharBtn();

    char m_ReferString[6][kTextLen];
    int m_ZuinLength;
    int m_CurPage;
    char m_ZuinEditText[kTextLen];
    char m_PageString[8];
    int m_ZuinShownCount;
    bool m_bQuickMode;

private:
    // A remote digit chooses candidate digit of the page; record: whether it
    // came as a command record (the bar is then redrawn as texts).
    void SelectByDigit(char digit, bool record);
    bool CandidateOf(int k, char out[4]) const;
    bool PendingInput() const;
    // Symbols of the pending input standing in the edit box before the cursor.
    int PendingCount() const override;
    // The pending input ends: no symbols, no candidates.
    void ForgetPending() override;
};

// param: the layout's BasicBgImageParam (rectangle, then the background).
class KeyboardTZuinMenuFactory : public KeyboardSubAbstractMenuFactory
{
public:
    DGContainerMenu* Create(void* surface, void* param, DGContainerMenu* parent) override;
    static KeyboardTZuinMenuFactory theFactory;
};

#endif
