#pragma once

#include <gtest/gtest.h>

namespace frameloft::testing {

// Makes sure that find_ffmpeg finds nothing before a test puts ffmpeg.exe
// somewhere. An ffmpeg.exe in the install folder or beside the test program is
// a leftover of a test that was stopped before it could clean up (the tests
// that write one there hold the same lock, install_dir): it is removed. Any
// other find, or a leftover that cannot be removed, is a failure.
::testing::AssertionResult no_ffmpeg_elsewhere();

} // namespace frameloft::testing
