// A viewer with a remote against the keyboard, through the entry functions:
// sequences of keys and on-screen keys in every layout and style, and after
// each press what the viewer sees of the edit box (the visible window holds
// the cursor, the caret stands where the next character goes).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "KbdHostFixture.h"
#include "KbdHostSetup.h"
#include "KbdQuickWord.h"
#include "IKeyboardSuggestion.h"
#include "KeyboardStartMenu.h"
#include "Platform_Lib/Graphics/TextButton.h"

namespace
{

using kbdhost::ButtonText;
using kbdhost::Key;
using kbdhost::LayoutText;
using kbdhost::StoreHistory;

std::vector<std::string> Chars(const std::string& text)
{
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        size_t n =
            std::min(kbdhost::CharLength(static_cast<unsigned char>(text[at])), text.size() - at);
        out.push_back(text.substr(at, n));
        at += n;
    }
    return out;
}

// How the box draws the character at index i of the text: itself, or in
// the masked styles a star unless it stands just before the cursor.
std::string Drawn(const KbdEditText& edit, const std::vector<std::string>& text, int i, int cursor)
{
    return edit.ShowKeys() || i == cursor - 1 ? text[i] : "*";
}

// Stars a masked box of this line width shows of a long text.
int StarsThatFit(ExtraEditBox* box)
{
    const int star = box->GetStrWidth(const_cast<char*>("*"));
    int n = 0;
    while (star > 0 && (n + 1) * star < box->m_edit.LineWidth() - 14)
        ++n;
    return n;
}

// What is wrong with the edit box as the viewer sees it; empty when nothing.
std::string WindowFault()
{
    KeyboardSubAbstractMenu* layout =
        m_pVKeyBoardMenu ? m_pVKeyBoardMenu->CurrentLayout() : nullptr;
    if (!layout || !layout->m_pEditBox)
        return "";
    ExtraEditBox* box = layout->m_pEditBox;
    const KbdEditText& edit = box->m_edit;
    const std::vector<std::string> text = Chars(LayoutText());
    const std::vector<std::string> shown = Chars(edit.Display());
    const int first = edit.FirstVisible();
    const int cursor = box->GetCursorIndex();
    std::string why;
    if (first < 0 || first > int(text.size()))
        return "first visible " + std::to_string(first) + " outside the text";
    if (std::string(box->m_text) != edit.Display())
        return "the box draws [" + std::string(box->m_text) + "], its window is [" +
               edit.Display() + "]";
    for (size_t i = 0; i < shown.size(); ++i)
        if (first + i >= text.size() || Drawn(edit, text, first + i, cursor) != shown[i])
            return "the window [" + std::string(edit.Display()) + "] is not the text from " +
                   std::to_string(first) + " of [" + LayoutText() + "], cursor " +
                   std::to_string(cursor);
    if (cursor < first || cursor > first + int(shown.size()))
        return "cursor " + std::to_string(cursor) + " outside the window " + std::to_string(first) +
               "+" + std::to_string(shown.size()) + " [" + edit.Display() + "] of [" +
               LayoutText() + "]";
    // A masked text that fits, or the cursor at its end: the last stars
    // that fit, as ever.
    const int stars = StarsThatFit(box);
    if (!edit.ShowKeys() && (cursor == int(text.size()) || int(text.size()) <= stars) &&
        first != std::max(0, int(text.size()) - stars))
        return "a masked text of " + std::to_string(text.size()) + ", cursor " +
               std::to_string(cursor) + ": the window starts at " + std::to_string(first) +
               ", not where the last " + std::to_string(stars) + " stars do";
    int x = edit.LineX();
    for (int i = first; i < cursor; ++i)
        x += box->GetStrWidth(const_cast<char*>(Drawn(edit, text, i, cursor).c_str()));
    const int limit = edit.LineX() + edit.LineWidth() - 15;
    if (x > limit)
        return "the caret's place " + std::to_string(x) + " lies beyond the box";
    box->ReflashCursorPos();
    if (edit.CursorX() != x)
        return "caret at " + std::to_string(edit.CursorX()) + ", the next character goes at " +
               std::to_string(x) + " (cursor " + std::to_string(cursor) + ", window " +
               std::to_string(first) + " [" + edit.Display() + "])";
    return "";
}

// A host's suggestion provider: none for an empty text or one of a length
// divisible by three, else two or five suggestions, each recognisable.
class Suggestions : public IKeyboardSuggestion
{
public:
    int GetSuggestNum(const char* text) override
    {
        const size_t n = text ? strlen(text) : 0;
        return n % 3 == 0 ? 0 : n % 3 == 1 ? 2 : 5;
    }
    const char* GetSuggestString(const char*, int i) override { return kShown[i % 5]; }
    const char* GetSuggestResult(const char*, int i) override { return kResult[i % 5]; }
    void CloseSuggest() override {}
    static constexpr const char* kShown[5] = {"sgA", "sgB", "sgC", "sgD", "sgE"};
    static constexpr const char* kResult[5] = {"RESA", "RESB", "RESC", "RESD", "RESE"};
};
Suggestions g_suggestions;

// OK on a bar button did what the button showed: nothing for a blank one,
// the suggestion's result for a suggestion, else the text behind "n." now
// stands before the cursor (or, unless strict, nothing happened).
std::string BarFault(const std::string& shown, const std::string& before, int result,
                     bool strict = false)
{
    const bool blank = shown.find_first_not_of(' ') == std::string::npos;
    for (int i = 0; i < 5; ++i)
        if (shown == Suggestions::kShown[i]) {
            // The Chinese layouts choose no suggestion from their bar.
            if (result == 0 && LayoutText() == before && m_pVKeyBoardMenu->CurrentChildIndex() >= 3)
                return "";
            std::vector<char> out(KBD_TEXT_BUFFER_SIZE, 0);
            outputKeyboardValue(out.data());
            if (result != 1 || std::string(out.data()) != Suggestions::kResult[i])
                return "the button showed " + shown + ", the keyboard gave " +
                       std::to_string(result) + " [" + out.data() + "]";
            return "";
        }
    if (result != 0)
        return "the button showed [" + shown + "], the keyboard ended with " +
               std::to_string(result);
    const std::string after = LayoutText();
    if (blank)
        return after.size() > before.size()
                   ? "a blank button typed: [" + before + "] became [" + after + "]"
                   : "";
    std::string word = shown.substr(shown.find_first_not_of(' '));
    if (word.size() > 2 && word[0] >= '1' && word[0] <= '5' && word[1] == '.')
        word = word.substr(2);
    // A long word shows its first bytes and "...": those begin what is typed.
    if (word.size() > 3 && word.compare(word.size() - 3, 3, "...") == 0)
        return "";
    KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
    const std::vector<std::string> chars = Chars(after);
    const std::vector<std::string> wordChars = Chars(word);
    const int cursor = layout->getCursorPos();
    std::string standing;
    for (int i = cursor - int(wordChars.size()); i >= 0 && i < cursor; ++i)
        standing += chars[i];
    if (standing != word && (strict || after != before))
        return "the button showed [" + shown + "]: [" + before + "] became [" + after +
               "], cursor " + std::to_string(cursor);
    return "";
}

// One step: a command by name, "@n" for OK on control n, or the label of a
// key of the layout now shown, which is focused and selected.
int Step(const std::string& step)
{
    static const struct {
        const char* name;
        int code;
    } kNamed[] = {{"HOME", CMD_HOME},       {"END", CMD_END},
                  {"PAGE_UP", CMD_PAGE_UP}, {"PAGE_DOWN", CMD_PAGE_DOWN},
                  {"STOP", CMD_STOP},       {"GREEN", CMD_GREEN},
                  {"RED", CMD_RED},         {"CASE", 54}};
    for (const auto& c : kNamed)
        if (step == c.name)
            return Key(c.code);
    if (step.size() == 2 && step[0] == 'd' && step[1] >= '0' && step[1] <= '9')
        return Key(CMD_DIGIT_0 + (step[1] - '0'));
    return kbdhost::OkOnKey(m_pVKeyBoardMenu->CurrentLayout(), step);
}

const int kCommands[] = {CMD_HOME,    CMD_END,     CMD_PAGE_UP, CMD_PAGE_DOWN, CMD_STOP, CMD_GREEN,
                         CMD_RED,     54,          CMD_LEFT,    CMD_RIGHT,     CMD_UP,   CMD_DOWN,
                         CMD_DIGIT_1, CMD_DIGIT_2, CMD_DIGIT_3, CMD_SELECT};

class KeyboardViewerTest : public kbdhost::KeyboardFixture
{
protected:
    static void Start(int style, int lang, unsigned length, bool suggest = false)
    {
        kbdhost::Configure();
        inputSuggest(suggest ? &g_suggestions : nullptr);
        readWritelangId(lang, true);
        _kbd_style_btn s = _kbd_style_btn(style);
        inputKbdstyle(&s);
        inputStrLength = length;
        kbdhost::Start();
    }
};

// With the host's suggestions on, the bar also shows accents, the history
// and candidates: OK on each of its buttons does what the button shows.
TEST_F(KeyboardViewerTest, WithSuggestionsTheBarDoesWhatItShows)
{
    const struct {
        int lang;
        std::vector<std::string> steps;
    } cases[] = {
        {0, {"x", "n"}},                     // accents of n: 1.ñ, four blanks
        {0, {"x", "a"}},                     // accents of a
        {0, {"CASE", "X", "E"}},             // upper case
        {0, {"x", "y", "@10"}},              // the history
        {0, {"x", "x", "e", "@62", "HOME"}}, // é chosen, the suggestions back, a move
        {1, {"ㄊ", "ㄚ"}},                   // Zhuyin candidates
        {1, {"ㄊ", "ㄚ", "d1", "@10"}},      // Zhuyin history
        {2, {"m", "a"}},                     // pinyin candidates
        {2, {"m", "a", "d1", "@10"}},
        {2, {"1"}}, // a digit typed without a spelling: the bar not refreshed
        {3, {"1"}},
    };
    for (const auto& c : cases) {
        for (int button = 61; button <= 65; ++button) {
            std::string steps;
            for (const std::string& s : c.steps)
                steps += s + " ";
            SCOPED_TRACE(testing::Message() << "lang " << c.lang << ": " << steps << "@" << button);
            StoreHistory({"bbb", "cc"});
            Start(0, c.lang, 255, true);
            for (const std::string& s : c.steps)
                ASSERT_EQ(Step(s), 0) << s;
            const std::string shown = ButtonText(button);
            const std::string before = LayoutText();
            m_pVKeyBoardMenu->CurrentLayout()->setFocusBtnId(button);
            const int r = Key(CMD_SELECT);
            EXPECT_EQ(BarFault(shown, before, r, true), "")
                << "the button showed [" << shown << "]";
            closeKeyboard(true);
        }
    }
}

// A chosen character brings the host's suggestions onto the bar in place of
// the candidates: from then on no digit and no bar button chooses a
// candidate, since none is shown. Without suggestions the candidates stay
// shown and choose again.
TEST_F(KeyboardViewerTest, OnlyShownCandidatesAreChosen)
{
    const struct {
        int lang;
        bool suggest;
        std::vector<std::string> steps; // the last step must leave the text as it was
        bool types;                     // ... or must change it
    } cases[] = {
        {2, true, {"a", "d1", "d2"}, false}, // the bar blank: no suggestion
        {2, true, {"a", "d1", "@63"}, false},
        {3, true, {"1", "a", "d1", "d2"}, false}, // the bar shows suggestions
        {3, true, {"1", "a", "d1", "@62"}, false},
        {2, true, {"1", "a", "2"}, true}, // shown: the on-screen digit chooses
        {1, true, {"ㄊ", "ㄚ", "d1", "d2"}, false},
        {2, false, {"a", "d1", "d2"}, true},
        {2, false, {"a", "d1", "@63"}, true},
    };
    for (const auto& c : cases) {
        std::string steps;
        for (const std::string& s : c.steps)
            steps += s + " ";
        SCOPED_TRACE(testing::Message()
                     << "lang " << c.lang << (c.suggest ? " suggestions: " : ": ") << steps);
        Start(0, c.lang, 255, c.suggest);
        for (size_t i = 0; i + 1 < c.steps.size(); ++i)
            ASSERT_EQ(Step(c.steps[i]), 0) << c.steps[i];
        const std::string before = LayoutText();
        ASSERT_EQ(Step(c.steps.back()), 0);
        EXPECT_EQ(LayoutText() != before, c.types)
            << "[" << before << "] became [" << LayoutText() << "]";
        closeKeyboard(true);
    }
}

// Where the blinking caret is drawn: the first x of the underline row in the
// cursor's colour after a drawing blink (-1 for none).
int DrawnCaretX(ExtraEditBox* box)
{
    auto* s = static_cast<IDirectFBSurface*>(box->m_pSurface);
    if (!s)
        return -1;
    box->m_cursor.m_bCursorPhase = true;
    box->ToggleCursor();
    void* data;
    int pitch;
    if (s->Lock(s, DSLF_READ, &data, &pitch) != DFB_OK)
        return -1;
    const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const char*>(data) +
                                                            box->m_cursor.m_nUnderlineY * pitch);
    int x = -1;
    const KbdEditText& edit = box->m_edit;
    for (int i = edit.LineX(); i < edit.LineX() + edit.LineWidth() && x < 0; ++i)
        if ((row[i] & 0xFFFFFF) == (uint32_t(box->m_cursor.m_nCursorColour) & 0xFFFFFF))
            x = i;
    s->Unlock(s);
    box->ToggleCursor(); // erased again
    return x;
}

// A password or PIN longer than the box (the masked styles 5 and 6): the
// window follows the cursor as it does for shown text, every character in it
// is a star but the one before the cursor, drawn in clear in its own place,
// and the caret stands where the next character goes.
TEST_F(KeyboardViewerTest, MaskedBoxShowsWhereTypingGoes)
{
    for (int style : {5, 6}) {
        SCOPED_TRACE(testing::Message() << "style " << style);
        Start(style, -1, 255);
        ASSERT_EQ(m_pVKeyBoardMenu->CurrentChildIndex(), 0);
        ExtraEditBox* box = m_pVKeyBoardMenu->CurrentLayout()->m_pEditBox;
        ASSERT_NE(box, nullptr);
        const KbdEditText& edit = box->m_edit;
        ASSERT_FALSE(edit.ShowKeys());
        const int n = StarsThatFit(box); // characters the window shows
        ASSERT_GT(n, 10);
        const int len = n + 10;
        std::string text;
        for (int i = 0; i < len; ++i) {
            text += char('a' + i % 26);
            ASSERT_EQ(Step(text.substr(i, 1)), 0);
        }
        const std::vector<std::string> right(n, "PAGE_DOWN"), left(n + 2, "PAGE_UP");
        const struct {
            const char* what;
            std::vector<std::string> steps; // a lower-case letter is typed
            int cursor;
            int first;
        } rows[] = {
            {"typed", {}, len, len - n},
            {"home", {"HOME"}, 0, 0},
            {"three right", {"PAGE_DOWN", "PAGE_DOWN", "PAGE_DOWN"}, 3, 0},
            {"typed mid-text", {"z"}, 4, 0},
            {"right past the window", right, n + 4, 4},
            {"end", {"END"}, len + 1, len + 1 - n},
            {"left past the window", left, len - n - 1, len - n - 1},
            {"typed at the window's start", {"y"}, len - n, len - n - 1},
            {"one left", {"PAGE_UP"}, len - n - 1, len - n - 1},
            {"home again", {"HOME"}, 0, 0},
            {"end again", {"END"}, len + 2, len + 2 - n},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.what);
            for (const std::string& step : row.steps) {
                if (step.size() == 1)
                    text.insert(size_t(box->GetCursorIndex()), step);
                ASSERT_EQ(Step(step), 0) << step;
            }
            ASSERT_EQ(LayoutText(), text);
            EXPECT_EQ(box->GetCursorIndex(), row.cursor);
            EXPECT_EQ(edit.FirstVisible(), row.first);
            // The window is full: n characters, or the rest of the text.
            std::string drawn;
            const int count = int(text.size());
            for (int i = row.first; i < std::min(row.first + n, count); ++i)
                drawn += i == row.cursor - 1 ? text[size_t(i)] : '*';
            EXPECT_EQ(std::string(box->m_text), drawn) << "the drawn text";
            const std::string before = drawn.substr(0, size_t(row.cursor - row.first));
            const int x = edit.LineX() + box->GetStrWidth(const_cast<char*>(before.c_str()));
            EXPECT_EQ(edit.CursorX(), x) << "the caret, after [" << before << "]";
            EXPECT_EQ(DrawnCaretX(box), x) << "the caret drawn";
        }
        EXPECT_EQ(kbdhost::Confirmed(), text);
        closeKeyboard(true);
    }
}

// The sessions in ten parts (two sessions each by default), one case each,
// so shards share them out.
const int kKeyboardViewerSessionsParts = 10;

class KeyboardViewerSessions : public KeyboardViewerTest, public testing::WithParamInterface<int>
{
};

// Sessions of random presses (the same on every run; KBD_VIEWER_SESSIONS
// asks for more), in every style and first input method, with and without
// the host's suggestions and with short maximum lengths: after every press
// the box shows the cursor and the caret where the next character goes, and
// OK on a bar button does what the button shows.
TEST_P(KeyboardViewerSessions, RandomSessionsShowWhatTheyDo)
{
    const char* sessions = getenv("KBD_VIEWER_SESSIONS");
    const int seeds = sessions ? atoi(sessions) : 20;
    const int first = seeds * GetParam() / kKeyboardViewerSessionsParts,
              end = seeds * (GetParam() + 1) / kKeyboardViewerSessionsParts;
    if (first == end)
        GTEST_SKIP() << "no session in this part";
    for (int seed = first; seed < end; ++seed) {
        std::mt19937 rng(seed);
        const int styles[] = {0, 0, 0, 1, 2, 3, 4, 5, 6};
        const int style = styles[rng() % 9];
        const int lang = int(rng() % 5) - 1;
        const unsigned lengths[] = {255, 16, 12, 40};
        const unsigned length = lengths[rng() % 4];
        const bool suggest = rng() % 3 == 0;
        Start(style, lang, length, suggest);
        ASSERT_NE(m_pVKeyBoardMenu, nullptr);
        std::string log = "style " + std::to_string(style) + " lang " + std::to_string(lang) +
                          " length " + std::to_string(length) + (suggest ? " suggestions" : "") +
                          ":";
        for (int step = 0; step < 400; ++step) {
            KeyboardSubAbstractMenu* layout = m_pVKeyBoardMenu->CurrentLayout();
            ASSERT_NE(layout, nullptr);
            int r;
            std::string shown, before;
            const unsigned pick = rng() % 10;
            if (pick < 6) {
                // A key of the layout, letters and digits most often.
                int control = pick < 4 ? int(rng() % 39) : int(rng() % 57);
                if (pick == 5)
                    control = 61 + int(rng() % 5);
                if (rng() % 20 == 0)
                    control = 67 + int(rng() % 3);
                log += " @" + std::to_string(control);
                layout->setFocusBtnId(control);
                if (control >= 61 && control <= 65) {
                    shown = ButtonText(control);
                    before = LayoutText();
                    log += "[" + shown + "]";
                }
                r = Key(CMD_SELECT);
                if (control >= 61 && control <= 65) {
                    const std::string fault = BarFault(shown, before, r);
                    if (!fault.empty()) {
                        ADD_FAILURE() << fault << "\n  after " << log;
                        break;
                    }
                }
            } else if (pick == 6) {
                // The arrows on the focused edit box.
                layout->setFocusBtnId(66);
                const int code = rng() % 2 ? CMD_LEFT : CMD_RIGHT;
                log += code == CMD_LEFT ? " ^66<" : " ^66>";
                r = Key(code);
            } else {
                const int code = kCommands[rng() % (sizeof kCommands / sizeof kCommands[0])];
                log += " k" + std::to_string(code);
                r = Key(code);
            }
            if (r != 0) {
                closeKeyboard(step % 2 == 0);
                Start(style, lang, length, suggest);
                log += " |restart|";
                continue;
            }
            const std::string fault = WindowFault();
            if (!fault.empty()) {
                ADD_FAILURE() << fault << "\n  after " << log;
                break;
            }
        }
        closeKeyboard(true);
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, KeyboardViewerSessions,
                         testing::Range(0, kKeyboardViewerSessionsParts));

} // namespace
