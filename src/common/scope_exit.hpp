#pragma once

#include <utility>

namespace frameloft {

// Runs a clean-up when it goes, on every path out of its scope (an early
// return, an exception), unless it was dismissed.
template <class CleanUp> class ScopeExit {
public:
    explicit ScopeExit(CleanUp clean_up)
        : clean_up_(std::move(clean_up))
    {
    }
    ~ScopeExit()
    {
        if (armed_)
            clean_up_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    void dismiss() { armed_ = false; }

private:
    CleanUp clean_up_;
    bool armed_ = true;
};

} // namespace frameloft
