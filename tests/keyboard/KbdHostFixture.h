// The fixture of the in-process keyboard tests: the host's objects handed to
// the keyboard before each test, and after it whatever keyboard is left
// closed and the hand-over globals back at their initial values.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "KbdHostSetup.h"
#include "KeyboardStartMenu.h"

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
};

// PLAY, which confirms and ends the keyboard (1); the confirmed text.
inline std::string Confirmed()
{
    EXPECT_EQ(Key(CMD_PLAY), 1);
    return Output();
}

} // namespace kbdhost
