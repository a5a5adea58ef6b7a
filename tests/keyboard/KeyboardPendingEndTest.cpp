// The Chinese layouts' pending spelling ends where the cursor leaves it on
// every road a command takes into a layout, also those that do not pass the
// start menu's record path (which looks at the spelling after each record):
// the layout's own CmdExec, and the start menu's character commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KbdHostFixture.h"
#include "IKeyboardSuggestion.h"
#include "KbdHostSetup.h"
#include "KeyboardStartMenu.h"

namespace
{

using kbdhost::ButtonText;

enum Road {
    LAYOUT_RECORD,   // a command record into the layout's CmdExec
    START_MENU_CHAR, // a character command into the start menu's CmdExec
};

const char* RoadName(Road road)
{
    return road == LAYOUT_RECORD ? "layout record" : "start menu char";
}

void Send(Road road, int code)
{
    if (road == START_MENU_CHAR) {
        m_pVKeyBoardMenu->CmdExec(static_cast<char>(code));
        return;
    }
    _command_buffer record = {};
    record.type = COMMAND_TYPE_KEY;
    record.code = code;
    record.reserved = -1;
    m_pVKeyBoardMenu->CurrentLayout()->CmdExec(&record, nullptr);
}

// One step: a command by name ("HOME", "d1" for the remote's digit 1), "^65"
// to focus control 65, or the label of a key of the layout, focused and
// selected.
void Step(Road road, const std::string& step)
{
    static const struct {
        const char* name;
        int code;
    } kCommands[] = {
        {"HOME", CMD_HOME}, {"END", CMD_END}, {"PAGE_UP", CMD_PAGE_UP}, {"RIGHT", CMD_RIGHT}};
    for (const auto& c : kCommands)
        if (step == c.name)
            return Send(road, c.code);
    if (step.size() == 2 && step[0] == 'd')
        return Send(road, CMD_DIGIT_0 + (step[1] - '0'));
    KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
    ASSERT_NE(layout, nullptr);
    if (step[0] == '^') {
        layout->setFocusBtnId(std::stoi(step.substr(1)));
        return;
    }
    int key = -1;
    for (int i = 0; i < 60 && key < 0; ++i)
        if (ButtonText(i) == step)
            key = i;
    ASSERT_GE(key, 0) << "no key " << step;
    layout->setFocusBtnId(key);
    Send(road, CMD_SELECT);
}

void Play(Road road, const std::vector<std::string>& steps)
{
    for (const std::string& s : steps) {
        SCOPED_TRACE(s);
        ASSERT_NO_FATAL_FAILURE(Step(road, s));
    }
}

bool Blank(const std::string& text)
{
    return text.find_first_not_of(' ') == std::string::npos;
}

using KeyboardPendingEndTest = kbdhost::KeyboardFixture;

const Road kRoads[] = {LAYOUT_RECORD, START_MENU_CHAR};

// A character chosen, a spelling typed after it, the cursor moved away and
// back, a digit: the spelling ended at the move, so the digit chooses
// nothing and the spelling stays as typed text.
TEST_F(KeyboardPendingEndTest, AMoveAwayAndBackEndsTheSpelling)
{
    struct Case {
        int lang;                       // 1 Zhuyin, 2 traditional pinyin, 3 simplified pinyin
        std::vector<std::string> first; // leaves one chosen character
        std::vector<std::string> then;
        const char* typed; // follows the chosen character
    };
    const Case cases[] = {
        {2, {"m", "a", "d1"}, {"z", "h", "o", "n", "g", "HOME", "END", "d1"}, "zhong"},
        {3, {"m", "a", "d1"}, {"z", "h", "o", "n", "g", "PAGE_UP", "END", "d1"}, "zhong"},
        {1, {"ㄇ", "ㄚ", "d1"}, {"ㄓ", "ㄨ", "ㄥ", "HOME", "END", "d1"}, "ㄓㄨㄥ"},
    };
    for (Road road : kRoads) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << RoadName(road) << ", lang " << c.lang << ", " << c.typed);
            ASSERT_NO_FATAL_FAILURE(StartIn(c.lang));
            Play(road, c.first);
            const std::string chosen = kbdhost::LayoutText();
            ASSERT_EQ(chosen.size(), 3u) << "one character chosen: " << chosen;
            Play(road, c.then);
            EXPECT_EQ(kbdhost::Confirmed(), chosen + c.typed);
            closeKeyboard(true);
        }
    }
}

// The rows of the quick bar (the page label and the five candidates) as
// drawn.
std::vector<uint32_t> BarPixels()
{
    const int top = 310, height = 37;
    return kbdhost::SurfaceRows(top, height);
}

// Turning the candidate page (right on the last candidate button) after a
// move: the ended spelling has no candidates left to show, so the bar, blank
// since the move, stays blank as drawn.
TEST_F(KeyboardPendingEndTest, NoPageOfAnEndedSpelling)
{
    struct Case {
        int lang;
        std::vector<std::string> typed; // a spelling with more than one page
    };
    const Case cases[] = {
        {2, {"z", "h", "o", "n", "g"}},
        {1, {"ㄓ", "ㄨ", "ㄥ"}},
    };
    for (Road road : kRoads) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << RoadName(road) << ", lang " << c.lang);
            ASSERT_NO_FATAL_FAILURE(StartIn(c.lang));
            Play(road, c.typed);
            ASSERT_FALSE(Blank(ButtonText(65))) << "a full first page";
            Play(road, {"PAGE_UP", "^65"});
            const std::vector<uint32_t> moved = BarPixels();
            ASSERT_FALSE(moved.empty());
            Play(road, {"RIGHT"});
            for (int control = 60; control <= 65; ++control)
                EXPECT_TRUE(Blank(ButtonText(control)))
                    << "control " << control << " shows [" << ButtonText(control) << "]";
            EXPECT_TRUE(BarPixels() == moved) << "the turn drew a page on the bar";
            closeKeyboard(true);
        }
    }
}

// The page label and the candidate buttons (controls 60-65) as drawn: the
// pixels of each control's rectangle.
std::vector<uint32_t> BarControlsAsDrawn()
{
    KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
    const int width = 1280;
    std::vector<uint32_t> out;
    for (int control = 60; control <= 65; ++control) {
        const DGFocusControl* c = layout->GetContainedControlAt(control);
        const std::vector<uint32_t> rows = kbdhost::SurfaceRows(c->m_y, c->m_h);
        if (rows.size() != size_t(width) * size_t(c->m_h))
            return {};
        for (int y = 0; y < c->m_h; ++y)
            out.insert(out.end(), rows.begin() + y * width + c->m_x,
                       rows.begin() + y * width + c->m_x + c->m_w);
    }
    return out;
}

// Candidates on the bar, then a command that moves the cursor away from
// their spelling: the spelling ends, and the bar as drawn shows no
// candidates any more, as the layout drawn afresh shows it.
TEST_F(KeyboardPendingEndTest, TheBarDropsTheCandidatesOfAnEndedSpelling)
{
    struct Case {
        int lang; // 1 Zhuyin, 2 traditional pinyin, 3 simplified pinyin
        std::vector<std::string> typed;
    };
    const Case cases[] = {
        {3, {"m", "a"}},
        {2, {"m", "a"}},
        {1, {"ㄇ", "ㄚ"}},
    };
    for (Road road : kRoads) {
        for (const Case& c : cases) {
            for (const char* move : {"HOME", "PAGE_UP"}) {
                SCOPED_TRACE(testing::Message()
                             << RoadName(road) << ", lang " << c.lang << ", " << move);
                ASSERT_NO_FATAL_FAILURE(StartIn(c.lang));
                Play(road, c.typed);
                ASSERT_FALSE(Blank(ButtonText(61))) << "candidates on the bar";
                const std::vector<uint32_t> candidates = BarControlsAsDrawn();
                ASSERT_FALSE(candidates.empty());
                Play(road, {move});
                for (int control = 60; control <= 65; ++control)
                    EXPECT_TRUE(Blank(ButtonText(control)))
                        << "control " << control << " holds [" << ButtonText(control) << "]";
                const std::vector<uint32_t> drawn = BarControlsAsDrawn();
                m_pVKeyBoardMenu->CurrentLayout()->Draw(nullptr);
                const std::vector<uint32_t> afresh = BarControlsAsDrawn();
                EXPECT_TRUE(afresh != candidates) << "a bar without candidates looks different";
                EXPECT_TRUE(drawn == afresh) << "the bar still shows the ended candidates";
                closeKeyboard(true);
            }
        }
    }
}

// The host's one suggestion, whatever the text.
class OneSuggestion : public IKeyboardSuggestion
{
public:
    int GetSuggestNum(const char*) override { return 1; }
    const char* GetSuggestString(const char*, int) override { return "sg"; }
    const char* GetSuggestResult(const char*, int) override { return "SG"; }
    void CloseSuggest() override {}
};

// Candidates on the bar, the bar gone on to the host's suggestions (the
// update command), then a move that ends the spelling: the bar keeps the
// suggestion, as drawn.
TEST_F(KeyboardPendingEndTest, TheSuggestionBarStaysWhenTheSpellingEnds)
{
    OneSuggestion provider;
    struct Case {
        int lang;
        std::vector<std::string> typed;
    };
    const Case cases[] = {{3, {"m", "a"}}, {1, {"ㄇ", "ㄚ"}}};
    for (Road road : kRoads) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << RoadName(road) << ", lang " << c.lang);
            kbdhost::Configure();
            inputSuggest(&provider);
            readWritelangId(c.lang, true);
            kbdhost::Start();
            ASSERT_NE(m_pVKeyBoardMenu->CurrentLayout(), nullptr);
            Play(road, c.typed);
            ASSERT_FALSE(Blank(ButtonText(61))) << "candidates on the bar";
            Send(road, CMD_UPDATE);
            ASSERT_EQ(ButtonText(61), "sg");
            const std::vector<uint32_t> suggestion = BarControlsAsDrawn();
            Play(road, {"HOME"});
            EXPECT_EQ(ButtonText(61), "sg");
            EXPECT_TRUE(BarControlsAsDrawn() == suggestion) << "the bar was drawn over";
            closeKeyboard(true);
        }
    }
}

} // namespace
