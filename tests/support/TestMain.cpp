// GoogleTest's main for every suite program, with one rule more: a run that
// runs no test case fails. GoogleTest alone passes it ("0 tests ran", exit
// 0), whatever left nothing to run: a program whose cases were all taken
// out, a filter (GTEST_FILTER, --gtest_filter) that matches none, a shard
// with none of its cases. Listing the cases (--gtest_list_tests) and the help
// run none and are not runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// Records, when the cases start, how many of them this run runs.
class CaseCount : public testing::EmptyTestEventListener
{
public:
    bool started = false;
    int toRun = 0;

    void OnTestProgramStart(const testing::UnitTest& unit) override
    {
        started = true;
        toRun = unit.test_to_run_count();
    }
};

// Why the run has no case: the program has none, or what chose none of them.
std::string WhyNone(const testing::UnitTest& unit)
{
    if (unit.total_test_count() == 0)
        return "the program has no test case";
    std::string why = "none of its " + std::to_string(unit.total_test_count()) +
                      " test cases is chosen by the filter \"" +
                      std::string(GTEST_FLAG_GET(filter)) + "\"";
    const char* shards = std::getenv("GTEST_TOTAL_SHARDS");
    const char* index = std::getenv("GTEST_SHARD_INDEX");
    if (shards && index)
        why += std::string(" in shard ") + index + " of " + shards;
    return why;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // (The listeners own what is appended to them.)
    auto* count = new CaseCount;
    testing::UnitTest::GetInstance()->listeners().Append(count);
    int status = RUN_ALL_TESTS();
    if (count->started && count->toRun == 0) {
        std::fprintf(stderr, "%s: no test case ran: %s\n", argc > 0 ? argv[0] : "test",
                     WhyNone(*testing::UnitTest::GetInstance()).c_str());
        return 1;
    }
    return status;
}
