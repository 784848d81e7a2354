#pragma once

#include <string>

namespace frameloft::testing {

// A fresh folder under the system's temporary directory, removed with
// everything in it when the value goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // path() joined with a relative name.
    std::string operator/(const std::string& name) const;

private:
    std::string path_;
};

// Makes a folder and every missing folder above it (test set-up only).
void make_folder(const std::string& path);

// Writes bytes to a file, replacing it (test set-up only).
void write_bytes(const std::string& path, const std::string& bytes);

// Writes bytes to a file, its folder made first (test set-up only).
void make_file(const std::string& path, const std::string& bytes);

// The bytes of a file, or "<missing>" when it cannot be read.
std::string read_bytes(const std::string& path);

} // namespace frameloft::testing
