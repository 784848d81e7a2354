#pragma once

#include "common/error.hpp"

#include <exception>

namespace frameloft {

// What an exception becomes in a failure box: its own text, or for exhausted
// memory the text given (by default a capture's).
[[nodiscard]] Error error_of_exception(
    std::exception_ptr caught, const char* out_of_memory = "Not enough memory for the capture");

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
