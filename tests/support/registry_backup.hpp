#pragma once

#include "common/error.hpp"

#include <string>
#include <vector>

namespace frameloft::testing {

// Values under an HKCU key that a test changes are kept first in a backup key
// that outlives the test program, so that they are put back as they were (the
// user's own values, or none) also after a test program that changed them was
// killed: the next run puts them back.

// Copies the values' present state into the backup, a missing value as
// missing; a backup left behind by a killed run is put back first, so that
// the backup holds the user's own values.
[[nodiscard]] Result<void> back_up_values(const std::wstring& key, const std::vector<std::wstring>& names);

// Puts the values of a complete backup back, deleting a value that was
// missing, and removes the backup; without a backup, nothing changes. A
// backup that could not be put back whole stays for the next run.
void restore_values(const std::wstring& key, const std::vector<std::wstring>& names);

} // namespace frameloft::testing
