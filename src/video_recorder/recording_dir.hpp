#pragma once

#include "common/error.hpp"

#include <string>

namespace frameloft {

// The folder of one recording's files: "frameloft_<process id>_<ns since
// 1970>" in the user's temporary directory, made with its parents.
[[nodiscard]] Result<std::string> create_recording_dir();

// Removes a recording's folder with everything in it when it goes, on every
// way out of the recording; a failure to remove is ignored.
class RecordingDirGuard {
public:
    explicit RecordingDirGuard(std::string path)
        : path_(std::move(path))
    {
    }
    ~RecordingDirGuard();
    RecordingDirGuard(const RecordingDirGuard&) = delete;
    RecordingDirGuard& operator=(const RecordingDirGuard&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace frameloft
