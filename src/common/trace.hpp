#pragma once

namespace frameloft {

// Leaves a line for a debugger (OutputDebugStringW) about the exception being
// handled: "Frameloft: <where>: <what()>". For the barriers that stop
// exceptions at a thread entry or a window procedure and have nobody to report
// to. Call it only inside a catch block.
void trace_caught_exception(const wchar_t* where) noexcept;

} // namespace frameloft
