/*
 * Deletes any ffmpeg.exe left in the install folder or beside the test program, then runs the real
 * lookup, so a test starts only when the files it plants are the only ones the lookup can find.
 */
#include "no_ffmpeg_elsewhere.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "ffmpeg/candidates.hpp"
#include "ffmpeg/ffmpeg.hpp"

#include <windows.h>

#include <vector>

namespace frameloft::testing {

::testing::AssertionResult no_ffmpeg_elsewhere()
{
    std::vector<std::string> leftovers { join_path(INSTALL_DIR, FFMPEG_FILE_NAME) };
    if (const auto beside = program_folder())
        leftovers.push_back(join_path(*beside, FFMPEG_FILE_NAME));
    for (const std::string& leftover : leftovers) {
        // A leftover that is absent is not a failure; only one that exists and resists deletion
        // stops the test.
        if (entry_exists(leftover) && !DeleteFileW(to_wide(leftover).c_str())) {
            return ::testing::AssertionFailure()
                << leftover << " is left from another test and cannot be removed (error " << GetLastError() << ")";
        }
    }
    // This runs after the deletions, so a leftover just removed cannot be what fails the check.
    if (const std::optional<HeldProgram> found = find_ffmpeg())
        return ::testing::AssertionFailure() << found->path() << " exists on this machine and would be found first";
    return ::testing::AssertionSuccess();
}

} // namespace frameloft::testing
