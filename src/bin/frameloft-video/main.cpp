/*
 * Entry point of the video launcher: it restricts DLL loading, opts into per-monitor DPI
 * awareness, runs the real launcher steps and traces any exception that escapes, always exiting
 * with 0.
 */
#include "common/system_dlls.hpp"
#include "common/trace.hpp"
#include "frameloft-video/video_launcher.hpp"

#include <windows.h>

int main()
{
    frameloft::load_dlls_from_system_folder_only();
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    try {
        frameloft::video_main(frameloft::real_launcher_steps());
    } catch (...) {
        frameloft::trace_caught_exception(L"the video launcher");
    }
    return 0;
}
