/*
 * Entry point of the main program. It picks daemon or client from the command line, shows a
 * returned error in the error box, traces a thrown one and always exits with 0.
 */
#include "common/system_dlls.hpp"
#include "common/trace.hpp"
#include "frameloft/command_line.hpp"
#include "frameloft/error_box.hpp"
#include "frameloft/starts.hpp"

#include <windows.h>

int main()
{
    using namespace frameloft;
    load_dlls_from_system_folder_only();
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    try {
        const Result<void> ended = asks_for_daemon(program_arguments()) ? run_daemon() : run_client();
        if (!ended)
            show_error("Error: " + ended.error().text());
    } catch (...) {
        trace_caught_exception(L"the main program");
    }
    return 0;
}
