// A program that starts a copy of itself, waits until that copy runs, says so
// and then runs on (or, with "return", returns). The copy runs until it is
// stopped. Its command line carries the token given, by which a Linux script
// finds its process.
//
//   process_tree.exe TOKEN [return]
#include "common/handle.hpp"
#include "common/utf.hpp"
#include "support/start_process.hpp"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace frameloft {
namespace {

constexpr const char* CHILD = "child-of-process-tree";

int start_child(const std::string& token, bool then_return)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The copy signals the event once it runs.
    SECURITY_ATTRIBUTES inherited { .nLength = sizeof(SECURITY_ATTRIBUTES), .bInheritHandle = TRUE };
    UniqueHandle running(CreateEventW(&inherited, TRUE, FALSE, nullptr));
    if (!running) {
        std::printf("process_tree: could not make the event (error %lu)\n", GetLastError());
        return 2;
    }
    const std::string arguments
        = " " + token + " " + std::to_string(reinterpret_cast<std::uintptr_t>(running.get())) + " " + CHILD;
    const std::string program = to_utf8(self);
    const auto started
        = testing::start_process(program, "\"" + program + "\"" + arguments, { .inherit_handles = true });
    if (!started) {
        std::printf("process_tree: %s\n", started.error().text().c_str());
        return 2;
    }
    const HANDLE events[] = { running.get(), started->process.get() };
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
        std::printf("process_tree: the child ended at once\n");
        return 2;
    }
    std::printf("process_tree: child %lu runs\n", started->id);
    std::fflush(stdout);
    if (then_return)
        return 0;
    Sleep(INFINITE);
    return 0;
}

int run_child(const char* event)
{
    SetEvent(reinterpret_cast<HANDLE>(std::strtoull(event, nullptr, 10)));
    Sleep(INFINITE);
    return 0;
}

} // namespace
} // namespace frameloft

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[3]) == frameloft::CHILD)
        return frameloft::run_child(argv[2]);
    if (argc == 2 || (argc == 3 && std::string(argv[2]) == "return"))
        return frameloft::start_child(argv[1], argc == 3);
    std::printf("usage: process_tree TOKEN [return]\n");
    return 2;
}
