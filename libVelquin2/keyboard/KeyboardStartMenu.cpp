// The keyboard's start menu: one layout at a time, the hand-over of text,
// focus, cursor and bar states between layouts, the input-method cycle, the
// language id written back, and the "/tmp/appContext" owner file.
#include "KeyboardStartMenu.h"

#include <stdio.h>
#include <string.h>

#include <utility>

#include "ExtraEditBox.h"
#include "InfoHintMenu.h"
#include "KeyboardEngLowerMenu.h"
#include "KeyboardEngUpperMenu.h"
#include "KeyboardSChineseMenu.h"
#include "KeyboardSymbolMenu.h"
#include "KeyboardTChineseMenu.h"
#include "KeyboardTZuinMenu.h"
#include "KeyboardWndTables.h"
#include "KeyboardUtil.h"
#include "PlatformAssert.h"
#include "RegularFile.h"
#include "Platform_Lib/Graphics/RollingTextButton.h"

namespace
{

const char kOwnerFile[] = "/tmp/appContext";

// The rolling quick button (61-65) the layout's focus is on, if any.
DGRollingTextButton* FocusedQuickButton(KeyboardSubAbstractMenu* layout)
{
    if (!layout)
        return nullptr;
    int focus = layout->GetCurrentFocusedIndex();
    if (focus < 61 || focus > 65)
        return nullptr;
    return static_cast<DGRollingTextButton*>(layout->GetContainedControlAt(focus));
}

} // namespace

// Marks a call into the layout shown: the host's provider may call back into
// the start menu from inside it, and the layout must outlive the call. The
// outermost one makes the switch asked for meanwhile.
class KeyboardStartMenu::LayoutCall
{
public:
    explicit LayoutCall(KeyboardStartMenu* menu) : m_menu(menu) { ++m_menu->m_nLayoutCalls; }
    ~LayoutCall()
    {
        if (--m_menu->m_nLayoutCalls == 0)
            m_menu->RunPendingSwitch();
    }
    LayoutCall(const LayoutCall&) = delete;
    LayoutCall& operator=(const LayoutCall&) = delete;

private:
    KeyboardStartMenu* m_menu;
};

const KbdLayoutRow g_KbdLayoutTable[KBD_LAYOUT_COUNT] = {
    {&KeyboardEngLowerMenuFactory::theFactory, &g_KbdLayoutBackground},
    {&KeyboardEngUpperMenuFactory::theFactory, &g_KbdLayoutBackground},
    {&KeyboardSymbolMenuFactory::theFactory, &g_KbdLayoutBackground},
    {&KeyboardTZuinMenuFactory::theFactory, &g_KbdLayoutBackground},
    {&KeyboardTChineseMenuFactory::theFactory, &g_KbdLayoutBackground},
    {&KeyboardSChineseMenuFactory::theFactory, &g_KbdLayoutBackground},
};

KeyboardStartMenuFactory KeyboardStartMenuFactory::theFactory;

DGContainerMenu* KeyboardStartMenuFactory::Create(void* surface, void* param,
                                                  DGContainerMenu* parent)
{
    const BasicBgImageParam* bg = static_cast<const BasicBgImageParam*>(param);
    KeyboardStartMenu* menu = new KeyboardStartMenu(
        surface, int(bg->word[0]), int(bg->word[1]), int(bg->word[2]), int(bg->word[3]),
        int(bg->word[4]), parent, true, nullptr, KBD_STYLE_FULL, 255);
    menu->SetBackground(param);
    return menu;
}

KeyboardStartMenu::KeyboardStartMenu(void* surface, int x, int y, int w, int h, int style,
                                     DGContainerMenu* parent, bool saveToMemory,
                                     IKeyboardSuggestion* suggest, _kbd_style_btn kbdStyle,
                                     unsigned maxLength)
    : HierarchyMenu(surface, x, y, w, h, style, 1, g_KbdStartWnd, parent, 1, false, true)
{
    m_bSuggestIsOn = suggest != nullptr;
    m_MaxLength = maxLength;

    KeyboardContext* context = KeyboardContext::GetInstance();
    context->m_nKbdStyle = kbdStyle;
    context->m_pMsgTable = KeyboardContext::NavigationTableFor(kbdStyle);
    context->m_pWndTable = KeyboardContext::ButtonTableFor(KBD_LAYOUT_ENG_LOWER);
    context->m_nCtrlCount = KBD_LAYOUT_CONTROLS;

    if (KbdStyleIsRestricted(kbdStyle)) {
        m_bSuggestIsOn = false;
        suggest = nullptr;
        if (KbdStyleIsMasked(kbdStyle))
            saveToMemory = false;
    }

    m_focuschildmenu = nullptr;
    m_pText = new char[maxLength ? maxLength : 1]();
    m_LastFocusedColumn = 0;
    m_FocusBtnId = 11;
    m_CursorPos = 0;
    m_bInputValid = false;
    m_ReferBarIndex = m_bSuggestIsOn ? 2 : 0;
    m_EuropeLangIndex = 0;
    m_pSuggest = suggest;
    m_CurrentChildIndex = 0;
    m_bConfirmed = false;
    memset(m_InputMethodCycle, 0, sizeof m_InputMethodCycle);

    m_pInfoHintMenu =
        new InfoHintMenu(m_surface, 185, 626, 900, 33, 0, nullptr, INFO_HINT_MENU_PAIRS);
    m_pInfoHintMenu->SetBackground(const_cast<BasicBgImageParam*>(&g_KbdHintBarBackground));

    m_bSaveToMemory = saveToMemory;
    m_nLayoutCalls = 0;
    m_ePendingSwitch = SWITCH_NONE;
    m_nPendingChild = 0;
    m_bClosing = false;
    Reset();
    WriteOwnerFile("keyboard");
}

KeyboardStartMenu::~KeyboardStartMenu()
{
    // A switch the provider asks for as its layout closes here is not made.
    m_bClosing = true;
    delete[] m_pText;
    m_pText = nullptr;
    if (m_focuschildmenu) {
        delete m_focuschildmenu;
        m_focuschildmenu = nullptr;
        // The layout pointed the exported index at its own member.
        pCurrentFocusedCtrlIndex = nullptr;
    }
    delete m_pInfoHintMenu;
    m_pInfoHintMenu = nullptr;

    if (m_CurrentChildIndex > 5)
        m_CurrentChildIndex = 0;
    KeyboardContext* context = KeyboardContext::m_KCPtr;
    if (context && KbdStyleIsNumber(context->m_nKbdStyle)) {
        printf("keyboard style %d: the input method language needs no change\n",
               context->m_nKbdStyle);
        lang_id = -1;
    } else if (m_CurrentChildIndex >= KBD_LAYOUT_TZUIN) {
        lang_id = m_CurrentChildIndex - 2;
    } else {
        lang_id = 0;
    }

    delete KeyboardContext::m_KCPtr;
    KeyboardContext::m_KCPtr = nullptr;

    WriteOwnerFile("unknown");
    m_usbkeyboard = 0;
}

void KeyboardStartMenu::WriteOwnerFile(const char* owner)
{
    semaphore_p();
    // Anyone may put a FIFO or a link in /tmp: what is not a regular file of
    // ours is left as it is, never waited on nor written through.
    const int fd =
        OpenOwnFileForWriting(kOwnerFile, "KeyboardStartMenu", "the keyboard's owner not recorded");
    if (fd >= 0) {
        const size_t length = strlen(owner);
        if (write(fd, owner, length) != static_cast<ssize_t>(length))
            printf("KeyboardStartMenu: %s not written whole\n", kOwnerFile);
        close(fd);
    }
    semaphore_v();
}

int KeyboardStartMenu::init()
{
    if (m_bClosing)
        return 0;
    if (m_nLayoutCalls > 0) {
        m_ePendingSwitch = SWITCH_INIT;
        return 0;
    }
    Reset();
    DrawLayout();
    return 0;
}

int KeyboardStartMenu::Reset()
{
    m_bConfirmed = false;
    memset(m_InputMethodCycle, 0, sizeof m_InputMethodCycle);

    int first = KBD_LAYOUT_ENG_LOWER;
    if (lang_id >= 1 && lang_id <= 3)
        first = lang_id + 2;
    KeyboardContext* context = KeyboardContext::GetInstance();
    if (KbdStyleIsNumber(context->m_nKbdStyle))
        first = KBD_LAYOUT_ENG_LOWER;

    static const unsigned char kMethods[4] = {KBD_LAYOUT_ENG_LOWER, KBD_LAYOUT_TZUIN,
                                              KBD_LAYOUT_TCHINESE, KBD_LAYOUT_SCHINESE};
    int n = 0;
    m_InputMethodCycle[n++] = static_cast<unsigned char>(first);
    for (unsigned char method : kMethods)
        if (method != first && n < 4)
            m_InputMethodCycle[n++] = method;

    ShowChild(first);
    if (m_focuschildmenu)
        SetText(const_cast<char*>(""));
    return 0;
}

void KeyboardStartMenu::ReflashButtonInfo()
{
    KeyboardContext* context = KeyboardContext::GetInstance();
    context->m_pWndTable = KeyboardContext::ButtonTableFor(m_CurrentChildIndex);
    context->m_nCtrlCount = KBD_LAYOUT_CONTROLS;
}

void KeyboardStartMenu::OnChildMenu(int index)
{
    if (m_bClosing)
        return;
    if (m_nLayoutCalls > 0) {
        m_ePendingSwitch = SWITCH_CHILD;
        m_nPendingChild = index;
        return;
    }
    ShowChild(index);
    DrawLayout();
}

void KeyboardStartMenu::DrawLayout()
{
    if (m_focuschildmenu)
        m_focuschildmenu->Draw(m_surface);
}

void KeyboardStartMenu::RunPendingSwitch()
{
    const PendingSwitch pending = m_ePendingSwitch;
    m_ePendingSwitch = SWITCH_NONE;
    // A layout that finished the keyboard (confirm, cancel) ends it there.
    if (pending == SWITCH_NONE || !m_focuschildmenu)
        return;
    LayoutCall call(this);
    if (pending == SWITCH_INIT)
        Reset();
    else
        ShowChild(m_nPendingChild);
    DrawLayout();
    if (m_ePendingSwitch != SWITCH_NONE) {
        // Asked again as that switch closed the layout: once is enough.
        puts("KeyboardStartMenu: a layout switch asked during a switch is not made");
        m_ePendingSwitch = SWITCH_NONE;
    }
}

void KeyboardStartMenu::ShowChild(int index)
{
    // An index of no layout changes nothing: the layout shown, its index
    // and its button table stay.
    if (index < 0 || index >= KBD_LAYOUT_COUNT) {
        printf("KeyboardStartMenu: no layout %d\n", index);
        return;
    }
    m_CurrentChildIndex = index;
    m_usbkeyboard = static_cast<unsigned char>(index);
    printf("\n[%s,%s,%d]m_CurrentChildIndex =%d\n", "KeyboardStartMenu.cpp", "OnChildMenu", 548,
           index);
    ReflashButtonInfo();

    LayoutCall call(this);
    // The host's own switch on a running keyboard: the layout shown goes
    // first, as at a switch of the keyboard's (its destructor closes the
    // host's suggestions and lets go of the exported focus index), its text,
    // focus and cursor handed over.
    if (m_focuschildmenu)
        TakeOver(m_focuschildmenu);
    delete std::exchange(m_focuschildmenu, nullptr);
    const KbdLayoutRow& row = g_KbdLayoutTable[index];
    DGContainerMenu* made =
        row.factory->Create(m_surface, const_cast<BasicBgImageParam*>(row.param), this);
    m_focuschildmenu = static_cast<KeyboardSubAbstractMenu*>(made);
    if (!m_focuschildmenu)
        return;

    KeyboardSubAbstractMenu* layout = m_focuschildmenu;
    layout->SetFocus(true);
    layout->setCurrentInputIndex(index);
    layout->setStrLength(m_MaxLength);
    layout->setSaveToMemoryFlag(m_bSaveToMemory);
    layout->setSuggestIsOnFlag(m_bSuggestIsOn);
    layout->setSuggestPoint(m_pSuggest);
    layout->setString(m_pText);
    layout->SetLastFocusedColumn(m_LastFocusedColumn);
    layout->setFocusBtnId(m_FocusBtnId);
    layout->setCursotPos(m_CursorPos);
    layout->setReferBarIndex(m_ReferBarIndex);
    layout->setEuropeLangIndex(m_EuropeLangIndex);
    layout->setInfoHintMenu(m_pInfoHintMenu);
    layout->getHistory();
}

int KeyboardStartMenu::NextLayoutIndex(int reason)
{
    int current = m_CurrentChildIndex;
    switch (reason) {
    case KeyboardSubAbstractMenu::MENU_RETURN_TOGGLE_CASE:
        return current == KBD_LAYOUT_ENG_LOWER ? KBD_LAYOUT_ENG_UPPER : KBD_LAYOUT_ENG_LOWER;
    case KeyboardSubAbstractMenu::MENU_RETURN_LOWER_CASE:
        return KBD_LAYOUT_ENG_LOWER;
    case KeyboardSubAbstractMenu::MENU_RETURN_UPPER_CASE:
        return KBD_LAYOUT_ENG_UPPER;
    case KeyboardSubAbstractMenu::MENU_RETURN_SYMBOL:
        return KBD_LAYOUT_SYMBOL;
    case KeyboardSubAbstractMenu::MENU_RETURN_NEXT_INPUT_METHOD:
        if (current == KBD_LAYOUT_ENG_UPPER || current == KBD_LAYOUT_SYMBOL)
            return m_InputMethodCycle[0];
        for (int i = 0; i < 3; ++i)
            if (m_InputMethodCycle[i] == current)
                return m_InputMethodCycle[i + 1];
        return m_InputMethodCycle[0];
    default:
        return -1;
    }
}

int KeyboardStartMenu::GetNextInputMethodIndex(KeyboardSubAbstractMenu::ENUM_MENU_RETURN reason)
{
    printf("\n[%s,%s,%d]id=%d\n", "KeyboardStartMenu.cpp", "GetNextInputMethodIndex", 580,
           int(reason));
    return NextLayoutIndex(int(reason));
}

void KeyboardStartMenu::ReflashLanguageSwitchIndex()
{
    int current = m_CurrentChildIndex;
    if (current == KBD_LAYOUT_ENG_UPPER || current == KBD_LAYOUT_SYMBOL || !m_bInputValid)
        return;
    if (m_InputMethodCycle[0] == current)
        return;
    int at = 3;
    for (int i = 1; i < 4; ++i)
        if (m_InputMethodCycle[i] == current) {
            at = i;
            break;
        }
    for (int i = at; i > 0; --i)
        m_InputMethodCycle[i] = m_InputMethodCycle[i - 1];
    m_InputMethodCycle[0] = static_cast<unsigned char>(current);
}

void KeyboardStartMenu::TakeOver(KeyboardSubAbstractMenu* layout)
{
    char* text = layout->getString();
    if (text && m_MaxLength > 0) {
        strncpy(m_pText, text, m_MaxLength - 1);
        m_pText[m_MaxLength - 1] = '\0';
    }
    m_LastFocusedColumn = layout->GetLastFocusedColumn();
    m_FocusBtnId = layout->getCurrentFocusBtnId();
    m_CursorPos = layout->getCursorPos();
    m_bInputValid = layout->getInputValid();
    m_ReferBarIndex = layout->getReferBarIndex();
    m_EuropeLangIndex = layout->getEuropeLangIndex();
}

int KeyboardStartMenu::OnChildMenuReturn()
{
    KeyboardSubAbstractMenu* layout = m_focuschildmenu;
    if (!layout)
        return 0;
    LayoutCall call(this);
    int reason = layout->m_eMenuReturn;

    TakeOver(layout);
    m_usbkeyboard = 0;

    ReflashLanguageSwitchIndex();
    printf("\n[%s,%s,%d]m_ReferBarIndex=%d,id=%d\n", "KeyboardStartMenu.cpp", "OnChildMenuReturn",
           664, m_ReferBarIndex, reason);

    delete layout;
    m_focuschildmenu = nullptr;
    pCurrentFocusedCtrlIndex = nullptr;
    if (m_CurrentChildIndex > 5)
        m_CurrentChildIndex = 0;

    if (reason == KeyboardSubAbstractMenu::MENU_RETURN_CANCEL) {
        m_bConfirmed = false;
        return 0;
    }
    if (reason == KeyboardSubAbstractMenu::MENU_RETURN_CONFIRM) {
        m_bConfirmed = true;
        return 0;
    }
    int next = NextLayoutIndex(reason);
    if (next >= 0)
        ShowChild(next);
    return 0;
}

int KeyboardStartMenu::MenuProc(_command_buffer* cmd)
{
    if (!cmd)
        return -1;
    if (cmd->code != CMD_TIMER)
        printf("\n[%s:%s:%d], Commad type:%d \n", "KeyboardStartMenu.cpp", "MenuProc", 395,
               cmd->code);
    if (!m_focuschildmenu)
        return CM_CLOSE;
    LayoutCall call(this);
    int result = m_focuschildmenu->CmdExec(cmd, nullptr);
    m_focuschildmenu->getInputstringNum();
    if (result != CM_CLOSE)
        return result;
    OnChildMenuReturn();
    if (m_focuschildmenu) {
        m_focuschildmenu->Draw(m_surface);
        return CM_HANDLED;
    }
    return CM_CLOSE;
}

int KeyboardStartMenu::MenuProc(char key)
{
    if (!m_focuschildmenu)
        return CM_CLOSE;
    LayoutCall call(this);
    int result = m_focuschildmenu->CmdExec(key);
    if (result != CM_CLOSE)
        return result;
    OnChildMenuReturn();
    if (m_focuschildmenu) {
        m_focuschildmenu->Draw(m_surface);
        return CM_HANDLED;
    }
    return CM_CLOSE;
}

HRESULT KeyboardStartMenu::DrawImpl(void* surface)
{
    if (m_focuschildmenu)
        m_focuschildmenu->Draw(surface);
    return HR_OK;
}

int KeyboardStartMenu::HandleTimer(_command_buffer*)
{
    if (m_focuschildmenu)
        m_focuschildmenu->toggleCursor();
    return 1;
}

void KeyboardStartMenu::SetText(char* text)
{
    if (!m_focuschildmenu)
        // clang-format off
        platform_assert_fail("0 != m_focuschildmenu", "KeyboardStartMenu.cpp", 770, "void KeyboardStartMenu::SetText(char*)");
    // clang-format on
    m_focuschildmenu->setString(text);
}

int KeyboardStartMenu::OnConfirm()
{
    if (!m_focuschildmenu)
        // clang-format off
        platform_assert_fail("0 != m_focuschildmenu", "KeyboardStartMenu.cpp", 792, "int KeyboardStartMenu::OnConfirm()");
    // clang-format on
    printf("\n[%s,%s,%d]\n", "KeyboardStartMenu.cpp", "OnConfirm", 793);
    m_focuschildmenu->m_eMenuReturn = KeyboardSubAbstractMenu::MENU_RETURN_CONFIRM;
    if (m_focuschildmenu->m_pEditBox)
        m_focuschildmenu->m_pEditBox->list_free();
    OnChildMenuReturn();
    return CM_CLOSE;
}

bool KeyboardStartMenu::isConfirmed()
{
    return m_bConfirmed;
}

int KeyboardStartMenu::getText(char** out)
{
    *out = m_pText;
    return 0;
}

void KeyboardStartMenu::GetText(char** out)
{
    *out = m_pText;
}

void KeyboardStartMenu::setSaveToMemoryFlag(bool flag)
{
    if (m_focuschildmenu)
        m_focuschildmenu->setSaveToMemoryFlag(flag);
}

void KeyboardStartMenu::KillKbdTimer()
{
    if (DGRollingTextButton* button = FocusedQuickButton(m_focuschildmenu))
        button->SetRollingDeactive(false);
}

void KeyboardStartMenu::SetKbdTimer()
{
    if (DGRollingTextButton* button = FocusedQuickButton(m_focuschildmenu))
        button->SetRollingActive();
}
