// The main of the test programs.
#include "test_program.hpp"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return frameloft::testing::run_all_tests();
}
