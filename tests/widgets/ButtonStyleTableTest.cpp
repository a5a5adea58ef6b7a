// The text-button factories' style tables: the looks the factories build,
// read back per style and state in the notation of the data file, for the
// styles whose particulars callers rely on; and the rules every row keeps.
#include <gtest/gtest.h>

#include <string>

#include "ButtonStyleTable.h"

namespace
{

std::string Arg(const DGStyleArg& a)
{
    static const char* theme[] = {"", "uB:", "uT:", "fB:", "fT:", "iB:", "iT:"};
    return std::string(theme[a.theme]) + (a.source == DGARG_CONST ? "#" : "w") +
           std::to_string(a.value);
}

std::string Describe(const DGStyleState& s)
{
    static const char* names[] = {"?",     "Trivial", "Tab",     "UnFocus", "Focus",
                                  "Input", "Bmp",     "Partial", "UBg",     "UBmp",
                                  "3D",    "Lower3D", "Text",    "Title",   "UText"};
    std::string out;
    for (int i = 0; i < s.count; ++i) {
        const DGStyleDrawer& d = s.drawers[i];
        if (i)
            out += ' ';
        out += names[d.kind];
        if (d.extraList)
            out += '*';
        if (d.argc || d.insetWord >= 0) {
            out += '(';
            for (int a = 0; a < d.argc; ++a)
                out += (a ? "," : "") + Arg(d.args[a]);
            if (d.insetWord >= 0)
                out += ",i" + std::to_string(d.insetWord);
            out += ')';
        }
    }
    return out.empty() ? "-" : out;
}

TEST(ButtonStyleTable, OneRowPerStyle)
{
    ASSERT_EQ(g_DGTextButtonStyleCount, 21);
    ASSERT_EQ(g_DGThemeTextButtonStyleCount, 16);
    for (int i = 0; i < g_DGTextButtonStyleCount; ++i)
        EXPECT_EQ(g_DGTextButtonStyles[i].style, i);
    for (int i = 0; i < g_DGThemeTextButtonStyleCount; ++i)
        EXPECT_EQ(g_DGThemeTextButtonStyles[i].style, i);
}

TEST(ButtonStyleTable, LooksOfTheStyles)
{
    struct Case {
        bool theme;
        int style;
        const char* states[4];
    } cases[] = {
        // Text drawers only: the keyboard's most common record.
        {false, 7, {"Text(w9,w11)", "Text(w10,w12)", "Text(w10,w12)", "-"}},
        // Style 3 draws nothing focused or disabled.
        {false, 3, {"Trivial(w11) Text(w9,w11)", "-", "-", "-"}},
        {false,
         4,
         {"Trivial(w11) 3D Text(w9,w11)", "Tab(w12) 3D Text(w10,w12)", "Tab(w12) 3D Text(w10,w12)",
          "-"}},
        // Styles 10 to 13: state 2 looks like state 0.
        {false,
         10,
         {"Bmp(w11,w13,w15) Text(w9,w11)", "Bmp(w12,w14,w16) Text(w10,w11)",
          "Bmp(w11,w13,w15) Text(w9,w11)", "-"}},
        {false,
         13,
         {"Bmp(w11,w13,w15) Text(w9,w11,i22)", "Bmp(w12,w14,w16) Text(w10,w11,i22)",
          "Bmp(w11,w13,w15) Text(w9,w11,i22)", "Bmp(w19,w20,w21) Text(w18,w11,i22)"}},
        // Styles 14, 16 and 17: state 2 looks like state 1.
        {false,
         17,
         {"Bmp(w11,w13,w15) Text(w9,w11)", "Bmp(w12,w14,w16) Text(w10,w11)",
          "Bmp(w12,w14,w16) Text(w10,w11)", "Bmp(w19,w20,w21) Text(w18,w11)"}},
        {false,
         16,
         {"Bmp(w11,w13,w15) Text(w9,w11)", "Bmp(w11,w13,w15) Bmp(w12,w14,w16) Text(w10,w12)",
          "Bmp(w11,w13,w15) Bmp(w12,w14,w16) Text(w10,w12)", "-"}},
        // Style 18: the image layer also sits in the extra background list.
        {false,
         18,
         {"Trivial(w11) Bmp*(w13,w15,w17) Text(w9,w11,i19)",
          "Trivial(w12) Bmp*(w14,w16,w18) Text(w10,w12,i19)",
          "Trivial(w12) Bmp*(w14,w16,w18) Text(w10,w12,i19)", "-"}},
        {false, 1, {"UBg UText", "UBg UText", "UBg UText", "UBg UText"}},
        {false, 2, {"UBmp UText", "UBmp UText", "UBmp UText", "UBmp UText"}},
        // Theme style 2: the state-0 text colour is theme colour 0 whatever w9 holds.
        {true,
         2,
         {"Trivial(uB:w11) 3D Text(uT:#0,uB:w11)", "Tab(fB:w12) 3D Text(fT:w10,fB:w12)",
          "Tab(fB:w12) 3D Text(fT:w10,fB:w12)", "-"}},
        // Theme style 12: the inactive look in state 2, nothing in state 3.
        {true,
         12,
         {"Bmp(w11,w13,w15) Text(uT:w9,w11)", "Bmp(w11,w13,w15) Bmp(w12,w14,w16) Text(fT:w10,w11)",
          "Bmp(w19,w20,w21) Text(iT:w18,w11)", "-"}},
        {true,
         13,
         {"Trivial(uB:w11) Bmp*(w13,w15,w17) Text(uT:w9,uB:w11,i19)",
          "Trivial(fB:w12) Bmp*(w14,w16,w18) Text(fT:w10,fB:w12,i19)",
          "Trivial(fB:w12) Bmp*(w14,w16,w18) Text(fT:w10,fB:w12,i19)", "-"}},
        {true,
         10,
         {"Trivial(uB:w11) Title(uT:w9,uB:w11)", "Bmp(w12,w13,w14) Title(fT:w10,uB:w11)",
          "Bmp(w12,w13,w14) Title(fT:w10,uB:w11)", "-"}},
    };
    for (const Case& c : cases) {
        const DGButtonStyle& row =
            (c.theme ? g_DGThemeTextButtonStyles : g_DGTextButtonStyles)[c.style];
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(Describe(row.states[s]), c.states[s])
                << (c.theme ? "theme" : "plain") << " style " << c.style << " state " << s;
    }
}

TEST(ButtonStyleTable, TextSourcesSizesAndOrder)
{
    struct Case {
        bool theme;
        int style;
        int source;
        int textWord;
        int textStyleWord;
        int sizes[4];
        bool regFirst;
    } cases[] = {
        {false, 0, DGTEXT_ADDRESS, 5, 8, {6, 7, 7, -1}, false},
        {false, 1, DGTEXT_STRING_ID, 14, 13, {15, 16, 17, 18}, false},
        {false, 3, DGTEXT_STRING_ID, 5, 8, {6, -1, -1, -1}, false},
        {false, 10, DGTEXT_STRING_ID, 5, 8, {6, 7, 6, -1}, false},
        {false, 15, DGTEXT_ADDRESS, 5, 8, {6, 7, 7, -1}, true},
        {false, 17, DGTEXT_ADDRESS, 5, 8, {6, 7, 7, 7}, false},
        {false, 19, DGTEXT_STRING_ID, 5, 8, {6, 7, 7, 15}, false},
        {true, 10, DGTEXT_ADDRESS, 5, 8, {6, 7, 7, -1}, true},
        {true, 8, DGTEXT_STRING_ID, 5, 8, {6, 7, 7, 17}, false},
    };
    for (const Case& c : cases) {
        const DGButtonStyle& row =
            (c.theme ? g_DGThemeTextButtonStyles : g_DGTextButtonStyles)[c.style];
        EXPECT_EQ(row.textSource, c.source) << c.style;
        EXPECT_EQ(row.textWord, c.textWord) << c.style;
        EXPECT_EQ(row.textStyleWord, c.textStyleWord) << c.style;
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(row.sizeWord[s], c.sizes[s]) << c.style << " state " << s;
        EXPECT_EQ(row.regFirst != 0, c.regFirst) << c.style;
    }
}

// Every state with a text drawer gets its font size from a SetText call,
// and only those: a size word without a drawer would go nowhere.
TEST(ButtonStyleTable, EveryTextDrawerHasItsSizeAndComesLast)
{
    for (int t = 0; t < 2; ++t) {
        const DGButtonStyle* rows = t ? g_DGThemeTextButtonStyles : g_DGTextButtonStyles;
        int n = t ? g_DGThemeTextButtonStyleCount : g_DGTextButtonStyleCount;
        for (int i = 0; i < n; ++i) {
            if (rows[i].defaultLook)
                continue;
            for (int s = 0; s < 4; ++s) {
                const DGStyleState& st = rows[i].states[s];
                int texts = 0;
                for (int d = 0; d < st.count; ++d) {
                    uint8_t k = st.drawers[d].kind;
                    if (k == DGSTYLE_TEXT || k == DGSTYLE_TITLE || k == DGSTYLE_UNIVERSAL_TEXT) {
                        ++texts;
                        EXPECT_EQ(d, st.count - 1) << "style " << i << " state " << s;
                    }
                }
                EXPECT_LE(texts, 1);
                EXPECT_EQ(texts == 1, rows[i].sizeWord[s] >= 0)
                    << (t ? "theme" : "plain") << " style " << i << " state " << s;
            }
        }
    }
}

} // namespace
