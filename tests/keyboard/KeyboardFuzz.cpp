// Fuzz target: random sequences of the host's command records and DirectFB
// key events into a started keyboard, kept from one input to the next. A
// finished keyboard is closed (full and partial in turn) and started again,
// in a style and input method the input picks, and the input ends there; a
// step that puts another layout in place ends it too. After every step the
// layout's text and the confirmed text are well-formed UTF-8.
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "KbdHostSetup.h"
#include "KeyboardStartMenu.h"

namespace
{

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

// The next keyboard starts in the style and input method the byte picks
// (styles 0-7, lang_id -1 to 3), so the restricted styles and every first
// layout are reached too.
void Restart(uint8_t pick)
{
    closeKeyboard(++g_closes % 2 == 0);
    kbdhost::Configure();
    _kbd_style_btn style = _kbd_style_btn(pick >> 5);
    inputKbdstyle(&style);
    readWritelangId(pick % 5 - 1, true);
    kbdhost::Start();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!kbdhost::Host().surface)
        return 0;
    if (!m_pVKeyBoardMenu) {
        kbdhost::Configure();
        kbdhost::Start();
    }
    size_t i = 0;
    while (i + 1 < size) {
        uint8_t op = data[i], arg = data[i + 1];
        i += 2;
        const KeyboardSubAbstractMenu* shown = m_pVKeyBoardMenu->CurrentLayout();
        int result = 0;
        switch (op % 5) {
        case 0:
        case 1:
            result = kbdhost::Key(kCodes[arg % (sizeof kCodes / sizeof kCodes[0])]);
            break;
        // The symbol is read only once it is in the event buffer: an empty
        // one would keep handleDirectFBSymbol waiting for its time-out.
        case 2:
            if (kbdhost::PostKey(kSymbols[arg % (sizeof kSymbols / sizeof kSymbols[0])], op & 8))
                result = handleDirectFBSymbol();
            break;
        case 3: {
            // Characters and unknown symbols: the byte alone, or with the
            // next three bytes a symbol from the whole 32-bit range.
            uint32_t symbol = arg;
            for (int k = 0; k < 3 && (op & 0x80) && i < size; ++k)
                symbol = symbol << 8 | data[i++];
            if (kbdhost::PostKey(static_cast<int>(symbol), true))
                result = handleDirectFBSymbol();
            break;
        }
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
        // A finished keyboard is started again and the input ends there, and
        // so it does after a change of layout: a start builds and draws the
        // whole keyboard, a layout change the whole layout, each 10 to 40
        // times a plain key press, so an input pays for one of them at most.
        // The next input goes on in the new keyboard or layout. (Where the
        // allocator hands the new layout the old one's address, as it may
        // without ASan's quarantine, the input simply goes on.)
        if (result == 1 || result == 2) {
            Restart(arg);
            break;
        }
        if (m_pVKeyBoardMenu->CurrentLayout() != shown)
            break;
    }
    return 0;
}
