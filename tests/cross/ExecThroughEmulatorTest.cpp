// Test programs of the cross builds start target programs through the
// emulator and host programs as they are.
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace
{

TEST(ExecThroughEmulatorDeath, ThreadsafeDeathTestsRerunTheTestProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT((std::fputs("child ran\n", stderr), std::_Exit(7)), ::testing::ExitedWithCode(7),
                "child ran");
}

TEST(ExecThroughEmulator, HostProgramsRunAsTheyAre)
{
    std::string out;
    EXPECT_EQ(testing_support::RunProgram("/bin/sh", {"-c", "echo host; exit 3"}, &out), 3);
    EXPECT_EQ(out, "host\n");
}

TEST(ExecThroughEmulator, TargetProgramsRunUnderTheEmulator)
{
    // This very program, asked to list one of its tests.
    std::string out;
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_EQ(testing_support::RunProgram(
                  self, {"--gtest_list_tests", "--gtest_filter=*HostPrograms*"}, &out),
              0);
    EXPECT_NE(out.find("HostProgramsRunAsTheyAre"), std::string::npos) << out;
}

} // namespace
