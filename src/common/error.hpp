#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace frameloft {

// A failure with its chain of context texts, the outermost first.
class Error {
public:
    explicit Error(std::string message) { chain_.push_back(std::move(message)); }

    // Puts a context text on top of the chain.
    Error& context(std::string text) &
    {
        chain_.insert(chain_.begin(), std::move(text));
        return *this;
    }
    Error&& context(std::string text) && { return std::move(context(std::move(text))); }

    const std::string& top() const { return chain_.front(); }
    const std::vector<std::string>& chain() const { return chain_; }

    // The whole chain joined by ": ", as every message box shows it.
    std::string text() const;

private:
    std::vector<std::string> chain_;
};

// Either a value or an Error.
template <class T> class [[nodiscard]] Result {
public:
    Result(T value)
        : v_(std::move(value))
    {
    }
    Result(Error error)
        : v_(std::move(error))
    {
    }

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const& { return std::get<1>(v_); }
    Error&& error() && { return std::get<1>(std::move(v_)); }

    // Adds a context text when this holds an error.
    Result&& context(std::string text) &&
    {
        if (!ok())
            std::get<1>(v_).context(std::move(text));
        return std::move(*this);
    }

private:
    std::variant<T, Error> v_;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error)
        : error_(std::move(error))
    {
    }

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }

    const Error& error() const& { return *error_; }
    Error&& error() && { return std::move(*error_); }

    Result&& context(std::string text) &&
    {
        if (error_)
            error_->context(std::move(text));
        return std::move(*this);
    }

private:
    std::optional<Error> error_;
};

} // namespace frameloft
