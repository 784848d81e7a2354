#include "uninstaller.hpp"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    try {
        frameloft::run_uninstaller();
    } catch (...) {
        // Nothing is reported: every step already passes over its own failure.
    }
    return 0;
}
