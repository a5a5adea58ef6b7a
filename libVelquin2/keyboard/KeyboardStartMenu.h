// The keyboard's top menu: shows one layout menu at a time, passes every
// command down to it, and when the layout closes either builds the next
// layout (case switch, symbols, next input method) or finishes.
#ifndef KEYBOARD_START_MENU_H
#define KEYBOARD_START_MENU_H

#include "HostServices.h"
#include "KeyboardGlobals.h"
#include "KeyboardSubAbstractMenu.h"
#include "Platform_Lib/Graphics/HierarchyMenu.h"

class InfoHintMenu;
class IKeyboardSuggestion;

// Virtual table: HierarchyMenu's, with DrawImpl, the destructors, both
// MenuProc, OnChildMenuReturn overridden; HandleTimer through TimerHandler.
class KeyboardStartMenu : public HierarchyMenu, public TimerHandler
{
public:
    KeyboardStartMenu(void* surface, int x, int y, int w, int h, int style, DGContainerMenu* parent,
                      bool saveToMemory, IKeyboardSuggestion* suggest, _kbd_style_btn kbdStyle,
                      unsigned maxLength);
    ~KeyboardStartMenu() override;

    HRESULT DrawImpl(void* surface) override;
    int MenuProc(char key) override;
    int MenuProc(_command_buffer* cmd) override;
    int OnChildMenuReturn() override;
    int HandleTimer(_command_buffer* cmd) override;

    int OnConfirm();
    bool isConfirmed();
    int getText(char** out);
    void GetText(char** out);
    void SetText(char* text);
    int init();
    void OnChildMenu(int index);
    int GetNextInputMethodIndex(KeyboardSubAbstractMenu::ENUM_MENU_RETURN reason);
    void ReflashLanguageSwitchIndex();
    void ReflashButtonInfo();
    void setSaveToMemoryFlag(bool flag);
    void KillKbdTimer();
    void SetKbdTimer();

    // The layout now shown (null once the keyboard has finished).
    KeyboardSubAbstractMenu* CurrentLayout() const { return m_focuschildmenu; }
    int CurrentChildIndex() const { return m_CurrentChildIndex; }
    const unsigned char* InputMethodCycle() const { return m_InputMethodCycle; }

private:
    KeyboardStartMenu(const KeyboardStartMenu&) = delete;
    KeyboardStartMenu& operator=(const KeyboardStartMenu&) = delete;

    // The layout a reason 1-5 leads to from the current one; -1 for others.
    int NextLayoutIndex(int reason);
    // Writes "keyboard" or "unknown" into the owner file.
    static void WriteOwnerFile(const char* owner);

    // What init and OnChildMenu do, without the drawing the host's own calls
    // add (the keyboard's own switches draw where they are made).
    int Reset();
    void ShowChild(int index);
    void DrawLayout();
    // The text, focus, cursor and bar states of a layout about to go.
    void TakeOver(KeyboardSubAbstractMenu* layout);
    // A switch the host asked for while a call into the layout was under way
    // (from its suggestion provider): made once that call has returned.
    void RunPendingSwitch();
    class LayoutCall;
    enum PendingSwitch { SWITCH_NONE, SWITCH_CHILD, SWITCH_INIT };

    char* m_pText;
    int m_LastFocusedColumn;
    int m_FocusBtnId;
    int m_CursorPos;
    bool m_bInputValid;
    int m_ReferBarIndex;
    unsigned char m_EuropeLangIndex;
    IKeyboardSuggestion* m_pSuggest;
    int m_CurrentChildIndex;
    KeyboardSubAbstractMenu* m_focuschildmenu;
    bool m_bConfirmed;
    InfoHintMenu* m_pInfoHintMenu;
    unsigned char m_InputMethodCycle[4];
    bool m_bSaveToMemory;
    bool m_bSuggestIsOn;
    unsigned m_MaxLength;
    int m_nLayoutCalls;
    PendingSwitch m_ePendingSwitch;
    int m_nPendingChild;
    bool m_bClosing;
};

class KeyboardStartMenuFactory : public DGAbstractContainerMenuFactory
{
public:
    DGContainerMenu* Create(void* surface, void* param, DGContainerMenu* parent) override;
    static KeyboardStartMenuFactory theFactory;
};

// The layout table: one row per layout index (KBD_LAYOUT_*), the layout's
// factory and its background.
struct KbdLayoutRow {
    DGAbstractContainerMenuFactory* factory;
    const BasicBgImageParam* param;
};
extern const KbdLayoutRow g_KbdLayoutTable[KBD_LAYOUT_COUNT];

#endif
