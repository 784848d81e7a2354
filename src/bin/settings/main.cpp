// frameloft-settings: the settings window.
#include "settings_window.hpp"

#include "common/system_dlls.hpp"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    frameloft::load_dlls_from_system_folder_only();
    return frameloft::settings_exit_code(frameloft::settings_main());
}
