// Tests for the test harness to run: scripts/wine-run.sh and the test
// programs' main must report the run that tested nothing, or ended early.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Sample, Passes)
{
    EXPECT_EQ(1 + 1, 2);
}

TEST(Sample, Skips)
{
    GTEST_SKIP() << "skips on purpose";
}

TEST(Sample, EndsTheProgram)
{
    std::exit(0);
}

} // namespace
