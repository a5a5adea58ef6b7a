// The in-process shell of the fuzzers against the real one: each command
// runs once through each, on two copies of the same files, and both give the
// same exit status and leave the same files behind.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TestFiles.h"

extern "C" int __real_system(const char* command);
extern "C" int __wrap_system(const char* command);

namespace
{

// What a folder holds, one "path:kind:content" line per entry, sorted.
std::string Tree(const std::string& dir)
{
    std::string listing;
    for (const char* name : {"x", "y", "p", "p/q", "p/q/r", "f", "f/sub"}) {
        std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            continue;
        listing += std::string(name) +
                   (S_ISDIR(st.st_mode) ? ":dir" : ":file:" + testing_support::ReadFile(path)) +
                   "\n";
    }
    return listing;
}

struct Case {
    const char* command; // with @ for the folder
    int status;
};

const Case kCases[] = {
    {"mv @/x @/y", 0},           {"mv @/missing @/y", 1 << 8}, {"ls -l @/x", 0},
    {"ls -l @/missing", 2 << 8}, {"mkdir -p @/p/q/r", 0},      {"mkdir -p @/f/sub", 1 << 8},
    {"mkdir -p @/x", 1 << 8},
};

TEST(InProcessShell, CommandsEndAsInTheShell)
{
    for (const Case& c : kCases) {
        std::string trees[2];
        int statuses[2];
        for (int way = 0; way < 2; ++way) {
            std::string dir = testing_support::MakeTempDir("shell");
            testing_support::WriteFile(dir + "/x", "settings");
            testing_support::WriteFile(dir + "/f", "a file");
            std::string command = c.command;
            for (size_t at; (at = command.find('@')) != std::string::npos;)
                command.replace(at, 1, dir);
            statuses[way] =
                way == 0 ? __wrap_system(command.c_str()) : __real_system(command.c_str());
            trees[way] = Tree(dir);
        }
        EXPECT_EQ(c.status, statuses[0]) << c.command;
        EXPECT_EQ(statuses[1], statuses[0]) << c.command;
        EXPECT_EQ(trees[1], trees[0]) << c.command;
    }
}

// The platform tool's stand-in, found on PATH, records its call as the
// script does.
TEST(InProcessShell, FactoryToolRecordsItsCall)
{
    std::string path = std::string(VELQUIN_SOURCE_DIR "/sim/tools:") + getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    unlink("/tmp/.sim/tools.log");
    ASSERT_EQ(0, __real_system("factory save"));
    std::string real = testing_support::ReadFile("/tmp/.sim/tools.log");
    unlink("/tmp/.sim/tools.log");
    ASSERT_EQ(0, __wrap_system("factory save"));
    EXPECT_EQ(real, testing_support::ReadFile("/tmp/.sim/tools.log"));
    EXPECT_EQ("factory save\n", real);
}

} // namespace
