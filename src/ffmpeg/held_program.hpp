#pragma once

#include "common/handle.hpp"

#include <windows.h>

#include <optional>
#include <string>

namespace frameloft {

// A program file held open from its check until its last run. It is open for
// reading and running and shares reading only: while it is held, Windows
// refuses to write, replace, delete or rename the file and to rename any
// folder above it, so the path it is started by keeps naming the file that
// was checked.
class HeldProgram {
public:
    // Opens the file at path, links followed; none when it cannot be opened
    // so (a folder, a link that leads nowhere, a file that another program
    // writes or may delete) or its own path cannot be read.
    [[nodiscard]] static std::optional<HeldProgram> open(const std::string& path);

    // The held file's own path, links resolved: a start by the name it was
    // found by would follow links that may have been pointed elsewhere since.
    const std::string& path() const { return path_; }
    // The open file, for reading its security.
    HANDLE file() const { return file_.get(); }

private:
    HeldProgram(UniqueFile file, std::string path);

    UniqueFile file_;
    std::string path_;
};

} // namespace frameloft
