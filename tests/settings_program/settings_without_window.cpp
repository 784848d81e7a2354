// The settings program with a window maker that fails, for the test of what
// the program reports then.
#include "settings_window.hpp"

#include <windows.h>

namespace {

HWND no_window(HINSTANCE, int, int)
{
    return nullptr;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return frameloft::settings_exit_code(frameloft::settings_main(no_window));
}
