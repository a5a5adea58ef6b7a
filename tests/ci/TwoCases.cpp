// A suite program with one case and one disabled case that fails when run.
#include <gtest/gtest.h>

TEST(TwoCases, Passes)
{
    SUCCEED();
}

TEST(TwoCases, DISABLED_Fails)
{
    FAIL() << "the disabled case ran";
}
