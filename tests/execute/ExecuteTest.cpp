// The command runner as a program: arguments, command file, answer file.
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::WriteFile;

namespace
{

const char kUsage[] = "Usage : execute infile outfile\n";

class Execute : public ::testing::Test
{
protected:
    std::string dir = testing_support::MakeTempDir("execute");
    std::string in = dir + "/command.ini";
    std::string out = dir + "/answer.ini";

    int Run(const std::string& command, std::string* stdoutText = nullptr)
    {
        WriteFile(in, command);
        return RunProgram(EXECUTE_PROGRAM, {in, out}, stdoutText);
    }
};

TEST_F(Execute, WrongArgumentCountPrintsUsageAndReadsNothing)
{
    WriteFile(in, "[MAIN]\nCOMMAND=3\n");
    const struct {
        std::initializer_list<std::string> args;
    } cases[] = {{{}}, {{in}}, {{in, out, "extra"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size());
        std::string text;
        EXPECT_EQ(RunProgram(EXECUTE_PROGRAM, c.args, &text), 255);
        EXPECT_EQ(text, kUsage);
        EXPECT_FALSE(FileExists(out));
    }
}

TEST_F(Execute, KnownCommandsWriteTheirAnswer)
{
    const struct {
        const char* command;
        const char* answer;
    } cases[] = {
        {"[MAIN]\nCOMMAND=3\n", "[MAIN]\nnum=0\n"},
        {"[MAIN]\nCOMMAND=1\n", "[MAIN]\nnum=0\n"},
        {"[MAIN]\nCOMMAND=1\nP1=it's\n", "[MAIN]\nnum=0\n"}, // P1 without a value
        {"[MAIN]\nCOMMAND=3\nP1=\n", ""},                    // empty text is a value
        {"[MAIN]\nCOMMAND=1\nP1='abc'\n", ""},
        {"[MAIN]\nCOMMAND=3\nP1=plain text\n", ""},
        {"[MAIN]\nCOMMAND=2\n", ""},
        {"[MAIN]\nCOMMAND=2\nP1=x\n", ""},
        {"[MAIN]\nCOMMAND=4\n", ""},
        {"[MAIN]\nCOMMAND=4\nP1='a'\nP2=b\nP3=c'\nP4='d'\n", ""},
        {"[MAIN]\nCOMMAND =   3  \r\n", "[MAIN]\nnum=0\n"}, // blanks around the number
        {"[MAIN]\nCOMMAND=2x\n", ""},                       // reads as 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        WriteFile(out, "stale\n"); // created or truncated
        std::string text;
        EXPECT_EQ(Run(c.command, &text), 0);
        EXPECT_EQ(text, "");
        bool exists = false;
        EXPECT_EQ(ReadFile(out, &exists), c.answer);
        EXPECT_TRUE(exists);
    }
}

TEST_F(Execute, UnknownCommandsLeaveTheAnswerFileAlone)
{
    const char* commands[] = {
        "[MAIN]\nCOMMAND=5\n",
        "[MAIN]\nCOMMAND=0\n",
        "[MAIN]\nCOMMAND=-1\n",
        "[MAIN]\nCOMMAND='1'\n",  // quoted: reads as 0
        "[MAIN]\nCOMMAND=it's\n", // no value: reads as 0
        "[MAIN]\nP1=x\n",         // no COMMAND
        "[OTHER]\nCOMMAND=3\n",   // not in MAIN
        // The lookup lands on the last MAIN read, which has no COMMAND.
        "[MAIN]\nCOMMAND=3\n[MAIN]\nP1=y\n",
        "COMMAND=3\n",                  // outside any section
        "[MAIN]\nCOMMAND=4294967297\n", // beyond int: never wraps to 1
        "[MAIN]\nCOMMAND=-4294967293\n",
    };
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        WriteFile(out, "[KEEP]\nx=1\n");
        EXPECT_EQ(Run(command), 0);
        EXPECT_EQ(ReadFile(out), "[KEEP]\nx=1\n");
    }
    std::remove(out.c_str());
    EXPECT_EQ(Run("[MAIN]\nCOMMAND=5\n"), 0);
    EXPECT_FALSE(FileExists(out));
}

TEST_F(Execute, MissingCommandFileCountsAsUnknown)
{
    WriteFile(out, "old");
    EXPECT_EQ(RunProgram(EXECUTE_PROGRAM, {dir + "/missing.ini", out}), 0);
    EXPECT_EQ(ReadFile(out), "old");
}

// The command file and the answer file may be FIFOs a caller holds the
// other ends of: the command is read to its end, the answer written whole.
TEST_F(Execute, FifosForTheCommandAndTheAnswer)
{
    const std::string command = dir + "/command.fifo", answerFifo = dir + "/answer.fifo";
    ASSERT_EQ(0, mkfifo(command.c_str(), 0600));
    ASSERT_EQ(0, mkfifo(answerFifo.c_str(), 0600));
    std::string answer;
    std::thread caller([&] {
        const int in = open(command.c_str(), O_WRONLY);
        for (const char* part : {"[MAIN]\n", "COMMAND=3\n"}) {
            EXPECT_EQ(write(in, part, strlen(part)), static_cast<ssize_t>(strlen(part)));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        close(in);
        const int out = open(answerFifo.c_str(), O_RDONLY);
        char buf[256];
        for (ssize_t n; (n = read(out, buf, sizeof buf)) > 0;)
            answer.append(buf, static_cast<size_t>(n));
        close(out);
    });
    EXPECT_EQ(RunProgram(EXECUTE_PROGRAM, {command, answerFifo}), 0);
    caller.join();
    EXPECT_EQ(answer, "[MAIN]\nnum=0\n");
}

TEST_F(Execute, UncreatableAnswerFileStillEndsWithZero)
{
    WriteFile(in, "[MAIN]\nCOMMAND=3\n");
    EXPECT_EQ(RunProgram(EXECUTE_PROGRAM, {in, dir + "/no/such/dir/answer.ini"}), 0);
}

} // namespace
