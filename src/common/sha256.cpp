/*
 * Computes SHA-256 digests through the Windows BCrypt API. create opens the algorithm provider and
 * a hash object into a heap State that the Sha256 owns; update feeds bytes into the hash, and
 * finish_hex finalizes it, frees the State and leaves the object spent, so later calls return an
 * error. sha256_hex runs these three steps over one buffer.
 */
#include "common/sha256.hpp"

#include "common/win_error.hpp"

#include <bcrypt.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace frameloft {
namespace {

Error bcrypt_error(const char* call, NTSTATUS status)
{
    char code[16];
    // The status is printed as eight upper-case hexadecimal digits: a status of 5 prints as
    // "0x00000005".
    snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    return Error(std::string(call) + " failed with status " + code);
}

} // namespace

// BCrypt algorithm and hash handles, released in reverse order.
struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;

    ~State()
    {
        // The hash object is destroyed before the provider it was created from is closed.
        if (hash)
            BCryptDestroyHash(hash);
        if (algorithm)
            BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

Sha256::Sha256(State* state)
    : state_(state)
{
}
Sha256::Sha256(Sha256&& other) noexcept
    : state_(std::exchange(other.state_, nullptr))
{
}
Sha256& Sha256::operator=(Sha256&& other) noexcept
{
    if (this != &other) {
        // The state held until now is freed before the other's is taken over, so its handles are
        // not leaked.
        delete state_;
        state_ = std::exchange(other.state_, nullptr);
    }
    return *this;
}
Sha256::~Sha256()
{
    delete state_;
}

Result<Sha256> Sha256::create()
{
    // Held in a unique_ptr so that an early return frees, through ~State, whatever handles were
    // already opened.
    auto state = std::make_unique<State>();
    NTSTATUS status = BCryptOpenAlgorithmProvider(&state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    if (!BCRYPT_SUCCESS(status))
        return bcrypt_error("BCryptOpenAlgorithmProvider", status);
    // No object buffer is passed, so BCrypt allocates the hash object's memory itself.
    status = BCryptCreateHash(state->algorithm, &state->hash, nullptr, 0, nullptr, 0, 0);
    if (!BCRYPT_SUCCESS(status))
        return bcrypt_error("BCryptCreateHash", status);
    // Ownership of the state passes to the new Sha256, whose destructor frees it.
    return Sha256(state.release());
}

Result<void> Sha256::update(std::string_view bytes)
{
    if (!state_)
        return Error("SHA-256 digest already finished");
    while (!bytes.empty()) {
        // BCryptHashData takes a ULONG length, so input goes in pieces of at most 1 GiB.
        const ULONG piece = static_cast<ULONG>(std::min<size_t>(bytes.size(), 1u << 30));
        // The const_cast is needed only because BCryptHashData takes a non-const pointer to its
        // input.
        auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
        const NTSTATUS status = BCryptHashData(state_->hash, data, piece, 0);
        if (!BCRYPT_SUCCESS(status))
            return bcrypt_error("BCryptHashData", status);
        bytes.remove_prefix(piece);
    }
    return {};
}

Result<std::string> Sha256::finish_hex()
{
    if (!state_)
        return Error("SHA-256 digest already finished");
    unsigned char digest[32];
    const NTSTATUS status = BCryptFinishHash(state_->hash, digest, sizeof digest, 0);
    // The state is freed whether or not finishing succeeded, so the object is spent even after a
    // failed finish.
    delete std::exchange(state_, nullptr);
    if (!BCRYPT_SUCCESS(status))
        return bcrypt_error("BCryptFinishHash", status);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        // The high nibble comes first: the byte 0xA7 becomes "a7", giving 64 digits for the 32
        // bytes.
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

Result<std::string> sha256_hex(std::string_view bytes)
{
    auto digest = Sha256::create();
    if (!digest)
        return std::move(digest).error();
    if (auto updated = digest->update(bytes); !updated)
        return std::move(updated).error();
    return digest->finish_hex();
}

} // namespace frameloft
