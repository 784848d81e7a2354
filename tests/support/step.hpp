#pragma once

#include <gtest/gtest.h>

#include <string>

// One step of a test that returns "" or what went wrong: the test ends there,
// with that text, when something did.
#define STEP(expression)                                                                                               \
    do {                                                                                                               \
        const std::string failure_ = (expression);                                                                     \
        ASSERT_TRUE(failure_.empty()) << failure_;                                                                     \
    } while (0)
