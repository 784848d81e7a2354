#pragma once

#include "common/win_buffer.hpp"

#include <windows.h>

#include <optional>
#include <string>

namespace frameloft::testing {

// Sets (or, with nullopt, removes) an environment variable of this process and
// of the children it starts, and puts the previous state back when it goes.
class ScopedVariable {
public:
    ScopedVariable(std::wstring name, const std::optional<std::wstring>& value)
        : name_(std::move(name))
        , previous_(environment_variable(name_))
    {
        SetEnvironmentVariableW(name_.c_str(), value ? value->c_str() : nullptr);
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name_.c_str(), previous_ ? previous_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::wstring name_;
    std::optional<std::wstring> previous_;
};

} // namespace frameloft::testing
