// A viewer with a remote, checked in the drawn pixels after every press: the
// caret's blink draws only inside the edit box's text window and its off
// phase leaves the box as it was, and the candidate bar shows what the layout
// drawn afresh shows (no candidates of a spelling that has ended).
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "KbdHostFixture.h"
#include "KbdHostSetup.h"
#include "KeyboardStartMenu.h"
#include "VtableSlot.h"

namespace
{

using kbdhost::Key;

const int kWidth = 1280;

// The pixels of a control's rectangle as they stand.
std::vector<uint32_t> ControlPixels(const DGFocusControl* c)
{
    std::vector<uint32_t> out;
    const std::vector<uint32_t> rows = kbdhost::SurfaceRows(c->m_y, c->m_h);
    if (rows.size() != size_t(kWidth) * size_t(c->m_h))
        return out;
    for (int y = 0; y < c->m_h; ++y)
        out.insert(out.end(), rows.begin() + y * kWidth + c->m_x,
                   rows.begin() + y * kWidth + c->m_x + c->m_w);
    return out;
}

// The bar (the label 60 and the buttons 61-65) as drawn.
std::vector<uint32_t> BarPixels(KeyboardSubAbstractMenu* layout)
{
    std::vector<uint32_t> out;
    for (int control = 60; control <= 65; ++control) {
        const std::vector<uint32_t> one = ControlPixels(layout->GetContainedControlAt(control));
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

// One blink on and off through the host's timer entry: what is wrong with it
// as drawn; empty when nothing. The on phase draws only on the underline row
// inside the text window, and the off phase leaves the box as it was.
std::string BlinkFault()
{
    KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
    ExtraEditBox* box = layout->m_pEditBox;
    if (!box->m_cursor.m_bCursorPhase)
        drawCursor(); // the caret shown: off first
    const int top = box->m_y, height = box->m_h;
    const std::vector<uint32_t> before = kbdhost::SurfaceRows(top, height);
    drawCursor();
    const std::vector<uint32_t> on = kbdhost::SurfaceRows(top, height);
    drawCursor();
    const std::vector<uint32_t> off = kbdhost::SurfaceRows(top, height);
    if (before.empty() || on.size() != before.size() || off.size() != before.size())
        return "the surface cannot be read";
    const KbdEditText& edit = box->m_edit;
    const int left = edit.LineX(), right = edit.LineX() + edit.LineWidth();
    for (size_t i = 0; i < before.size(); ++i) {
        const int x = int(i % kWidth), y = top + int(i / kWidth);
        if (on[i] != before[i] && (y != box->m_cursor.m_nUnderlineY || x < left || x >= right))
            return "the on phase drew at " + std::to_string(x) + "," + std::to_string(y) +
                   ", outside the text window " + std::to_string(left) + "-" +
                   std::to_string(right - 1) + " of row " +
                   std::to_string(box->m_cursor.m_nUnderlineY);
        if (off[i] != before[i])
            return "the off phase left pixel " + std::to_string(x) + "," + std::to_string(y) +
                   " changed";
    }
    return "";
}

// The bar as drawn differs from the layout drawn afresh (which then stands).
std::string BarFault()
{
    KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
    std::vector<std::vector<uint32_t>> drawn;
    for (int control = 60; control <= 65; ++control)
        drawn.push_back(ControlPixels(layout->GetContainedControlAt(control)));
    // The label's focus state is set by the whole layout's drawing alone:
    // the label is compared in the state it was drawn in.
    DGFocusControl* label = layout->GetContainedControlAt(60);
    const int state = label->m_status;
    layout->Draw(nullptr);
    if (label->m_status != state) {
        label->SetFocus(state);
        layout->DrawControl(60);
    }
    std::string why;
    for (int control = 60; control <= 65; ++control) {
        const std::vector<uint32_t> afresh = ControlPixels(layout->GetContainedControlAt(control));
        int differ = 0;
        for (size_t i = 0; i < afresh.size() && i < drawn[control - 60].size(); ++i)
            differ += afresh[i] != drawn[control - 60][i];
        if (differ)
            why += " control " + std::to_string(control) + " [" + kbdhost::ButtonText(control) +
                   "] " + std::to_string(differ) + " pixels";
    }
    if (!why.empty())
        return "the bar as drawn is not the bar drawn afresh:" + why;
    return "";
}

class KeyboardBlinkBarTest : public kbdhost::KeyboardFixture
{
protected:
    static void Start(int style, int lang, unsigned length)
    {
        kbdhost::Configure();
        readWritelangId(lang, true);
        _kbd_style_btn s = _kbd_style_btn(style);
        inputKbdstyle(&s);
        inputStrLength = length;
        kbdhost::Start();
    }
};

const int kMoves[] = {CMD_HOME,   CMD_END,     CMD_PAGE_UP, CMD_PAGE_DOWN, CMD_RED,  CMD_GREEN,
                      CMD_YELLOW, CMD_BLUE,    CMD_UP,      CMD_DOWN,      CMD_LEFT, CMD_RIGHT,
                      CMD_SELECT, CMD_DIGIT_1, CMD_DIGIT_2, CMD_DIGIT_0,   CMD_STOP, CMD_BACKSPACE,
                      54,         CMD_UPDATE};

// The sessions in parts (one a session by default), one case each, so
// shards share them out.
const int kKeyboardBlinkBarSessionsParts = 16;

class KeyboardBlinkBarSessions : public KeyboardBlinkBarTest,
                                 public testing::WithParamInterface<int>
{
};

// Random sessions (the same on every run; KBD_BLINK_SESSIONS asks for more)
// in the styles 0, 3, 4, 5 and 6, each input method first and length limits
// from none to long, typing long runs and moving through them: after every
// press the blink and the bar are as the viewer must see them.
TEST_P(KeyboardBlinkBarSessions, EveryPressBlinksInsideAndBarsAsDrawnAfresh)
{
    const char* sessions = getenv("KBD_BLINK_SESSIONS");
    const int seeds = sessions ? atoi(sessions) : 16;
    const int first = seeds * GetParam() / kKeyboardBlinkBarSessionsParts,
              end = seeds * (GetParam() + 1) / kKeyboardBlinkBarSessionsParts;
    if (first == end)
        GTEST_SKIP() << "no session in this part";
    int checked = 0;
    for (int seed = first; seed < end; ++seed) {
        std::mt19937 rng(seed);
        const int styles[] = {0, 0, 3, 4, 5, 6};
        const int style = styles[rng() % 6];
        const int lang = int(rng() % 5) - 1;
        const unsigned lengths[] = {0, 1, 2, 6, 255, 60};
        const unsigned length = lengths[rng() % 6];
        Start(style, lang, length);
        ASSERT_NE(m_pVKeyBoardMenu, nullptr);
        std::string log = "style " + std::to_string(style) + " lang " + std::to_string(lang) +
                          " length " + std::to_string(length) + ":";
        for (int step = 0; step < 250; ++step) {
            KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
            ASSERT_NE(layout, nullptr);
            int r;
            const unsigned pick = rng() % 12;
            if (pick < 6) {
                // A key of the layout: letters most often, a bar button or
                // an on-screen function button now and then.
                int control = pick < 4 ? 11 + int(rng() % 28) : int(rng() % 57);
                if (pick == 5 && rng() % 2)
                    control = 61 + int(rng() % 5);
                if (rng() % 25 == 0)
                    control = 67 + int(rng() % 3);
                if (rng() % 40 == 0)
                    control = 66;
                log += " @" + std::to_string(control);
                layout->setFocusBtnId(control);
                layout->Draw(nullptr); // the focus as set, drawn
                r = Key(CMD_SELECT);
            } else if (pick == 6) {
                layout->setFocusBtnId(66);
                layout->Draw(nullptr);
                const int code = rng() % 2 ? CMD_LEFT : CMD_RIGHT;
                log += code == CMD_LEFT ? " ^66<" : " ^66>";
                r = Key(code);
            } else {
                const int code = kMoves[rng() % (sizeof kMoves / sizeof kMoves[0])];
                log += " k" + std::to_string(code);
                r = Key(code);
            }
            if (r != 0 || !m_pVKeyBoardMenu->CurrentLayout()) {
                closeKeyboard(step % 2 == 0);
                Start(style, lang, length);
                log += " |restart|";
                continue;
            }
            std::string fault = BlinkFault();
            if (fault.empty())
                fault = BarFault();
            if (!fault.empty()) {
                ADD_FAILURE() << fault << "\n  text [" << kbdhost::LayoutText() << "] cursor "
                              << m_pVKeyBoardMenu->CurrentLayout()->getCursorPos() << "\n  after "
                              << log;
                break;
            }
            ++checked;
        }
        closeKeyboard(true);
    }
    printf("%d presses checked in %d sessions\n", checked, end - first);
    EXPECT_GT(checked, (end - first) * 100);
}

INSTANTIATE_TEST_SUITE_P(Parts, KeyboardBlinkBarSessions,
                         testing::Range(0, kKeyboardBlinkBarSessionsParts));

// A spelling typed before a chosen character, then every remote key that
// moves the cursor away from it: the spelling ends, the bar shows no
// candidates (as drawn, and as the layout drawn afresh shows it), a digit
// chooses nothing, and the blink stays inside the box.
TEST_F(KeyboardBlinkBarTest, EveryMoveEndsTheSpellingOnTheBar)
{
    struct Case {
        int lang; // 1 Zhuyin, 2 traditional pinyin, 3 simplified pinyin
        std::vector<std::string> first, spelling;
    };
    const Case cases[] = {
        {2, {"m", "a"}, {"z", "h", "o", "n", "g"}},
        {3, {"m", "a"}, {"h", "a", "o"}},
        {1, {"ㄇ", "ㄚ"}, {"ㄓ", "ㄨ", "ㄥ"}},
    };
    const struct {
        const char* name;
        int code;
        bool onBox; // on the focused edit box
    } moves[] = {
        {"HOME", CMD_HOME, false},       {"END", CMD_END, false},
        {"PAGE_UP", CMD_PAGE_UP, false}, {"PAGE_DOWN", CMD_PAGE_DOWN, false},
        {"LEFT", CMD_LEFT, true},        {"RIGHT", CMD_RIGHT, true},
    };
    for (const Case& c : cases) {
        for (const auto& move : moves) {
            SCOPED_TRACE(testing::Message() << "lang " << c.lang << ", " << move.name);
            ASSERT_NO_FATAL_FAILURE(StartIn(c.lang));
            KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
            for (const std::string& key : c.first)
                kbdhost::OkOnKey(layout, key);
            ASSERT_EQ(Key(CMD_DIGIT_1), 0);
            ASSERT_EQ(Key(CMD_HOME), 0);
            for (const std::string& key : c.spelling)
                kbdhost::OkOnKey(layout, key);
            ASSERT_FALSE(kbdhost::ButtonText(61).find_first_not_of(' ') == std::string::npos)
                << "candidates on the bar";
            const int cursor = layout->getCursorPos();
            if (move.onBox) {
                layout->setFocusBtnId(66);
                layout->Draw(nullptr);
            }
            ASSERT_EQ(Key(move.code), 0);
            ASSERT_EQ(m_pVKeyBoardMenu->CurrentLayout(), layout);
            ASSERT_NE(layout->getCursorPos(), cursor) << "the cursor moved";
            for (int control = 61; control <= 65; ++control)
                EXPECT_TRUE(kbdhost::ButtonText(control).find_first_not_of(' ') ==
                            std::string::npos)
                    << "control " << control << " shows [" << kbdhost::ButtonText(control) << "]";
            EXPECT_EQ(BlinkFault(), "");
            EXPECT_EQ(BarFault(), "");
            const std::string text = kbdhost::LayoutText();
            ASSERT_EQ(Key(CMD_DIGIT_1), 0);
            EXPECT_EQ(kbdhost::LayoutText(), text) << "a digit chose from an ended spelling";
            closeKeyboard(true);
        }
    }
}

// Long texts of wide and narrow characters in the shown and masked styles,
// walked through with HOME, END and the page keys, the text window ending at
// the cursor on the way: at every place the blink draws inside the window and
// the off phase leaves the box as it was.
TEST_F(KeyboardBlinkBarTest, BlinkInsideAtEveryPlaceOfALongText)
{
    struct Case {
        int style, lang;
        std::vector<std::string> unit; // keys that type one character
        int count;
    };
    const Case cases[] = {
        {0, 0, {"a"}, 60},
        {0, 0, {"W"}, 50},
        {0, 3, {"m", "a", "d1"}, 40},
        {0, 1, {"ㄇ", "ㄚ", "d1"}, 40},
        {5, 3, {"m", "a", "d1"}, 40},
        {6, 0, {"w"}, 60},
        {5, 0, {"i"}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << ", lang " << c.lang << ", "
                                        << c.unit[0] << " x " << c.count);
        Start(c.style, c.lang, 255);
        ASSERT_NE(m_pVKeyBoardMenu, nullptr);
        KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
        ASSERT_NE(layout, nullptr);
        for (int i = 0; i < c.count; ++i)
            for (const std::string& key : c.unit) {
                if (key == "d1")
                    ASSERT_EQ(Key(CMD_DIGIT_1), 0);
                else if (key == "W")
                    ASSERT_EQ((layout->setFocusBtnId(54), Key(CMD_SELECT)), 0) << "case";
                else
                    kbdhost::OkOnKey(m_pVKeyBoardMenu->CurrentLayout(), key);
            }
        layout = m_pVKeyBoardMenu->CurrentLayout();
        const int length = layout->getCursorPos();
        ASSERT_GE(length, c.count);
        std::vector<int> codes = {CMD_HOME};
        codes.insert(codes.end(), size_t(length), CMD_PAGE_DOWN);
        codes.push_back(CMD_END);
        codes.insert(codes.end(), size_t(length), CMD_PAGE_UP);
        int places = 0;
        for (int code : codes) {
            ASSERT_EQ(Key(code), 0);
            const std::string fault = BlinkFault();
            ASSERT_EQ(fault, "") << "cursor " << layout->getCursorPos() << " of " << length;
            ++places;
        }
        EXPECT_EQ(places, 2 * length + 2);
        closeKeyboard(true);
    }
}

// What the end of a pinyin spelling leaves alone: a delete inside it keeps
// the rest of it pending (its candidates on the bar, a digit chooses one in
// its place), and a move after a choice keeps the bar's last candidates, from
// which a digit chooses again at the cursor's new place.
TEST_F(KeyboardBlinkBarTest, DeletesAndMovesAfterAChoiceKeepWhatTheBarShows)
{
    struct Case {
        int lang;
        std::vector<std::string> typed; // the last letter deleted again
    };
    const Case cases[] = {{2, {"m", "a", "o"}}, {3, {"m", "a", "o"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lang " << c.lang);
        ASSERT_NO_FATAL_FAILURE(StartIn(c.lang));
        KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
        for (const std::string& key : c.typed)
            kbdhost::OkOnKey(layout, key);
        ASSERT_EQ(Key(CMD_STOP), 0);
        const std::string shown = kbdhost::ButtonText(61);
        const size_t label = shown.find("1.");
        ASSERT_NE(label, std::string::npos) << "candidates on the bar: [" << shown << "]";
        EXPECT_EQ(BarFault(), "");
        ASSERT_EQ(Key(CMD_DIGIT_1), 0);
        const std::string first = shown.substr(label + 2);
        EXPECT_EQ(kbdhost::LayoutText(), first) << "the rest replaced by the candidate";
        // The bar keeps the last candidates; a move keeps them too.
        ASSERT_EQ(kbdhost::ButtonText(61), shown);
        ASSERT_EQ(Key(CMD_HOME), 0);
        EXPECT_EQ(kbdhost::ButtonText(61), shown) << "the move dropped the kept candidates";
        EXPECT_EQ(BarFault(), "");
        ASSERT_EQ(Key(CMD_DIGIT_1), 0);
        EXPECT_EQ(kbdhost::LayoutText(), first + first) << "chosen again at the start";
        closeKeyboard(true);
    }
}

// A spelling on the bar, then a key that leaves the layout: the colour keys
// keep the spelling as typed text, the on-screen function buttons drop it;
// either way the next layout's bar shows no candidates, as drawn and as
// drawn afresh.
TEST_F(KeyboardBlinkBarTest, LeavingTheLayoutKeepsOrDropsTheSpelling)
{
    struct Case {
        int lang;
        std::vector<std::string> spelling;
        std::string typed; // the spelling as text
    };
    const Case cases[] = {
        {2, {"m", "a"}, "ma"},
        {3, {"m", "a"}, "ma"},
        {1, {"ㄇ", "ㄚ"}, "ㄇㄚ"},
    };
    const struct {
        const char* name;
        int code;    // a remote key, or
        int control; // OK on this control
        bool kept;
    } leaves[] = {
        {"RED", CMD_RED, -1, true},
        {"GREEN", CMD_GREEN, -1, true},
        {"OK on 67", 0, 67, false},
        {"OK on 68", 0, 68, false},
    };
    for (const Case& c : cases) {
        for (const auto& leave : leaves) {
            SCOPED_TRACE(testing::Message() << "lang " << c.lang << ", " << leave.name);
            ASSERT_NO_FATAL_FAILURE(kbdhost::StoreHistory({})); // no "n." words
            ASSERT_NO_FATAL_FAILURE(StartIn(c.lang));
            KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
            for (const std::string& key : c.spelling)
                kbdhost::OkOnKey(layout, key);
            ASSERT_EQ(kbdhost::LayoutText(), c.typed);
            std::vector<std::string> candidates;
            for (int control = 61; control <= 65; ++control)
                candidates.push_back(kbdhost::ButtonText(control));
            ASSERT_NE(candidates[0].find("1."), std::string::npos) << "candidates on the bar";
            if (leave.control >= 0) {
                layout->setFocusBtnId(leave.control);
                layout->Draw(nullptr);
                ASSERT_EQ(Key(CMD_SELECT), 0);
            } else {
                ASSERT_EQ(Key(leave.code), 0);
            }
            ASSERT_NE(m_pVKeyBoardMenu->CurrentLayout(), nullptr);
            EXPECT_EQ(kbdhost::LayoutText(), leave.kept ? c.typed : "");
            for (int control = 61; control <= 65; ++control) {
                const std::string shown = kbdhost::ButtonText(control);
                EXPECT_TRUE(shown.find_first_not_of(' ') == std::string::npos ||
                            shown != candidates[size_t(control - 61)])
                    << "control " << control << " shows [" << shown << "]";
            }
            EXPECT_EQ(BarFault(), "");
            closeKeyboard(true);
        }
    }
}

// The layout base's own virtual operations follow one another in the order
// the layouts are built against, and the hook run after every command comes
// after all of them, so that none of theirs moves.
TEST(KeyboardLayoutSlots, OwnVirtualsInOrderAndTheHookLast)
{
    using M = KeyboardSubAbstractMenu;
    const int slots[] = {
        SlotOf(&M::toggleCursor),
        SlotOf(&M::setString),
        SlotOf(&M::getString),
        SlotOf(&M::dealCmdDelete),
        SlotOf(&M::dealCmdClear),
        SlotOf(&M::DefMenuProcRed),
        SlotOf(&M::DefMenuProcUpdate),
        SlotOf(&M::DefMenuProcZoom),
        SlotOf(&M::DefMenuProcCaseLower),
        SlotOf(&M::DefMenuProcCaseUpper),
        SlotOf(&M::OnSelectChangeStateBtn),
        SlotOf(&M::OnSelectQuickBtn),
        SlotOf(&M::OnSelectFuncBtn),
        SlotOf(&M::OnSelectDefBtn),
        SlotOf(static_cast<int (M::*)(char)>(&M::SubDefMenuProc)),
        SlotOf(static_cast<int (M::*)(_command_buffer*)>(&M::SubDefMenuProc)),
        SlotOf(&M::GetKeyMappingBtnID),
        SlotOf(&M::OnSelectEuropeLangIndex),
        SlotOf(&M::getInputstringNum),
        SlotOf(&M::ReflashTextUIByEuropeLanguageSymbol),
        SlotOf(&M::ShowCommonData),
        SlotOf(&M::ShowEuropeLangData),
        SlotOf(&M::GetEuropeLangData),
        SlotOf(&M::GetCommonData),
        SlotOf(&M::ShowHistory),
        SlotOf(&M::ShowSuggest),
        SlotOf(&M::ShowHanZiText),
        SlotOf(&M::ReflashEuropeLangSwicthFocus),
        SlotOf(&M::ReflashKbdQuickBar),
        SlotOf(&M::DrawTitleControlBar),
        SlotOf(&M::Pageup_Pagedown),
        SlotOf(&M::AddReferenceIndexChange),
        SlotOf(&M::ShowReference),
        SlotOf(&M::ClearInputStringInEditbox),
        SlotOf(&M::ExamHanziCircleFlag),
        SlotOf(&M::AfterCommand),
    };
    ASSERT_GT(slots[0], SlotOf(static_cast<int (DGContainerMenu::*)(_command_buffer*)>(
                            &DGContainerMenu::DefMenuProc)));
    for (size_t i = 1; i < sizeof slots / sizeof slots[0]; ++i)
        EXPECT_EQ(slots[i], slots[0] + int(i)) << "operation " << i << " of the table";
}

} // namespace
