#include "common/system_dlls.hpp"
#include "installer.hpp"
#include "setup/elevation.hpp"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    frameloft::load_dlls_from_system_folder_only();
    try {
        return frameloft::run_installer(frameloft::command_line_arguments(), frameloft::product_environment());
    } catch (...) {
        // A run that could not begin ends with 0, as every failed run does,
        // which no first copy takes for an installation.
        return 0;
    }
}
