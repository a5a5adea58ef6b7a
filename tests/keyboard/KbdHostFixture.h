// The fixture of the in-process keyboard tests: the host's objects handed to
// the keyboard before each test, and after it whatever keyboard is left
// closed and the hand-over globals back at their initial values.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "KbdHostSetup.h"
#include "KbdQuickWord.h"
#include "KeyboardStartMenu.h"
#include "Platform_Lib/Graphics/TextButton.h"

namespace kbdhost
{

class KeyboardFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(Host().surface, nullptr);
        Configure();
        unsetenv("User_Input");
    }
    void TearDown() override
    {
        if (m_pVKeyBoardMenu || keyboardText)
            closeKeyboard(true);
        kbdstyle_ = KBD_STYLE_FULL;
        lang_id = -1;
        inputStrLength = 255;
    }
    // A keyboard started in the input method lang (readWritelangId's codes).
    void StartIn(int lang)
    {
        Configure();
        readWritelangId(lang, true);
        Start();
        ASSERT_NE(m_pVKeyBoardMenu, nullptr);
        ASSERT_NE(m_pVKeyBoardMenu->CurrentLayout(), nullptr);
    }
};

// The label of a control of the layout now shown ("" when it has none).
inline std::string ButtonText(int control)
{
    auto* button = dynamic_cast<DGAbstractTextButton*>(
        m_pVKeyBoardMenu->CurrentLayout()->GetContainedControlAt(control));
    const char* text = button ? button->GetTextString(FOCUS_STATUS_NORMAL) : nullptr;
    return text ? text : "";
}

// OK on a control of this layout: "@62" for control 62, else the key whose
// label is the step; -1 (and a failure) when there is none.
inline int OkOnKey(KeyboardSubAbstractMenu* layout, const std::string& step)
{
    int control = -1;
    if (step[0] == '@') {
        control = atoi(step.c_str() + 1);
    } else {
        for (int i = 0; i < 60 && control < 0; ++i)
            if (ButtonText(i) == step)
                control = i;
    }
    if (control < 0) {
        ADD_FAILURE() << "no key " << step;
        return -1;
    }
    layout->setFocusBtnId(control);
    return Key(CMD_SELECT);
}

// Words confirmed earlier, newest first in the history.
inline void StoreHistory(const std::vector<std::string>& words)
{
    KbdQuickWord* store =
        KbdQuickWordSingleton::GetInstance(KbdQuickWordSingleton::QUICK_WORD_MEMORY_FILE);
    ASSERT_NE(store, nullptr);
    store->clearQuickWordString();
    for (const std::string& w : words)
        store->setQuickWordString(const_cast<char*>(w.c_str()));
}

// PLAY, which confirms and ends the keyboard (1); the confirmed text.
inline std::string Confirmed()
{
    EXPECT_EQ(Key(CMD_PLAY), 1);
    return Output();
}

} // namespace kbdhost
