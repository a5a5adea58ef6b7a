// Fuzz target: random sequences of the host's command records and DirectFB
// key events into a started keyboard, kept from one input to the next, with
// on-screen keys pressed (focused and selected) among them. An input that
// begins with the byte 0xFF and a pick starts the keyboard anew in the style
// and input method the pick chooses and goes on there. A finished keyboard is
// closed (full and partial in turn) and started again, in a style and input
// method the input picks, and the input ends there; the second step of an
// input that puts another layout in place ends it too. An input that begins
// with the byte 0xFE and a pick has the host put another layout in place
// itself (the start menu's OnChildMenu or init, which the pick chooses) and
// goes on there. The quick-word history holds a word from the first input on.
//
// After every step: the layout's text and the confirmed text are well-formed
// UTF-8, and while the keyboard goes on
// - every character the step found before the cursor, but for a pending
//   spelling standing directly before it (the pinyin letters or Zhuyin
//   symbols being composed, or the Latin letter whose accents are on offer),
//   still begins the text, and every character after the cursor still ends
//   it; a delete (STOP, the delete key, the number keyboards' space) may take
//   one character at the cursor, the clear key anything;
// - a choice from the candidates (a remote digit, or OK on a bar button
//   while the bar shows candidates) leaves in place of the pending spelling
//   nothing, or exactly one character outside ASCII: no piece of the
//   spelling stays;
// - the pending spelling of a Chinese layout stands directly before the
//   cursor, reading as the layout holds it;
// - OK on a bar button that shows nothing types nothing and does not end
//   the keyboard (with the host's suggestions on too).
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include <string>
#include <vector>

#include "IKeyboardSuggestion.h"
#include "KbdHostSetup.h"
#include "KbdQuickWord.h"
#include "Platform_Lib/Graphics/TextButton.h"
#include "KeyboardEngLowerMenu.h"
#include "KeyboardEngUpperMenu.h"
#include "KeyboardStartMenu.h"
#include "KeyboardTChineseMenu.h"
#include "KeyboardTZuinMenu.h"

namespace
{

using kbdhost::CharLength;

const int kCodes[] = {
    CMD_UP,      CMD_DOWN,      CMD_LEFT,      CMD_RIGHT,   CMD_SELECT,  CMD_RETURN,
    CMD_PLAY,    CMD_PLAYPAUSE, CMD_STOP,      CMD_END,     CMD_HOME,    CMD_PAGE_DOWN,
    CMD_PAGE_UP, CMD_SEARCH,    CMD_BACKSPACE, 54,          58,          59,
    CMD_RED,     CMD_GREEN,     CMD_YELLOW,    CMD_BLUE,    CMD_TIMER,   CMD_UPDATE,
    CMD_DIGIT_0, CMD_DIGIT_1,   CMD_DIGIT_2,   CMD_DIGIT_3, CMD_DIGIT_4, CMD_DIGIT_5};
const int kSymbols[] = {DIKS_CURSOR_LEFT, DIKS_CURSOR_RIGHT, DIKS_CURSOR_UP, DIKS_CURSOR_DOWN,
                        DIKS_RETURN,      DIKS_ESCAPE,       DIKS_PAGE_UP,   DIKS_PAGE_DOWN,
                        DIKS_RED,         DIKS_GREEN,        DIKS_PLAY,      DIKS_STOP,
                        DIKS_BACKSPACE,   DIKS_INSERT,       DIKS_DELETE,    DIKS_F1};

int g_closes = 0;

void Check()
{
    if (!kbdhost::ValidUtf8(kbdhost::LayoutText()) ||
        (keyboardText && !kbdhost::ValidUtf8(keyboardText))) {
        fprintf(stderr, "edit box text is not UTF-8\n");
        abort();
    }
}

// The controls a viewer can reach with the arrows (57-60 have no way in).
int Reachable(uint8_t arg)
{
    const int n = arg % 66;
    return n <= 56 ? n : n + 4;
}

// Byte offset of character index i of text (the end when beyond it).
size_t Offset(const std::string& text, int i)
{
    size_t at = 0;
    for (int k = 0; k < i && at < text.size(); ++k)
        at += CharLength(static_cast<unsigned char>(text[at]));
    return at < text.size() ? at : text.size();
}

// Characters of the pending input standing directly before the cursor.
int PendingCount(KeyboardSubAbstractMenu* layout)
{
    if (auto* pinyin = dynamic_cast<KbdPinyinMenu*>(layout))
        return pinyin->m_LetterCount > pinyin->m_ShownLetterCount ? pinyin->m_LetterCount
                                                                  : pinyin->m_ShownLetterCount;
    if (auto* zuin = dynamic_cast<KeyboardTZuinMenu*>(layout)) {
        const int symbols = (zuin->m_ZuinLength + 1) / 3;
        return symbols > zuin->m_ZuinShownCount ? symbols : zuin->m_ZuinShownCount;
    }
    const KbdLatinKeys* latin = nullptr;
    if (auto* lower = dynamic_cast<KeyboardEngLowerMenu*>(layout))
        latin = &lower->m_latin;
    else if (auto* upper = dynamic_cast<KeyboardEngUpperMenu*>(layout))
        latin = &upper->m_latin;
    // The letter whose accents the bar offers: a choice replaces it.
    if (latin && layout->m_bEuropeLangShown && layout->getCursorPos() > 0 &&
        layout->getCursorPos() == latin->m_nAccentCursor)
        return 1;
    return 0;
}

// The pending spelling as the layout holds it (empty when none, and for the
// Latin letter whose accents are on offer).
std::string PendingText(KeyboardSubAbstractMenu* layout, int count)
{
    if (auto* pinyin = dynamic_cast<KbdPinyinMenu*>(layout))
        return std::string(pinyin->m_InputString,
                           strnlen(pinyin->m_InputString, sizeof pinyin->m_InputString))
            .substr(0, static_cast<size_t>(count));
    if (auto* zuin = dynamic_cast<KeyboardTZuinMenu*>(layout))
        return std::string(zuin->m_ZuinEditText,
                           strnlen(zuin->m_ZuinEditText, sizeof zuin->m_ZuinEditText));
    return "";
}

// Whether a bar button shows nothing but blanks.
bool BlankButton(KeyboardSubAbstractMenu* layout, int control)
{
    return !ShowsText(dynamic_cast<DGAbstractTextButton*>(layout->GetContainedControlAt(control)));
}

bool IsChinese(KeyboardSubAbstractMenu* layout)
{
    return dynamic_cast<KbdPinyinMenu*>(layout) || dynamic_cast<KeyboardTZuinMenu*>(layout);
}

enum StepKind { STEP_OTHER, STEP_DELETE, STEP_CLEAR, STEP_CHOICE };

// The text around the cursor before a step: the characters before the
// pending spelling (kept) and those after the cursor (kept).
struct Before {
    std::string head, tail, text;
    bool choice = false;      // a choice from candidates over a pending spelling
    bool blankButton = false; // OK on a bar button that shows nothing
};

Before Take(KeyboardSubAbstractMenu* layout, StepKind kind)
{
    Before b;
    b.text = kbdhost::LayoutText();
    const int cursor = layout->getCursorPos();
    const int pending = PendingCount(layout);
    b.head = b.text.substr(0, Offset(b.text, cursor - pending));
    b.tail = b.text.substr(Offset(b.text, cursor));
    b.choice = kind == STEP_CHOICE && pending > 0 && IsChinese(layout);
    return b;
}

// The pending spelling stands directly before the cursor, as the layout
// holds it: a move of the cursor ends it, so no later edit meant for it
// lands elsewhere.
void CheckPendingAtCursor(KeyboardSubAbstractMenu* layout)
{
    const int pending = PendingCount(layout);
    if (pending == 0 || !IsChinese(layout))
        return;
    const std::string text = kbdhost::LayoutText();
    const int cursor = layout->getCursorPos();
    const std::string expected = PendingText(layout, pending);
    const std::string standing =
        cursor >= pending ? text.substr(Offset(text, cursor - pending),
                                        Offset(text, cursor) - Offset(text, cursor - pending))
                          : std::string("(cursor inside the spelling)");
    if (standing != expected) {
        fprintf(stderr, "pending [%s] is not before the cursor (%d) of [%s]: [%s] is\n",
                expected.c_str(), cursor, text.c_str(), standing.c_str());
        abort();
    }
}

[[noreturn]] void Fail(const char* what, const Before& b, const std::string& after)
{
    fprintf(stderr, "%s: before [%s] (kept [%s] + pending + [%s]), after [%s]\n", what,
            b.text.c_str(), b.head.c_str(), b.tail.c_str(), after.c_str());
    abort();
}

bool StartsWith(const std::string& s, const std::string& p)
{
    return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}

bool EndsWith(const std::string& s, const std::string& p)
{
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// The head without its last character, the tail without its first.
std::string DropLast(const std::string& head)
{
    size_t at = 0, last = 0;
    while (at < head.size()) {
        last = at;
        at += CharLength(static_cast<unsigned char>(head[at]));
    }
    return head.substr(0, last);
}

std::string DropFirst(const std::string& tail)
{
    return tail.empty() ? tail
                        : tail.substr(std::min(tail.size(),
                                               CharLength(static_cast<unsigned char>(tail[0]))));
}

void CheckKept(const Before& b, StepKind kind)
{
    if (kind == STEP_CLEAR)
        return;
    const std::string a = kbdhost::LayoutText();
    const bool kept =
        StartsWith(a, b.head) && EndsWith(a, b.tail) && a.size() >= b.head.size() + b.tail.size();
    // A delete takes one character at the cursor: the last one kept before
    // it or the first one after it.
    const std::string shorterHead = DropLast(b.head), shorterTail = DropFirst(b.tail);
    const bool deleted =
        kind == STEP_DELETE && ((StartsWith(a, shorterHead) && EndsWith(a, b.tail) &&
                                 a.size() >= shorterHead.size() + b.tail.size()) ||
                                (StartsWith(a, b.head) && EndsWith(a, shorterTail) &&
                                 a.size() >= b.head.size() + shorterTail.size()));
    if (!kept && !deleted)
        Fail("a character the step did not delete is gone", b, a);
    if (b.blankButton && a.size() > b.text.size())
        Fail("a bar button that shows nothing typed", b, a);
    if (!b.choice || !kept || a == b.text)
        return;
    // In place of the spelling: nothing, or one character outside ASCII.
    const std::string middle = a.substr(b.head.size(), a.size() - b.head.size() - b.tail.size());
    const unsigned char lead = middle.empty() ? 0 : static_cast<unsigned char>(middle[0]);
    const bool one = lead >= 0xC0 && CharLength(lead) == middle.size();
    if (!middle.empty() && !one)
        Fail("a choice left more than the chosen character", b, a);
}

// A host's suggestion provider: none for an empty text or one whose length
// is divisible by three, else two or five.
class Suggestions : public IKeyboardSuggestion
{
public:
    int GetSuggestNum(const char* text) override
    {
        const size_t n = text ? strlen(text) : 0;
        return n % 3 == 0 ? 0 : n % 3 == 1 ? 2 : 5;
    }
    const char* GetSuggestString(const char*, int) override { return "sg"; }
    const char* GetSuggestResult(const char*, int) override { return "result"; }
    void CloseSuggest() override {}
};
Suggestions g_suggestions;

// The next keyboard starts in the style and input method the byte picks
// (styles 0-7, lang_id -1 to 3, the host's suggestions with bit 4), so the
// restricted styles and every first layout are reached too.
void Restart(uint8_t pick)
{
    closeKeyboard(++g_closes % 2 == 0);
    kbdhost::Configure();
    inputSuggest(pick & 0x10 ? &g_suggestions : nullptr);
    _kbd_style_btn style = _kbd_style_btn(pick >> 5);
    inputKbdstyle(&style);
    readWritelangId(pick % 5 - 1, true);
    kbdhost::Start();
}

// The host's own switch on the running keyboard: layouts 0-5 by the start
// menu's OnChildMenu, or its init.
void HostSwitch(uint8_t pick)
{
    const int layout = pick % (KBD_LAYOUT_COUNT + 1);
    if (layout == KBD_LAYOUT_COUNT)
        m_pVKeyBoardMenu->init();
    else
        m_pVKeyBoardMenu->OnChildMenu(layout);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!kbdhost::Host().surface)
        return 0;
    // The history holds a word, so that a bar button has one it could type.
    static bool s_word = false;
    if (!s_word) {
        s_word = true;
        if (KbdQuickWord* store =
                KbdQuickWordSingleton::GetInstance(KbdQuickWordSingleton::QUICK_WORD_MEMORY_FILE))
            store->setQuickWordString(const_cast<char*>("bbb"));
    }
    // Builds of a keyboard or a layout this input may still pay for after
    // the one its first bytes may ask for: the one that goes on, then the
    // one that ends it.
    int builds = 2;
    size_t i = 0;
    if (size >= 2 && data[0] == 0xFF) {
        Restart(data[1]);
        i = 2;
    } else if (!m_pVKeyBoardMenu) {
        kbdhost::Configure();
        kbdhost::Start();
    }
    if (size >= 2 && data[0] == 0xFE) {
        HostSwitch(data[1]);
        i = 2;
    }
    while (i + 1 < size) {
        uint8_t op = data[i], arg = data[i + 1];
        i += 2;
        KeyboardSubAbstractMenu* shown = m_pVKeyBoardMenu->CurrentLayout();
        int result = 0;
        StepKind kind = STEP_OTHER;
        int code = 0, control = -1;
        uint32_t symbol = 0;
        bool press = true;
        switch (op % 5) {
        case 0:
            code = kCodes[arg % (sizeof kCodes / sizeof kCodes[0])];
            break;
        case 1:
            control = Reachable(arg);
            break;
        case 2:
            symbol = kSymbols[arg % (sizeof kSymbols / sizeof kSymbols[0])];
            press = op & 8;
            break;
        case 3:
            // Characters and unknown symbols: the byte alone, or with the
            // next three bytes a symbol from the whole 32-bit range.
            symbol = arg;
            for (int k = 0; k < 3 && (op & 0x80) && i < size; ++k)
                symbol = symbol << 8 | data[i++];
            break;
        }
        // The key map's commands that act on the text.
        if (press && symbol == DIKS_STOP)
            code = CMD_STOP;
        else if (press && symbol == DIKS_RETURN)
            code = CMD_SELECT;
        // OK selects the focused control, whichever way it came.
        if (code == CMD_SELECT && shown)
            control = shown->getCurrentFocusBtnId();
        if (code == CMD_STOP || control == KeyboardSubAbstractMenu::KEY_DELETE ||
            (control == KeyboardSubAbstractMenu::KEY_SPACE &&
             KbdStyleIsNumber(KeyboardContext::GetInstance()->m_nKbdStyle)))
            kind = STEP_DELETE;
        else if (control == KeyboardSubAbstractMenu::KEY_CLEAR)
            kind = STEP_CLEAR;
        else if ((code >= CMD_DIGIT_1 && code <= CMD_DIGIT_9) ||
                 (control >= KeyboardSubAbstractMenu::CTRL_QUICK_FIRST &&
                  control <= KeyboardSubAbstractMenu::CTRL_QUICK_LAST && shown &&
                  shown->m_ReferBarIndex == KeyboardSubAbstractMenu::REFER_BAR_HANZI))
            kind = STEP_CHOICE;
        Before before;
        if (shown) {
            before = Take(shown, kind);
            before.blankButton = control >= KeyboardSubAbstractMenu::CTRL_QUICK_FIRST &&
                                 control <= KeyboardSubAbstractMenu::CTRL_QUICK_LAST &&
                                 BlankButton(shown, control);
        }
        switch (op % 5) {
        case 0:
            result = kbdhost::Key(kCodes[arg % (sizeof kCodes / sizeof kCodes[0])]);
            break;
        case 1:
            // An on-screen key: focused as the arrows would, then selected.
            if (shown) {
                shown->setFocusBtnId(Reachable(arg));
                result = kbdhost::Key(CMD_SELECT);
            }
            break;
        // The symbol is read only once it is in the event buffer: an empty
        // one would keep handleDirectFBSymbol waiting for its time-out.
        case 2:
            if (kbdhost::PostKey(static_cast<int>(symbol), press))
                result = handleDirectFBSymbol();
            break;
        case 3:
            if (kbdhost::PostKey(static_cast<int>(symbol), true))
                result = handleDirectFBSymbol();
            break;
        case 4: {
            // A search text of the following bytes (any encoding).
            size_t n = arg % 64;
            if (n > size - i)
                n = size - i;
            std::string text(reinterpret_cast<const char*>(data + i), n);
            i += n;
            text = text.c_str();
            setenv("User_Input", text.c_str(), 1);
            result = kbdhost::Key(CMD_SEARCH);
            break;
        }
        }
        Check();
        if (before.blankButton && result != 0) {
            fprintf(stderr, "OK on a bar button that shows nothing ended the keyboard (%d)\n",
                    result);
            abort();
        }
        if (shown && result == 0 && m_pVKeyBoardMenu->CurrentLayout()) {
            CheckKept(before, kind);
            CheckPendingAtCursor(m_pVKeyBoardMenu->CurrentLayout());
        }
        // A finished keyboard is started again and the input ends there, and
        // so it does at the second change of layout: a start builds and draws
        // the whole keyboard, a layout change the whole layout, each 10 to 40
        // times a plain key press, so an input pays for three of them at most
        // (its first bytes' start, one change it goes on after, the one that
        // ends it); the one lets a sequence go on across a switch of layout. The next input goes on
        // in the new keyboard or layout. (Where the allocator hands the new layout the old one's
        // address, as it may without ASan's quarantine, the input simply goes on.)
        if (result == 1 || result == 2) {
            Restart(arg);
            break;
        }
        if (m_pVKeyBoardMenu->CurrentLayout() != shown && --builds == 0)
            break;
    }
    return 0;
}
