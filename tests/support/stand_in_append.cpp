#include "support/stand_in_append.hpp"

#include "common/handle.hpp"

#include <windows.h>

namespace frameloft::testing {

void append_stand_in_record(const std::wstring& log, std::string_view record)
{
    const UniqueHandle writer(CreateMutexW(nullptr, FALSE, L"Local\\FrameloftStandInLog"));
    if (writer)
        WaitForSingleObject(writer.get(), 10000);
    const UniqueFile file(CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file)
        WriteFile(file.get(), record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    if (writer)
        ReleaseMutex(writer.get());
}

} // namespace frameloft::testing
