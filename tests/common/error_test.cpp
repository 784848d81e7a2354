#include "common/error.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

Result<int> fails()
{
    return Error("Access is denied.");
}

TEST(Error, ContextTextsStackOnTopAndJoinWithColons)
{
    Result<int> result = fails().context("Failed to read config file at C:\\x").context("outer");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().top(), "outer");
    EXPECT_EQ(result.error().text(), "outer: Failed to read config file at C:\\x: Access is denied.");
}

TEST(Error, ContextLeavesSuccessAlone)
{
    Result<int> result = Result<int>(7).context("unused");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 7);
    Result<void> done = Result<void>().context("unused");
    EXPECT_TRUE(done);
}

} // namespace
} // namespace frameloft
