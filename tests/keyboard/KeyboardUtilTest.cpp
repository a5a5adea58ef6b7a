// Is_UTF8 accepts only ASCII and three-byte sequences; a sequence's length
// from its lead byte, as the menu and the edit text count it; the owner-file
// semaphore starts free, is taken and given back, and a holder that dies
// releases it. (Tests run in a private IPC namespace.)
#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

#include "KbdEditText.h"
#include "KeyboardUtil.h"

TEST(IsUtf8, Cases)
{
    const struct {
        const char* text;
        int want;
    } cases[] = {
        {"", 1},
        {"plain ASCII 123", 1},
        {"\xE4\xB8\xAD\xE6\x96\x87", 1}, // two three-byte characters
        {"a\xE4\xB8\xAD"
         "b",
         1},
        {"caf\xC3\xA9", 0}, // a two-byte character is refused
        {"\xB0", 0},        // continuation byte alone
        {"x\xE4\xB8", 0},   // three-byte sequence cut short
        {"\xE4"
         "ab",
         0},                     // lead byte without continuations
        {"\xF0\x9F\x98\x80", 0}, // four-byte sequences are refused
    };
    for (const auto& c : cases)
        EXPECT_EQ(Is_UTF8(const_cast<char*>(c.text)), c.want) << c.text;
    EXPECT_EQ(Is_UTF8(nullptr), 0);
}

TEST(WellFormedUtf8, CharacterLengthsAndTexts)
{
    const struct {
        const char* text;
        int first; // bytes of the first character, 0 for none
        bool whole;
    } cases[] = {
        {"", 0, true},
        {"a", 1, true},
        {"\xC3\xA9x", 2, true},
        {"\xE4\xB8\xAD", 3, true},
        {"\xEF\xBF\xBF", 3, true}, // U+FFFF
        {"\xF0\x9F\x98\x80", 4, true},
        {"\xF4\x8F\xBF\xBF", 4, true},  // U+10FFFF
        {"\xF4\x90\x80\x80", 0, false}, // above U+10FFFF
        {"\xC1\xBF", 0, false},         // overlong
        {"\xE0\x9F\xBF", 0, false},     // overlong
        {"\xF0\x8F\xBF\xBF", 0, false}, // overlong
        {"\xED\x9F\xBF", 3, true},      // U+D7FF
        {"\xED\xA0\x80", 0, false},     // a surrogate
        {"\xE4\xB8", 0, false},         // cut short by the end
        {"\xE4\xB8"
         "a",
         0, false},
        {"\x80", 0, false},
        {"\xF8\x88\x80\x80\x80", 0, false}, // the old five-byte form
        {"a\xFF", 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.first, VkbdWellFormedCharLength(c.text)) << testing::PrintToString(c.text);
        EXPECT_EQ(c.whole, VkbdIsWellFormedUtf8(c.text)) << testing::PrintToString(c.text);
    }
    EXPECT_EQ(0, VkbdWellFormedCharLength(nullptr));
    EXPECT_FALSE(VkbdIsWellFormedUtf8(nullptr));
}

namespace
{

int SemValue()
{
    int id = semget(305419896, 1, 0);
    if (id < 0)
        return -100;
    return semctl(id, 0, GETVAL);
}

void RemoveSem()
{
    int id = semget(305419896, 1, 0);
    if (id >= 0)
        semctl(id, 0, IPC_RMID);
}

} // namespace

// The edit text counts a byte that starts no sequence (and no text) as one
// character, so the cursor always moves.
TEST(Utf8Length, LeadBytes)
{
    const struct {
        unsigned char lead;
        int want;
        int editText;
    } cases[] = {
        {0x00, 1, 1}, {'a', 1, 1},  {0x7F, 1, 1}, {0x80, 0, 1}, {0xBF, 0, 1}, {0xC3, 2, 2},
        {0xE4, 3, 3}, {0xF0, 4, 4}, {0xF8, 5, 5}, {0xFC, 6, 6}, {0xFE, 0, 1}, {0xFF, 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.want, VkbdUtf8Length(c.lead)) << int(c.lead);
        char text[2] = {static_cast<char>(c.lead), '\0'};
        EXPECT_EQ(c.editText, KbdEditText::get_utf8_counter(text)) << int(c.lead);
    }
    EXPECT_EQ(1, KbdEditText::get_utf8_counter(nullptr));
}

TEST(AppContextSemaphore, CreatedFreeTakenAndGiven)
{
    RemoveSem();
    ASSERT_EQ(semaphore_p(), 0); // would block for ever on a semaphore left at 0
    EXPECT_EQ(SemValue(), 0);
    ASSERT_EQ(semaphore_v(), 0);
    EXPECT_EQ(SemValue(), 1);
    RemoveSem();
}

TEST(AppContextSemaphore, ExistingSemaphoreUsedAsItIs)
{
    RemoveSem();
    int id = semget(305419896, 1, IPC_CREAT | 0666);
    ASSERT_GE(id, 0);
    ASSERT_EQ(semctl(id, 0, SETVAL, 3), 0);
    ASSERT_EQ(semaphore_p(), 0);
    EXPECT_EQ(SemValue(), 2);
    ASSERT_EQ(semaphore_v(), 0);
    EXPECT_EQ(SemValue(), 3);
    RemoveSem();
}

TEST(AppContextSemaphore, HolderThatDiesReleases)
{
    RemoveSem();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        _exit(semaphore_p() == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(SemValue(), 1);
    ASSERT_EQ(semaphore_p(), 0);
    EXPECT_EQ(semaphore_v(), 0);
    RemoveSem();
}
