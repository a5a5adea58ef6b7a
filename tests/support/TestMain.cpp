// GoogleTest's main for every suite program, with one rule more: a run that
// runs no test case fails. GoogleTest alone passes it ("0 tests ran", exit
// 0), whatever left nothing to run: a program whose cases were all taken
// out, or a filter (GTEST_FILTER, --gtest_filter) that matches none, in any
// shard. A shard left with no case while the cases chosen run in the other
// shards (more shards than cases, or a filter naming one case of a sharded
// suite) passes, with a line that says so. Listing the cases
// (--gtest_list_tests) and the help run none and are not runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// Records, when the cases start, how many of them this run runs. Once told
// to (recount), it ends the process there instead, before any case: with the
// status of a shard that ran none, given the cases chosen over every shard.
class CaseCount : public testing::EmptyTestEventListener
{
public:
    bool started = false;
    int toRun = 0;
    bool recount = false;
    std::string shard;

    void OnTestProgramStart(const testing::UnitTest& unit) override
    {
        started = true;
        toRun = unit.test_to_run_count();
        if (recount)
            std::exit(EmptyShard(unit));
    }

private:
    int EmptyShard(const testing::UnitTest& unit) const;
};

// Why the run has no case: the program has none, or what chose none of them.
std::string WhyNone(const testing::UnitTest& unit)
{
    if (unit.total_test_count() == 0)
        return "the program has no test case";
    std::string why = "none of its " + std::to_string(unit.total_test_count()) +
                      " test cases is chosen by the filter \"" +
                      std::string(GTEST_FLAG_GET(filter)) + "\"";
    return why;
}

// This run's shard ("shard <index> of <count>"), or "" when it is not one.
std::string Shard()
{
    const char* shards = std::getenv("GTEST_TOTAL_SHARDS");
    const char* index = std::getenv("GTEST_SHARD_INDEX");
    return shards && index ? std::string("shard ") + index + " of " + shards : "";
}

// Why nothing ran, printed by the program named; the failing status.
int NoneRan(const char* program, const std::string& why)
{
    std::fprintf(stderr, "%s: no test case ran: %s\n", program, why.c_str());
    return 1;
}

const char* g_program = "test";

int CaseCount::EmptyShard(const testing::UnitTest& unit) const
{
    std::fflush(stdout);
    if (toRun == 0)
        return NoneRan(g_program, WhyNone(unit) + " in " + shard);
    std::fprintf(stderr,
                 "%s: no test case in %s: its %d test case%s chosen %s run by the other shards\n",
                 g_program, shard.c_str(), toRun, toRun == 1 ? "" : "s", toRun == 1 ? "is" : "are");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc > 0)
        g_program = argv[0];
    // (The listeners own what is appended to them.)
    auto* count = new CaseCount;
    testing::UnitTest::GetInstance()->listeners().Append(count);
    int status = RUN_ALL_TESTS();
    if (!count->started || count->toRun > 0)
        return status;
    const auto& unit = *testing::UnitTest::GetInstance();
    count->shard = Shard();
    if (count->shard.empty())
        return NoneRan(g_program, WhyNone(unit));
    // GoogleTest counts the cases chosen over every shard when the run starts
    // again without its shard: the count ends it there, before any case.
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
    count->recount = true;
    return RUN_ALL_TESTS();
}
