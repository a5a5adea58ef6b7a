// The cursor moved between typing and choosing, through the entry functions
// as a host drives them: the Chinese layouts' pending spelling, the Latin
// layouts' accent bar and the quick bar carried into a layout that does not
// show it. Checked on the confirmed text.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "KbdHostFixture.h"
#include "KbdHostSetup.h"
#include "KbdQuickWord.h"
#include "KeyboardStartMenu.h"
#include "Platform_Lib/Graphics/TextButton.h"

namespace
{

using kbdhost::Confirmed;
using kbdhost::Key;
using kbdhost::LayoutText;
using kbdhost::StoreHistory;

// One step of a sequence: a command by name ("HOME", "d1" for the remote's
// digit 1, "@62" for OK on control 62, "^66" to focus control 66) or the
// label of a key of the layout now shown, which is focused and selected.
int Step(const std::string& step)
{
    static const struct {
        const char* name;
        int code;
    } kCommands[] = {{"HOME", CMD_HOME},       {"END", CMD_END},
                     {"PAGE_UP", CMD_PAGE_UP}, {"PAGE_DOWN", CMD_PAGE_DOWN},
                     {"STOP", CMD_STOP},       {"GREEN", CMD_GREEN},
                     {"RED", CMD_RED},         {"PLAY", CMD_PLAY},
                     {"LEFT", CMD_LEFT},       {"RIGHT", CMD_RIGHT},
                     {"OK", CMD_SELECT}};
    for (const auto& c : kCommands)
        if (step == c.name)
            return Key(c.code);
    if (step.size() == 2 && step[0] == 'd' && step[1] >= '0' && step[1] <= '9')
        return Key(CMD_DIGIT_0 + (step[1] - '0'));
    KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
    if (!layout) {
        ADD_FAILURE() << "no layout for " << step;
        return -1;
    }
    if (step[0] == '^') {
        layout->setFocusBtnId(atoi(step.c_str() + 1));
        return 0;
    }
    return kbdhost::OkOnKey(layout, step);
}

void Play(const std::vector<std::string>& steps)
{
    for (const std::string& s : steps) {
        SCOPED_TRACE(s);
        ASSERT_EQ(Step(s), 0);
    }
}

// "$" in a pattern stands for the text the sequence's first part left.
std::string Expand(const std::string& pattern, const std::string& first)
{
    std::string out;
    for (char c : pattern)
        out += c == '$' ? first : std::string(1, c);
    return out;
}

class KeyboardPendingInputTest : public kbdhost::KeyboardFixture
{
protected:
    void StartIn(int lang)
    {
        kbdhost::Configure();
        readWritelangId(lang, true);
        kbdhost::Start();
        ASSERT_NE(m_pVKeyBoardMenu, nullptr);
    }
};

// A character chosen, then a spelling typed after it, the cursor moved into
// or before the spelling, then a choice, a symbol or a delete. The spelling
// ends where the cursor leaves it: its letters stay as typed text and
// nothing before them is taken.
TEST_F(KeyboardPendingInputTest, MovingTheCursorEndsThePendingSpelling)
{
    struct Case {
        int lang;                       // 1 Zhuyin, 2 traditional pinyin, 3 simplified pinyin
        std::vector<std::string> first; // leaves one chosen character
        std::vector<std::string> then;
        const char* expected; // "$": the chosen character
    };
    const Case cases[] = {
        // Traditional pinyin: ma, 1, zhong, a move, 1.
        {2, {"m", "a", "d1"}, {"z", "h", "o", "n", "g", "HOME", "d1"}, "$zhong"},
        {2, {"m", "a", "d1"}, {"z", "h", "o", "n", "g", "PAGE_UP", "d1"}, "$zhong"},
        {2, {"m", "a", "d1"}, {"z", "h", "o", "n", "g", "HOME", "@61"}, "$zhong"},
        {3, {"m", "a", "d1"}, {"z", "h", "o", "n", "g", "HOME", "d1"}, "$zhong"},
        {3, {"m", "a", "d1"}, {"z", "h", "o", "n", "g", "PAGE_UP", "d1"}, "$zhong"},
        // Pinyin: hao pending, the cursor before it, STOP deletes the
        // character after the cursor as with no spelling.
        {3, {"n", "i", "d1"}, {"h", "a", "o", "PAGE_UP", "PAGE_UP", "PAGE_UP", "STOP"}, "$ao"},
        {2, {"n", "i", "d1"}, {"h", "a", "o", "PAGE_UP", "PAGE_UP", "PAGE_UP", "STOP"}, "$ao"},
        // A letter after the move starts a new spelling at the cursor; the
        // delete key takes its letter back.
        {2, {"m", "a", "d1"}, {"z", "h", "PAGE_UP", "a", "@44"}, "$zh"},
        // Zhuyin: ㄊㄚ, 1, ㄏ pending, a move, ㄠ starts anew at the cursor.
        {1, {"ㄊ", "ㄚ", "d1"}, {"ㄏ", "HOME", "ㄠ", "STOP"}, "$ㄏ"},
        {1, {"ㄊ", "ㄚ", "d1"}, {"ㄏ", "PAGE_UP", "ㄠ", "STOP"}, "$ㄏ"},
        {1, {"ㄊ", "ㄚ", "d1"}, {"ㄏ", "PAGE_UP", "ㄠ"}, "$ㄠㄏ"},
        // Zhuyin: ㄇㄚ, 1, ㄓㄨㄥ, a move, 1.
        {1, {"ㄇ", "ㄚ", "d1"}, {"ㄓ", "ㄨ", "ㄥ", "HOME", "d1"}, "$ㄓㄨㄥ"},
        {1, {"ㄇ", "ㄚ", "d1"}, {"ㄓ", "ㄨ", "ㄥ", "PAGE_UP", "d1"}, "$ㄓㄨㄥ"},
        {1, {"ㄇ", "ㄚ", "d1"}, {"ㄓ", "ㄨ", "ㄥ", "PAGE_UP", "@61"}, "$ㄓㄨㄥ"},
        {1, {"ㄇ", "ㄚ", "d1"}, {"ㄓ", "ㄨ", "ㄥ", "PAGE_UP", "STOP"}, "$ㄓㄨ"},
        // The cursor moved on the focused edit box with the arrows.
        {2, {"m", "a", "d1"}, {"z", "h", "o", "n", "g", "^66", "LEFT", "d1"}, "$zhong"},
        {1, {"ㄊ", "ㄚ", "d1"}, {"ㄏ", "^66", "LEFT", "^22", "OK", "STOP"}, "$ㄏ"},
        // Moved away and back: the spelling stays ended.
        {2, {"m", "a", "d1"}, {"z", "h", "PAGE_UP", "PAGE_DOWN", "d1"}, "$zh"},
        // A move that leaves the cursor where it is ends nothing.
        {2, {"m", "a", "d1"}, {"z", "h", "o", "n", "g", "END", "STOP"}, "$zhon"},
    };
    for (const Case& c : cases) {
        std::string steps;
        for (const std::string& s : c.then)
            steps += s + " ";
        SCOPED_TRACE(testing::Message() << "lang " << c.lang << ": " << steps);
        StartIn(c.lang);
        Play(c.first);
        const std::string chosen = LayoutText();
        ASSERT_EQ(chosen.size(), 3u) << "one character chosen: " << chosen;
        Play(c.then);
        EXPECT_EQ(Confirmed(), Expand(c.expected, chosen));
        closeKeyboard(true);
    }
}

// What the pending spelling does without a move stays as it was.
TEST_F(KeyboardPendingInputTest, WithoutAMoveTheSpellingIsReplaced)
{
    struct Case {
        int lang;
        std::vector<std::string> steps;
        size_t bytes; // of the confirmed text: Han characters only
    };
    const Case cases[] = {
        {2, {"m", "a", "d1", "z", "h", "o", "n", "g", "d1"}, 6},
        {3, {"m", "a", "d1", "z", "h", "o", "n", "g", "d1"}, 6},
        {1, {"ㄇ", "ㄚ", "d1", "ㄓ", "ㄨ", "ㄥ", "d1"}, 6},
        {1, {"ㄇ", "ㄚ", "d1", "ㄓ", "ㄨ", "ㄥ", "@61"}, 6},
        // Typed after a move, chosen without one: only the new spelling goes.
        {2, {"m", "a", "d1", "HOME", "n", "i", "d1"}, 6},
        {1, {"ㄇ", "ㄚ", "d1", "HOME", "ㄊ", "ㄚ", "d1"}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        StartIn(c.lang);
        Play(c.steps);
        const std::string text = Confirmed();
        EXPECT_EQ(text.size(), c.bytes) << text;
        for (unsigned char b : text)
            EXPECT_GE(b, 0x80) << text;
        closeKeyboard(true);
    }
}

// The accent bar offers the variants of the letter just typed; once the
// cursor has moved it offers nothing and typing a variant does nothing.
TEST_F(KeyboardPendingInputTest, AccentsAreOfferedOnlyWhereTheLetterWasTyped)
{
    struct Case {
        std::vector<std::string> steps;
        const char* expected;
    };
    const Case cases[] = {
        {{"x", "a", "@62"}, "xá"},
        {{"x", "a", "PAGE_UP", "@62"}, "xa"},
        {{"x", "a", "HOME", "@62"}, "xa"},
        {{"x", "a", "PAGE_UP", "PAGE_DOWN", "@62"}, "xa"},
        {{"x", "a", "^66", "LEFT", "@62"}, "xa"},
        {{"x", "e", "HOME", "@61"}, "xe"},
        // The bar is offered again by the next accent key, where it is typed.
        {{"x", "a", "HOME", "e", "@62"}, "éxa"},
        // A plain letter typed after the move: nothing from the bar.
        {{"x", "a", "HOME", "b", "@62"}, "bxa"},
    };
    for (const Case& c : cases) {
        std::string steps;
        for (const std::string& s : c.steps)
            steps += s + " ";
        SCOPED_TRACE(steps);
        StartIn(0);
        Play(c.steps);
        EXPECT_EQ(Confirmed(), c.expected);
        closeKeyboard(true);
    }
}

// The quick bar carried from a Chinese layout into one that has no
// candidates, and a bar blanked in the Latin layout: OK on each of the five
// bar buttons types exactly the word the button shows (behind its "n."),
// and nothing on a blank button.
TEST_F(KeyboardPendingInputTest, TheBarTypesOnlyWhatItShows)
{
    struct Case {
        int lang;
        std::vector<std::string> steps;
        bool blank; // the bar shows nothing at all
    };
    const Case cases[] = {
        {2, {"n", "i", "d1", "GREEN"}, false},        // pinyin to the Latin layout
        {3, {"n", "i", "d1", "RED"}, false},          // pinyin into the symbols
        {1, {"ㄊ", "ㄚ", "d1", "RED"}, false},        // Zhuyin into the symbols
        {1, {"ㄊ", "ㄚ", "d1", "RED", "RED"}, false}, // and on to lower case
        {0, {"x", "a", "b"}, true},                   // accents offered, then withdrawn
        {0, {"x", "a", "STOP"}, true},
        {0, {"x", "a", "HOME"}, true},
    };
    for (const Case& c : cases) {
        std::string steps;
        for (const std::string& s : c.steps)
            steps += s + " ";
        SCOPED_TRACE(testing::Message() << "lang " << c.lang << ": " << steps);
        StoreHistory({"bbb", "cc"});
        StartIn(c.lang);
        Play(c.steps);
        std::string expected = LayoutText();
        int words = 0;
        for (int i = 61; i <= 65; ++i) {
            auto* button = dynamic_cast<DGAbstractTextButton*>(
                m_pVKeyBoardMenu->CurrentLayout()->GetContainedControlAt(i));
            ASSERT_NE(button, nullptr);
            const char* text = button->GetTextString(FOCUS_STATUS_NORMAL);
            std::string shown = text ? text : "";
            if (shown.find_first_not_of(' ') != std::string::npos) {
                ++words;
                ASSERT_GE(shown.size(), 2u);
                EXPECT_EQ(shown.substr(0, 2), std::to_string(i - 60) + ".");
                expected += shown.substr(2);
            }
            Step("@" + std::to_string(i));
            EXPECT_EQ(LayoutText(), expected) << "button " << i << " shows [" << shown << "]";
        }
        EXPECT_EQ(words, c.blank ? 0 : 2);
        EXPECT_EQ(Confirmed(), expected);
        closeKeyboard(true);
    }
}

// The history a viewer sees is still typed from the bar.
TEST_F(KeyboardPendingInputTest, AShownHistoryWordIsTyped)
{
    StoreHistory({"bbb", "cc"});
    StartIn(0);
    Play({"@10", "@62"}); // Input history, then its second word
    EXPECT_EQ(Confirmed(), "bbb");
}

} // namespace
