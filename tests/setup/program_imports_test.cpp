// Every DLL that a program imports at load time is a KnownDLL, which the system
// maps from its own folder whatever lies beside the program. The others
// (WinHTTP, BCrypt, WinMM, the common controls) are delay-loaded after the
// program has restricted the DLL search to the system folder, so they appear in
// no program's import table, and every program calls SetDefaultDllDirectories.
#include "setup_fixture.hpp"

#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace frameloft {
namespace {

using namespace testing;

// HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs of Windows 10
// and 11, and ntdll.dll, which every process has mapped before anything else.
const std::set<std::string> KNOWN_DLLS = { "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll",
    "difxapi.dll", "gdi32.dll", "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll",
    "normaliz.dll", "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll",
    "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll", "ntdll.dll" };

std::string lower(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A PE file's import table: each DLL with the functions imported by name.
class ImportTable {
public:
    explicit ImportTable(std::string bytes)
        : bytes_(std::move(bytes))
    {
        const auto& dos = at<IMAGE_DOS_HEADER>(0);
        const auto& nt = at<IMAGE_NT_HEADERS64>(static_cast<size_t>(dos.e_lfanew));
        const size_t sections = static_cast<size_t>(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader)
            + nt.FileHeader.SizeOfOptionalHeader;
        for (size_t i = 0; i < nt.FileHeader.NumberOfSections; ++i)
            sections_.push_back(at<IMAGE_SECTION_HEADER>(sections + i * sizeof(IMAGE_SECTION_HEADER)));
        const DWORD table = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
        for (size_t entry = file_offset(table);; entry += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            const auto& descriptor = at<IMAGE_IMPORT_DESCRIPTOR>(entry);
            if (descriptor.Name == 0)
                break;
            auto& functions = dlls_[lower(text(descriptor.Name))];
            const DWORD thunks = descriptor.OriginalFirstThunk ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
            for (size_t thunk = file_offset(thunks);; thunk += sizeof(ULONGLONG)) {
                const ULONGLONG value = at<ULONGLONG>(thunk);
                if (value == 0)
                    break;
                if (!(value & IMAGE_ORDINAL_FLAG64))
                    functions.push_back(text(static_cast<DWORD>(value) + 2)); // after the hint
            }
        }
    }

    const std::map<std::string, std::vector<std::string>>& dlls() const { return dlls_; }

private:
    template <class T> const T& at(size_t offset) const
    {
        if (offset + sizeof(T) > bytes_.size())
            throw std::out_of_range("past the end of the file");
        return *reinterpret_cast<const T*>(bytes_.data() + offset);
    }

    size_t file_offset(DWORD rva) const
    {
        for (const IMAGE_SECTION_HEADER& section : sections_)
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.Misc.VirtualSize)
                return rva - section.VirtualAddress + section.PointerToRawData;
        throw std::out_of_range("an address outside every section");
    }

    std::string text(DWORD rva) const
    {
        const size_t offset = file_offset(rva);
        return std::string(bytes_.c_str() + offset, strnlen(bytes_.c_str() + offset, bytes_.size() - offset));
    }

    std::string bytes_;
    std::vector<IMAGE_SECTION_HEADER> sections_;
    std::map<std::string, std::vector<std::string>> dlls_;
};

TEST(ProgramImports, EveryProgramImportsOnlyKnownDllsAndRestrictsTheSearchForTheRest)
{
    for (const char* program : { "frameloft.exe", "frameloft-video.exe", "frameloft-settings.exe", "uninstall.exe",
             "frameloft_installer.exe" }) {
        const std::string bytes = read_bytes(built_program(program));
        ASSERT_NE(bytes, "<missing>") << program;
        const ImportTable imports(bytes);
        ASSERT_TRUE(imports.dlls().contains("kernel32.dll")) << program;
        for (const auto& [dll, functions] : imports.dlls())
            EXPECT_TRUE(KNOWN_DLLS.contains(dll)) << program << " imports " << dll << " at load time";
        const auto& kernel32 = imports.dlls().at("kernel32.dll");
        EXPECT_NE(std::ranges::find(kernel32, "SetDefaultDllDirectories"), kernel32.end()) << program;
    }
}

} // namespace
} // namespace frameloft
