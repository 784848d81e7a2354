#pragma once

#include "common/error.hpp"

#include <exception>

namespace frameloft {

// What an exception thrown by a capture step becomes in a failure box.
[[nodiscard]] Error error_of_exception(std::exception_ptr caught);

// Runs a step that may throw (a huge selection can exhaust memory) and turns
// what it throws into an error value.
template <class T, class Step> [[nodiscard]] Result<T> guarded(Step&& step)
{
    try {
        return step();
    } catch (...) {
        return error_of_exception(std::current_exception());
    }
}

} // namespace frameloft
