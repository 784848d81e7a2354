#pragma once

#include <string>
#include <string_view>

namespace frameloft::testing {

// Appends one record to a stand-in's log file, made when missing. Stand-ins
// started without waiting may log at the same moment, and Wine's appends are
// not atomic: every stand-in writes under one mutex, one writer at a time.
void append_stand_in_record(const std::wstring& log, std::string_view record);

} // namespace frameloft::testing
