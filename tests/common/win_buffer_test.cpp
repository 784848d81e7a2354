#include "common/win_buffer.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

TEST(WinBuffer, EnvironmentValuesLongerThanTheFirstBufferArriveWhole)
{
    const std::wstring long_value(5000, L'x');
    ASSERT_TRUE(SetEnvironmentVariableW(L"FRAMELOFT_TEST_LONG", long_value.c_str()));
    EXPECT_EQ(environment_variable(L"FRAMELOFT_TEST_LONG"), long_value);
}

TEST(WinBuffer, EmptyAndUnsetVariablesDiffer)
{
    ASSERT_TRUE(SetEnvironmentVariableW(L"FRAMELOFT_TEST_EMPTY", L""));
    EXPECT_EQ(environment_variable(L"FRAMELOFT_TEST_EMPTY"), std::wstring());
    SetEnvironmentVariableW(L"FRAMELOFT_TEST_UNSET", nullptr);
    EXPECT_EQ(environment_variable(L"FRAMELOFT_TEST_UNSET"), std::nullopt);
}

TEST(WinBuffer, GrowsUntilTheModulePathFits)
{
    int calls = 0;
    const auto text = read_into_growing_buffer([&calls](wchar_t* buffer, DWORD capacity) {
        ++calls;
        if (capacity < 1000)
            return BufferFill { BufferFill::grow, 0 };
        buffer[0] = L'z';
        return BufferFill { BufferFill::done, 1 };
    });
    EXPECT_EQ(text, L"z");
    EXPECT_EQ(calls, 3); // 260, 520, 1040
    const auto path = module_file_name();
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->ends_with(L"common_test.exe"));
}

} // namespace
} // namespace frameloft
