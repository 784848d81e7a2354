#include "test_program.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace frameloft::testing {
namespace {

// GoogleTest leaves the file that TEST_PREMATURE_EXIT_FILE names (set by
// scripts/wine-run.sh) in place when the program ends before its tests have
// finished. The processes a test starts, this program among them, must not
// take the mark over: they run without the variable.
class HideUnfinishedMark : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        SetEnvironmentVariableW(L"TEST_PREMATURE_EXIT_FILE", nullptr);
    }
};

} // namespace

int run_all_tests()
{
    ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    unit.listeners().Append(new HideUnfinishedMark);
    const int result = RUN_ALL_TESTS();
    if (result != 0 || GTEST_FLAG_GET(list_tests))
        return result;
    if (unit.test_to_run_count() == 0) {
        std::printf("[  EMPTY   ] no test ran: the program tested nothing\n");
        return 1;
    }
    if (unit.skipped_test_count() == unit.test_to_run_count()) {
        std::printf("[  EMPTY   ] every test that ran skipped: the program tested nothing\n");
        return 1;
    }
    return 0;
}

} // namespace frameloft::testing
