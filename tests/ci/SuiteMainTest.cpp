// The suites' main (tests/support/TestMain.cpp) and the fuzz inputs' replay
// program: a run that runs no test case, or replays no input, fails, however
// its cases were chosen; a run that runs them passes or fails as they do.
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using testing_support::MakeTempDir;
using testing_support::RunProgram;
using testing_support::WriteFile;

namespace
{

// Runs program with its arguments (words of a shell command) and the
// environment variables given ("NAME=value" words, or none), standard output
// and error together in *out; returns its exit status.
int RunWith(const std::string& program, const std::string& env, const std::string& args,
            std::string* out)
{
    // (The suite's own shard variables are not the program's.)
    return RunProgram("/bin/sh",
                      {"-c",
                       "unset GTEST_FILTER GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX; exec env " + env +
                           " \"$0\" " + args + " 2>&1",
                       program},
                      out);
}

TEST(SuiteMain, RunsThatRunNoCaseFail)
{
    const struct {
        const char* what;
        const char* program;
        const char* env;
        const char* args;
        int status;
        const char* text;
    } cases[] = {
        {"no case at all", NO_CASE_PROGRAM, "", "", 1,
         "no test case ran: the program has no test case"},
        {"filter in the environment", TWO_CASES_PROGRAM, "GTEST_FILTER=Absent.*", "", 1,
         "no test case ran: none of its 2 test cases is chosen by the filter \"Absent.*\"\n"},
        {"filter as an option", TWO_CASES_PROGRAM, "", "--gtest_filter=Absent.*", 1,
         "no test case ran: none of its 2 test cases is chosen by the filter \"Absent.*\""},
        {"only the disabled case chosen", TWO_CASES_PROGRAM, "", "--gtest_filter=*Fails", 1,
         "no test case ran"},
        {"a filter choosing none, in a shard", TWO_CASES_PROGRAM,
         "GTEST_FILTER=Absent.* GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1", "", 1,
         "is chosen by the filter \"Absent.*\" in shard 1 of 2"},
        {"a negative filter choosing none", TWO_CASES_PROGRAM, "GTEST_FILTER=-TwoCases.*", "", 1,
         "is chosen by the filter \"-TwoCases.*\""},
        {"no case at all, in a shard", NO_CASE_PROGRAM, "GTEST_TOTAL_SHARDS=3 GTEST_SHARD_INDEX=2",
         "", 1, "no test case ran: the program has no test case"},
        // Runs with cases pass or fail as their cases do.
        {"every case", TWO_CASES_PROGRAM, "", "", 0, "[  PASSED  ] 1 test."},
        {"the first shard", TWO_CASES_PROGRAM, "GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=0", "", 0,
         "[  PASSED  ] 1 test."},
        // A shard left with no case while the others run those chosen (more
        // shards than cases, or a filter naming one case of a sharded suite).
        {"a shard with no case beside one with it", TWO_CASES_PROGRAM,
         "GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1", "", 0,
         "no test case in shard 1 of 2: its 1 test case chosen is run by the other shards"},
        {"the filter's case in another shard", TWO_CASES_PROGRAM,
         "GTEST_FILTER=TwoCases.Passes GTEST_TOTAL_SHARDS=3 GTEST_SHARD_INDEX=2", "", 0,
         "no test case in shard 2 of 3"},
        {"a negative filter choosing one", TWO_CASES_PROGRAM, "GTEST_FILTER=-Absent.*", "", 0,
         "[  PASSED  ] 1 test."},
        {"a failing case", TWO_CASES_PROGRAM, "",
         "--gtest_also_run_disabled_tests --gtest_filter=*Fails", 1, "the disabled case ran"},
        // Listing the cases and the help run none, and are not runs.
        {"the listing", TWO_CASES_PROGRAM, "", "--gtest_list_tests", 0, "DISABLED_Fails"},
        {"the listing of none", TWO_CASES_PROGRAM, "", "--gtest_list_tests --gtest_filter=Absent.*",
         0, ""},
        {"the help", NO_CASE_PROGRAM, "", "--help", 0, "--gtest_filter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        EXPECT_EQ(RunWith(c.program, c.env, c.args, &out), c.status) << out;
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
        if (c.status == 0) {
            EXPECT_EQ(out.find("no test case ran"), std::string::npos) << out;
        }
        // One run reported, however the cases were counted.
        const std::string run = "[==========] Running ";
        EXPECT_EQ(out.find(run, out.find(run) + 1), std::string::npos) << out;
    }
    // The reason comes after GoogleTest's own report of the run.
    std::string out;
    RunWith(NO_CASE_PROGRAM, "", "", &out);
    EXPECT_GT(out.find("no test case ran"), out.find("[  PASSED  ] 0 tests.")) << out;
}

TEST(SuiteMain, ReplayOfNoInputFails)
{
    std::string empty = MakeTempDir("replay-none");
    std::string kept = MakeTempDir("replay-one");
    WriteFile(kept + "/input", "abc");
    std::string out;
    EXPECT_EQ(RunWith(REPLAY_PROGRAM, "", "'" + empty + "'", &out), 1) << out;
    EXPECT_NE(out.find("replayed 0 inputs"), std::string::npos) << out;
    EXPECT_NE(out.find("no input to replay in " + empty), std::string::npos) << out;
    EXPECT_EQ(RunWith(REPLAY_PROGRAM, "", "", &out), 1) << out;
    EXPECT_NE(out.find("no input to replay in (none named)"), std::string::npos) << out;
    EXPECT_EQ(RunWith(REPLAY_PROGRAM, "", "'" + kept + "'", &out), 0) << out;
    EXPECT_NE(out.find("input of 3 bytes"), std::string::npos) << out;
    EXPECT_NE(out.find("replayed 1 inputs"), std::string::npos) << out;
}

} // namespace
