/*
 * TempFolder and the small file helpers used by the tests. Paths are held as UTF-8 and converted
 * to wide form at each filesystem call. Folder names combine the process id, a per-process counter
 * and the tick count. That keeps two values in one process apart, and it keeps apart folders from
 * separate test processes.
 */
#include "support/temp_folder.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace frameloft::testing {

TempFolder::TempFolder()
{
    // Shared by every TempFolder in the process. Being atomic, two threads never take the same
    // number.
    static std::atomic<int> counter { 0 };
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    const std::wstring name = std::wstring(base) + L"frameloft-test-" + std::to_wstring(GetCurrentProcessId()) + L"-"
        + std::to_wstring(counter++) + L"-" + std::to_wstring(GetTickCount64());
    std::filesystem::create_directories(name);
    path_ = to_utf8(name);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The error_code overload keeps removal failures from throwing out of the destructor.
    std::filesystem::remove_all(std::filesystem::path(to_wide(path_)), ignored);
}

std::string TempFolder::operator/(const std::string& name) const
{
    // For example, path_ "C:\T\f" with "a.txt" gives "C:\T\f\a.txt".
    return path_ + "\\" + name;
}

void make_folder(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(to_wide(path)));
}

void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(std::filesystem::path(to_wide(path)), std::ios::binary | std::ios::trunc) << bytes;
}

void make_file(const std::string& path, const std::string& bytes)
{
    make_folder(parent_folder(path));
    write_bytes(path, bytes);
}

std::string read_bytes(const std::string& path)
{
    std::ifstream in(std::filesystem::path(to_wide(path)), std::ios::binary);
    // A file that cannot be opened reads as "<missing>", so tests can compare it to an expected
    // string.
    if (!in)
        return "<missing>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace frameloft::testing
