/*
 * Restricts where the process looks for DLLs it loads later to the system folder.
 */
#include "common/system_dlls.hpp"

#include <windows.h>

namespace frameloft {

void load_dlls_from_system_folder_only()
{
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace frameloft
