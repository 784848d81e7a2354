#pragma once

#include "common/error.hpp"

#include <string>
#include <string_view>

namespace frameloft {

// An incremental SHA-256 digest (BCrypt), for data that arrives in pieces.
class Sha256 {
public:
    [[nodiscard]] static Result<Sha256> create();

    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    [[nodiscard]] Result<void> update(std::string_view bytes);
    // The digest as 64 lower-case hexadecimal digits; the object is spent after it.
    [[nodiscard]] Result<std::string> finish_hex();

private:
    struct State;
    explicit Sha256(State* state);
    State* state_ = nullptr;
};

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits.
[[nodiscard]] Result<std::string> sha256_hex(std::string_view bytes);

} // namespace frameloft
