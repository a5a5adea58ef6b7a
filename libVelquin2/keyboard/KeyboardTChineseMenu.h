// The pinyin layouts: letters typed in the edit box, the dictionary's
// characters for them five at a time on the candidate bar, chosen by button
// or digit. KbdPinyinMenu holds what the traditional and simplified layouts
// share; KeyboardTChineseMenu is the traditional one.
#ifndef KEYBOARD_TCHINESEMENU_H
#define KEYBOARD_TCHINESEMENU_H

#include "KbdPendingInput.h"
#include "KeyboardSubAbstractMenu.h"
#include "PinyinDict.h"

class KbdPinyinMenu : public KeyboardSubAbstractMenu,
                      public PinyinDictionary,
                      public KbdPendingInput
{
public:
    HRESULT DrawImpl(void* surface) override;
    ~KbdPinyinMenu() override;
    void MenuMove(int oldIndex, int newIndex) override;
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
    void ShowReference() override;
    void ClearInputStringInEditbox() override;
    int ExamHanziCircleFlag(bool last) override;
    // Ends the pending input where the command moved the cursor away from it.
    void AfterCommand() override;

    // Loads this layout's dictionary file (0, or -1 / -2 as PinyinDictionary).
    int LoadPYDict();
    bool InputPinYinAvailable();
    void AppendReference(int page);
    void ReferClear();
    void ReferClearIndexZero();
    void SetTextButtonText();
    void OnSelectSpeCharBtn();
    // A key's first character: a letter extends the pinyin, a digit chooses.
    void OnSelectPro(char c);

    char m_ReferString[6][kReferLen];
    bool m_bReferShown;
    int m_LetterCount;
    int m_ShownLetterCount;
    int m_CurPage;
    bool m_bQuickMode;

protected:
    // simplified: KeyboardSChineseMenu's dictionary and digit rule.
    KbdPinyinMenu(void* surface, int x, int y, int w, int h, int style, DGContainerMenu* parent,
                  bool simplified);

private:
    // A digit from an on-screen key or the remote: with no letters typed an
    // on-screen digit is text; else it chooses a candidate of the page.
    void SelectByDigit(char digit, bool onScreen);
    // The character of candidate k (1-5) when it is on the page.
    bool CandidateOf(int k, char out[4]) const;
    // A chosen character in place of the letters standing in the edit box;
    // false (the letters stay) when the box cannot take it there.
    bool ReplaceLetters(const char* text);
    bool NoLettersTyped() const;
    // Letters of the spelling standing in the edit box before the cursor.
    int PendingCount() const override;
    // The spelling ends: no letters typed, no candidates.
    void ForgetPending() override;
    // Looks the typed letters up and shows the result (typing steps 6 and 7).
    void LookUpTyped();
    const char* Label(int control) const;

    bool m_bSimplified;
    const char* m_pDictPath;
    const char* const* m_pLabels;
};

class KeyboardTChineseMenu : public KbdPinyinMenu
{
public:
    KeyboardTChineseMenu(void* surface, int x, int y, int w, int h, int style,
                         DGContainerMenu* parent);
    ~KeyboardTChineseMenu() override;
};

// param: the layout's BasicBgImageParam (rectangle, then the background).
class KeyboardTChineseMenuFactory : public KeyboardSubAbstractMenuFactory
{
public:
    DGContainerMenu* Create(void* surface, void* param, DGContainerMenu* parent) override;
    static KeyboardTChineseMenuFactory theFactory;
};

#endif
