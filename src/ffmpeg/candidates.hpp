#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frameloft {

inline constexpr std::string_view FFMPEG_FILE_NAME = "ffmpeg.exe";

// The fixed program folder that the installer writes.
inline constexpr std::string_view INSTALL_DIR = "C:\\Program Files\\frameloft";

// A last place that people who fetch ffmpeg.exe by hand often use.
inline constexpr std::string_view UTIL_DIR = "C:\\Util";

// The entries of a PATH value: ";" separates them except inside double quotes,
// which switch quoting on and off and are dropped. Nothing is trimmed, and
// empty entries are kept.
std::vector<std::string> split_search_path(std::string_view value);

// True when a path names the current folder and nothing else (".", ".\", "./.").
bool is_current_folder(std::string_view path);

// One place where ffmpeg.exe may be.
struct FfmpegCandidate {
    std::string path;
    // Outside the running program's folder, where other users may be able to
    // write (every signed-in user may change what a folder made at the root of
    // C: holds): it counts only when neither the file nor its folder can be
    // changed by anyone but the users whose files this user runs anyway.
    bool needs_trusted_place = true;

    bool operator==(const FfmpegCandidate&) const = default;
};

// The folder that holds the file at path; a root keeps its separator ("C:\"),
// since "C:" alone names the current folder of drive C:.
std::string containing_folder(std::string_view path);

// Every entry that a full path ("C:\a\b.exe", "\\server\share\a\b.exe") goes
// through, from the one below its root down to the path itself: "C:\a",
// "C:\a\b.exe". Any of them may be a link that leads elsewhere.
std::vector<std::string> entries_below_root(std::string_view full_path);

// Where ffmpeg.exe is looked for, in order: the running program's folder, the
// install folder, each PATH entry but the empty ones and the current folder
// (which would let whatever folder the program was started in supply the
// encoder), and the util folder.
std::vector<FfmpegCandidate> ffmpeg_candidates(
    const std::optional<std::string>& program_folder, const std::optional<std::string>& search_path);

} // namespace frameloft
