// frameloft-settings: the settings window.
#include "settings_window.hpp"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return frameloft::settings_exit_code(frameloft::settings_main());
}
