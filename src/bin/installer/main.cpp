#include "installer.hpp"
#include "setup/elevation.hpp"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    try {
        frameloft::run_installer(frameloft::command_line_arguments(), frameloft::product_environment());
    } catch (...) {
        // The exit code is 0 whatever happens; every later step passes over its own failure.
    }
    return 0;
}
