/* Planted beside a program under the name of a system DLL (winhttp.dll,
   bcrypt.dll, winmm.dll): when some process loads it, it leaves the file that
   %FRAMELOFT_PLANTED_DLL_MARK% names. It exports nothing, so a program that
   loaded it in place of the system's DLL fails at its first call. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    wchar_t mark[MAX_PATH];
    if (reason == DLL_PROCESS_ATTACH && GetEnvironmentVariableW(L"FRAMELOFT_PLANTED_DLL_MARK", mark, MAX_PATH)) {
        HANDLE file = CreateFileW(mark, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    return TRUE;
}
