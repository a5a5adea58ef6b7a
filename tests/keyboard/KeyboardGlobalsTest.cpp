// The keyboard's exported globals start with the values hosts rely on, and
// the keyboard context is one object made on first use.
#include <gtest/gtest.h>

#include <cstring>

#include "KeyboardGlobals.h"
#include "KeyboardTables.h"

TEST(KeyboardGlobals, InitialValues)
{
    EXPECT_STREQ(resourcePath, "./Resource");
    EXPECT_TRUE(saveflag);
    EXPECT_EQ(sizeof(saveflag), 1u);
    EXPECT_EQ(inputStrLength, 255u);
    EXPECT_EQ(lang_id, -1);
    EXPECT_EQ(static_cast<int>(kbdstyle_), 0);
    EXPECT_EQ(pSuggest, nullptr);
    const int rect[] = {pX, pY, pW, pH, pStyle};
    for (int v : rect)
        EXPECT_EQ(v, 0);
    EXPECT_EQ(m_pVKeyBoardMenu, nullptr);
    EXPECT_EQ(m_usbkeyboard, 0);
    EXPECT_EQ(sizeof(cmd_buffer), 136u);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&cmd_buffer);
    for (size_t i = 0; i < sizeof(cmd_buffer); ++i)
        ASSERT_EQ(b[i], 0) << "byte " << i;
    EXPECT_EQ(keyboardText, nullptr);
    EXPECT_EQ(currentValidWord, nullptr);
    EXPECT_EQ(pCurrentFocusedCtrlIndex, nullptr);
    EXPECT_EQ(pRcMgr, nullptr);
    EXPECT_EQ(g_pFont, nullptr);
    EXPECT_EQ(keyboard, nullptr);
    EXPECT_EQ(keyboard_events, nullptr);
}

TEST(KeyboardGlobals, CommandCodesRouteAsSignedLowByte)
{
    // The layouts compare DGCommandCode of the command word with these codes:
    // the negative ones arrive as the low byte of the word.
    struct Case {
        int word;
        int code;
    } cases[] = {
        {0xEC, CMD_TIMER}, {0xC8, CMD_CHAR},    {0xC3, CMD_UPDATE},  {0x78, CMD_RED},
        {0x29, CMD_STOP},  {0x1C, CMD_DIGIT_0}, {0x25, CMD_DIGIT_9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DGCommandCode(c.word), c.code) << c.word;
    EXPECT_EQ(CMD_DIGIT_9 - CMD_DIGIT_0, 9);
}

TEST(KeyboardContext, MadeOnceWithZeroFields)
{
    delete KeyboardContext::m_KCPtr;
    KeyboardContext::m_KCPtr = nullptr;
    KeyboardContext* c = KeyboardContext::GetInstance();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(KeyboardContext::GetInstance(), c);
    EXPECT_EQ(KeyboardContext::m_KCPtr, c);
    EXPECT_EQ(c->m_pMsgTable, nullptr);
    EXPECT_EQ(c->m_pWndTable, nullptr);
    EXPECT_EQ(c->m_nCtrlCount, 0);
    EXPECT_EQ(c->m_nKbdStyle, 0);
    delete c;
    KeyboardContext::m_KCPtr = nullptr;
}

TEST(KeyboardContext, EveryStyleMovesOverTheDrawnGrid)
{
    // Every style draws the default grid of keys, so every style moves over
    // it with the default table.
    for (int style : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 120})
        EXPECT_EQ(KeyboardContext::NavigationTableFor(style), g_KbdNavDefault) << style;
}

TEST(KeyboardGlobals, Backgrounds)
{
    const DG_PARAM_WORD layout[12] = {
        0, 0, 1280, 720, 4, 111, 111, 2, 2, int32_t(0xFFFF00FFu), int32_t(0xFFFF00FFu), 0};
    const DG_PARAM_WORD hint[12] = {185, 626, 900, 33, 1, 129, 129, 0, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(g_KbdLayoutBackground.word[i], layout[i]) << i;
        EXPECT_EQ(g_KbdHintBarBackground.word[i], hint[i]) << i;
    }
}

#include "IKeyboardSuggestion.h"

namespace
{
// A host provider laid out as the host builds it.
class Provider : public IKeyboardSuggestion
{
public:
    int GetSuggestNum(const char*) override { return 1; }
    const char* GetSuggestString(const char*, int) override { return "s"; }
    const char* GetSuggestResult(const char*, int) override { return "r"; }
    void CloseSuggest() override { closed = true; }
    bool closed = false;
};
} // namespace

TEST(KeyboardGlobals, SuggestionProviderSlots)
{
    // The keyboard reaches the host's object only through the first four
    // slots of its virtual table; check their order through the table itself.
    Provider p;
    using Num = int (*)(IKeyboardSuggestion*, const char*);
    using Close = void (*)(IKeyboardSuggestion*);
    void** vtable = *reinterpret_cast<void***>(static_cast<IKeyboardSuggestion*>(&p));
    EXPECT_EQ(reinterpret_cast<Num>(vtable[0])(&p, "x"), 1);
    reinterpret_cast<Close>(vtable[3])(&p);
    EXPECT_TRUE(p.closed);
    pSuggest = &p;
    EXPECT_EQ(pSuggest->GetSuggestNum("x"), 1);
    pSuggest = nullptr;
}
