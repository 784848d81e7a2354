#include "common/system_dlls.hpp"
#include "uninstaller.hpp"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    frameloft::load_dlls_from_system_folder_only();
    try {
        frameloft::run_uninstaller();
    } catch (...) {
        // Nothing is reported: every step already passes over its own failure.
    }
    return 0;
}
