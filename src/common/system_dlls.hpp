#pragma once

namespace frameloft {

// Every DLL that the program loads after this call comes from the system
// folder only, never from the program's folder or the current folder. Called
// first thing by every program; the DLLs that are not among the system's
// KnownDLLs are delay-loaded, so none of them is loaded before it. (A file of
// its own, so that only a program that calls it imports
// SetDefaultDllDirectories: the import-table test looks for that import.)
void load_dlls_from_system_folder_only();

} // namespace frameloft
