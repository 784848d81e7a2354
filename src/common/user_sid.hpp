#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace frameloft {

// A security identifier held in a buffer of its own; an empty one (a SID that
// could not be made) matches nothing.
class Sid {
public:
    explicit Sid(std::vector<BYTE> bytes)
        : bytes_(std::move(bytes))
    {
    }
    PSID get() const { return const_cast<BYTE*>(bytes_.data()); }
    bool matches(PSID other) const { return !bytes_.empty() && other && EqualSid(get(), other); }

private:
    std::vector<BYTE> bytes_;
};

// A copy of an identifier that lives in someone else's buffer.
Sid copy_sid(PSID sid);

// The user that the running process acts for (its token's user); none when the
// token cannot be read.
std::optional<Sid> current_user_sid();

// A well-known identifier such as WinLocalSystemSid or WinBuiltinAdministratorsSid.
Sid well_known_sid(WELL_KNOWN_SID_TYPE type);

// The "S-1-5-..." text of an identifier; empty when it cannot be written.
std::string sid_text(PSID sid);

// The identifier that a "S-1-5-..." text names; an empty one when the text names none.
Sid sid_from_text(const std::string& text);

} // namespace frameloft
