#pragma once

namespace frameloft::testing {

// Runs the tests that InitGoogleTest selected, as RUN_ALL_TESTS does, and fails
// (1) when the run tested nothing: no test ran, or every test that ran skipped.
// Every test program's main ends with it.
int run_all_tests();

} // namespace frameloft::testing
