// Fuzz target: the quick-word file holds anything when the keyboard starts.
// In the input method the input picks, with the maximum length it picks, the
// words on the bar are chosen and the text is confirmed. Whatever the file
// holds, the bar's texts, the layout's text and the confirmed text are
// well-formed UTF-8.
//
// Input: byte 0 the input method (lang_id -1 to 3), byte 1 the maximum
// length (2 to 257 bytes), byte 2 the quick buttons chosen (bits 0-4 for
// buttons 61-65 in turn; bit 5: the history key first; bit 6: all of them
// twice), the rest the file.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "KbdHostSetup.h"
#include "KbdQuickWord.h"
#include "KeyboardStartMenu.h"
#include "Platform_Lib/Graphics/RollingTextButton.h"
#include "Platform_Lib/Graphics/TextButton.h"

namespace
{

const char kQuickFile[] = "/usr/local/etc/tavrune/quickwordmemoryfile.ini";

void Require(bool ok, const char* what, const std::string& text)
{
    if (ok)
        return;
    fprintf(stderr, "%s is not well-formed UTF-8:", what);
    for (unsigned char c : text)
        fprintf(stderr, " %02X", c);
    fprintf(stderr, "\n");
    abort();
}

// The bar's label and its five buttons as the layout shows them.
void CheckBar(KeyboardSubAbstractMenu* layout)
{
    for (int i = KeyboardSubAbstractMenu::CTRL_BAR_LABEL;
         i <= KeyboardSubAbstractMenu::CTRL_QUICK_LAST; ++i) {
        DGFocusControl* c = layout->GetContainedControlAt(i);
        const char* text = nullptr;
        if (DGRollingTextButton* r = dynamic_cast<DGRollingTextButton*>(c))
            text = r->GetOrgText(0);
        else if (DGAbstractTextButton* b = dynamic_cast<DGAbstractTextButton*>(c))
            text = b->GetTextString(0);
        if (text)
            Require(kbdhost::ValidUtf8(text), "a quick bar text", text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!kbdhost::Host().surface || size < 3)
        return 0;
    mkdir("/usr/local/etc/tavrune", 0755);
    FILE* f = fopen(kQuickFile, "wb");
    if (!f)
        return 0;
    fwrite(data + 3, 1, size - 3, f);
    fclose(f);
    // The store reads the file again, as after a restart.
    delete KbdQuickWordSingleton::p;
    KbdQuickWordSingleton::p = nullptr;

    kbdhost::Configure();
    readWritelangId(data[0] % 5 - 1, true);
    inputStrLength = 2 + data[1];
    kbdhost::Start();
    KeyboardSubAbstractMenu* layout =
        m_pVKeyBoardMenu ? m_pVKeyBoardMenu->CurrentLayout() : nullptr;
    if (layout) {
        CheckBar(layout);
        const uint8_t choice = data[2];
        std::string buttons;
        if (choice & 0x20)
            buttons += char(KeyboardSubAbstractMenu::KEY_INPUT_HISTORY);
        for (int round = 0; round < ((choice & 0x40) ? 2 : 1); ++round)
            for (int k = 0; k < 5; ++k)
                if (choice & (1 << k))
                    buttons += char(KeyboardSubAbstractMenu::CTRL_QUICK_FIRST + k);
        for (char b : buttons) {
            layout->setFocusBtnId(b);
            kbdhost::Key(CMD_SELECT);
            layout = m_pVKeyBoardMenu->CurrentLayout();
            if (!layout)
                break;
            CheckBar(layout);
            Require(kbdhost::ValidUtf8(kbdhost::LayoutText()), "the layout's text",
                    kbdhost::LayoutText());
        }
        if (kbdhost::Key(CMD_PLAY) == 1)
            Require(kbdhost::ValidUtf8(keyboardText), "the confirmed text", keyboardText);
    }
    closeKeyboard(false);
    return 0;
}
