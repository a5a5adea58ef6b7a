// The edit box's text model with a fixed-width measure (ASCII 10 pixels,
// other characters 20): insertion limits, deletion at the cursor, cursor
// moves, the sideways window and masked mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KbdEditText.h"

namespace
{

class FixedText : public KbdEditText
{
public:
    // Line width 115: 100 usable pixels, so nine ASCII characters show.
    explicit FixedText(unsigned max, int lineWidth = 115) : KbdEditText(&m_head, 50, lineWidth)
    {
        m_head = STRING_INFOR();
        setInputStrLength(max);
    }
    ~FixedText() override { list_free(); }

    int GetStrWidth(char* text) override
    {
        int w = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p)
            w += *p < 0x80 ? 10 : ((*p & 0xC0) == 0x80 ? 0 : 20);
        return w;
    }
    void DisplayChanged(const char* display) override { shown = display; }

    std::string ListText()
    {
        std::string s;
        for (STRING_INFOR* p = m_head.next; p; p = p->next)
            s += p->word;
        return s;
    }

    std::string shown;
    STRING_INFOR m_head;
};

char* C(const char* s)
{
    return const_cast<char*>(s);
}

} // namespace

TEST(EditText, MaximumLength)
{
    FixedText t(5);
    t.InsertOneWord(C("abcd"));
    EXPECT_STREQ(t.GetText(), "abcd");
    t.InsertOneWord(C("e"));
    EXPECT_STREQ(t.GetText(), "abcd");
    EXPECT_EQ(t.GetCursorIndex(), 4);

    FixedText empty(5);
    empty.InsertOneWord(C("abcdef"));
    EXPECT_STREQ(empty.GetText(), "");
    EXPECT_EQ(empty.list_number(), 0);
}

TEST(EditText, OwnTextAsInput)
{
    // The box's own text handed back to it (a host or provider echoing it).
    FixedText t(9);
    t.InsertOneWord(C("abc"));
    t.SetText(t.GetText());
    EXPECT_STREQ(t.GetText(), "abc");
    EXPECT_EQ(t.ListText(), "abc");
    EXPECT_EQ(t.GetCursorIndex(), 3);

    const struct {
        int cursor;
        int from; // byte offset into the text of the word inserted
        const char* text;
        int cursorAfter;
    } cases[] = {
        {1, 0, "aabcbc", 4},   // all of it, inside itself
        {6, 4, "aabcbcbc", 8}, // a tail of it, at the end
        {0, 0, "aabcbcbc", 0}, // too long now: refused, nothing changes
    };
    for (const auto& c : cases) {
        t.SetCursorIndex(c.cursor);
        t.InsertOneWord(t.GetText() + c.from);
        EXPECT_STREQ(t.GetText(), c.text) << c.cursor << "," << c.from;
        EXPECT_EQ(t.ListText(), c.text);
        EXPECT_EQ(t.GetCursorIndex(), c.cursorAfter);
    }
}

TEST(EditText, DeleteAtCursor)
{
    const struct {
        const char* text;
        int cursor;
        _EDITBOX_DEL_DIRECTION dir;
        const char* after;
        int cursorAfter;
    } cases[] = {
        {"ab", 1, EDITBOX_DEL_AFTER_CURSOR, "a", 1},
        {"ab", 2, EDITBOX_DEL_AFTER_CURSOR, "a", 1}, // at the end: the one before
        {"ab", 1, EDITBOX_DEL_BEFORE_CURSOR, "b", 0},
        {"ab", 0, EDITBOX_DEL_BEFORE_CURSOR, "b", 0}, // at the start: the first
        {"a\xE4\xB8\xAD"
         "b",
         2, EDITBOX_DEL_BEFORE_CURSOR, "ab", 1},
        {"a\xE4\xB8\xAD"
         "b",
         1, EDITBOX_DEL_AFTER_CURSOR, "ab", 1},
        {"", 0, EDITBOX_DEL_AFTER_CURSOR, "", 0},
    };
    for (const auto& c : cases) {
        FixedText t(64);
        t.SetText(C(c.text));
        t.SetCursorIndex(c.cursor);
        t.ClearOneWord(c.dir);
        EXPECT_STREQ(t.GetText(), c.after) << c.text << " at " << c.cursor;
        EXPECT_EQ(t.ListText(), c.after);
        EXPECT_EQ(t.GetCursorIndex(), c.cursorAfter) << c.text << " at " << c.cursor;
    }
}

TEST(EditText, InsertAtCursorSplitsCharacters)
{
    FixedText t(64);
    t.SetText(C("xy"));
    t.CursorHome();
    t.InsertOneWord(C("\xE4\xB8\xAD"));
    EXPECT_STREQ(t.GetText(), "\xE4\xB8\xAD"
                              "xy");
    EXPECT_EQ(t.GetCursorIndex(), 1);
    t.CursorEnd();
    t.InsertOneWord(C("\xC3\xA9z\xF0\x9F\x98\x80"));
    EXPECT_EQ(t.list_number(), 6);
    EXPECT_EQ(t.GetCursorIndex(), 6);
    EXPECT_EQ(t.list_UTF8number(), 12);
    // A sequence cut short by the end of the word stays within it.
    t.InsertOneWord(C("\xE4"));
    EXPECT_EQ(std::strlen(t.GetText()), 13u);
    EXPECT_EQ(t.ListText(), t.GetText());
}

TEST(EditText, CursorMovesClamp)
{
    FixedText t(64);
    t.SetText(C("abc"));
    EXPECT_TRUE(t.FocusOnLastPlaceFlag());
    t.CursorRight(true);
    EXPECT_EQ(t.GetCursorIndex(), 3);
    t.CursorLeft();
    t.CursorLeft();
    EXPECT_EQ(t.GetCursorIndex(), 1);
    t.CursorHome();
    t.CursorLeft();
    EXPECT_EQ(t.GetCursorIndex(), 0);
    EXPECT_TRUE(t.FocusOnFirstPlaceFlag());
    t.SetCursorIndex(99);
    EXPECT_EQ(t.GetCursorIndex(), 3);
    t.SetCursorIndex(-4);
    EXPECT_EQ(t.GetCursorIndex(), 0);
}

TEST(EditText, WindowScrollsWithCursor)
{
    FixedText t(64);
    t.SetText(C("abcdefghijklmnop")); // 16 characters, nine show
    EXPECT_EQ(t.shown, "hijklmnop");
    EXPECT_EQ(t.FirstVisible(), 7);
    EXPECT_EQ(t.CursorX(), 50 + 90);
    t.CursorHome();
    EXPECT_EQ(t.shown, "abcdefghi");
    EXPECT_EQ(t.CursorX(), 50);
    for (int i = 0; i < 10; ++i)
        t.CursorRight(true);
    EXPECT_EQ(t.GetCursorIndex(), 10);
    EXPECT_EQ(t.shown.back(), 'j');
    EXPECT_EQ(t.shown.size(), 9u);
    EXPECT_LE(t.CursorX(), 50 + 115 - 15);
    t.CursorEnd();
    EXPECT_EQ(t.shown, "hijklmnop");
    t.ClearOneWord(EDITBOX_DEL_BEFORE_CURSOR);
    EXPECT_EQ(t.shown, "ghijklmno");
}

TEST(EditText, SetCursorIndexShowsTheCursor)
{
    // The cursor put anywhere (as a layout switch carries it over): the
    // window holds it and the caret stands before the character at it.
    const struct {
        int from; // the cursor before: the end, or the start
        int to;
        int first; // first visible character after the move
    } cases[] = {
        {16, 0, 0}, {16, 3, 3}, {16, 7, 7}, {16, 12, 7}, {16, 16, 7},
        {0, 16, 7}, {0, 12, 3}, {0, 9, 0},  {0, 4, 0},   {0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        FixedText t(64);
        t.SetText(C("abcdefghijklmnop")); // 16 characters, nine show
        if (c.from == 0)
            t.CursorHome();
        t.SetCursorIndex(c.to);
        EXPECT_EQ(t.GetCursorIndex(), c.to);
        EXPECT_EQ(t.FirstVisible(), c.first);
        EXPECT_EQ(t.shown, std::string("abcdefghijklmnop").substr(c.first, 9));
        EXPECT_EQ(t.CursorX(), 50 + 10 * (c.to - c.first));
        // Typing there is seen there.
        t.InsertOneWord(C("Z"));
        EXPECT_LE(t.FirstVisible(), c.to);
        EXPECT_EQ(t.shown[c.to - t.FirstVisible()], 'Z');
    }
}

TEST(EditText, MaskedShowsStarsAndLastCharacter)
{
    FixedText t(64);
    t.setShowkeyIn(false);
    for (const char* w : {"p", "w", "1"})
        t.InsertOneWord(C(w));
    EXPECT_EQ(t.shown, "**1");
    EXPECT_STREQ(t.GetText(), "pw1");
    t.InsertOneWord(C("\xE4\xB8\xAD"));
    EXPECT_EQ(t.shown, "***\xE4\xB8\xAD");
    t.CursorHome();
    EXPECT_EQ(t.shown, "****"); // nothing before the cursor to show
    EXPECT_EQ(t.CursorCellWidth(), 10);
}

TEST(EditText, MaskedWindowFollowsCursor)
{
    // Ten stars stay below line width - 14; the character before the cursor
    // shows in its own place, and the caret stands after it.
    FixedText t(64);
    t.setShowkeyIn(false);
    t.SetText(C("abcdefghijklmnop"));
    const struct {
        const char* what;
        void (*step)(FixedText&);
        int cursor;
        int first;
        const char* shown;
        int caret; // x of the caret
    } rows[] = {
        {"set", [](FixedText&) {}, 16, 6, "*********p", 150},
        {"home", [](FixedText& t) { t.CursorHome(); }, 0, 0, "**********", 50},
        {"three right",
         [](FixedText& t) {
             for (int i = 0; i < 3; ++i)
                 t.CursorRight(true);
         },
         3, 0, "**c*******", 80},
        {"wide typed", [](FixedText& t) { t.InsertOneWord(C("\xE4\xB8\xAD")); }, 4, 0,
         "***\xE4\xB8\xAD******", 100},
        {"right past the window",
         [](FixedText& t) {
             for (int i = 0; i < 8; ++i)
                 t.CursorRight(true);
         },
         12, 2, "*********k", 150},
        {"left past the window",
         [](FixedText& t) {
             for (int i = 0; i < 11; ++i)
                 t.CursorLeft();
         },
         1, 1, "**********", 50},
        {"one more left", [](FixedText& t) { t.CursorLeft(); }, 0, 0, "**********", 50},
        {"to 5", [](FixedText& t) { t.SetCursorIndex(5); }, 5, 0, "****d*****", 100},
        {"deleted before", [](FixedText& t) { t.ClearOneWord(EDITBOX_DEL_BEFORE_CURSOR); }, 4, 0,
         "***\xE4\xB8\xAD******", 100},
        {"end", [](FixedText& t) { t.CursorEnd(); }, 16, 6, "*********p", 150},
        {"left past the window again",
         [](FixedText& t) {
             for (int i = 0; i < 12; ++i)
                 t.CursorLeft();
         },
         4, 4, "**********", 50},
        {"four deleted after",
         [](FixedText& t) {
             for (int i = 0; i < 4; ++i)
                 t.ClearOneWord(EDITBOX_DEL_AFTER_CURSOR);
         },
         4, 4, "********", 50},
        // At the end the box fills up to the end of the text, as ever.
        {"end again", [](FixedText& t) { t.CursorEnd(); }, 12, 2, "*********p", 150},
        {"one left, the rest fits",
         [](FixedText& t) {
             t.CursorLeft();
             t.ClearOneWord(EDITBOX_DEL_BEFORE_CURSOR);
             t.ClearOneWord(EDITBOX_DEL_BEFORE_CURSOR);
         },
         9, 0, "********m*", 140},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.step(t);
        EXPECT_EQ(t.GetCursorIndex(), row.cursor);
        EXPECT_EQ(t.FirstVisible(), row.first);
        EXPECT_EQ(t.shown, row.shown);
        EXPECT_EQ(t.CursorX(), row.caret);
        EXPECT_EQ(t.CursorCellWidth(), row.cursor < t.list_number() ? 10 : 15);
    }
    EXPECT_STREQ(t.GetText(), "abc\xE4\xB8\xAD"
                              "ijklmp");
}

TEST(EditText, CursorCellWidth)
{
    FixedText t(64);
    EXPECT_EQ(t.CursorCellWidth(), 15);
    t.SetText(C("a\xE4\xB8\xAD"));
    EXPECT_EQ(t.CursorCellWidth(), 15);
    t.CursorLeft();
    EXPECT_EQ(t.CursorCellWidth(), 20);
    t.CursorLeft();
    EXPECT_EQ(t.CursorCellWidth(), 10);
}
