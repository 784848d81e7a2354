/* Planted beside a program under the name of a system DLL (winhttp.dll,
   bcrypt.dll, ...): when some process loads it, it leaves a file named after
   itself in the folder that %FRAMELOFT_PLANTED_DLL_MARK% names. It exports
   nothing, so a program that loaded it in place of the system's DLL fails at
   its first call. */
#include <wchar.h>
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    wchar_t mark[2 * MAX_PATH];
    wchar_t self[MAX_PATH];
    if (reason == DLL_PROCESS_ATTACH && GetEnvironmentVariableW(L"FRAMELOFT_PLANTED_DLL_MARK", mark, MAX_PATH)
        && GetModuleFileNameW(instance, self, MAX_PATH)) {
        const wchar_t* name = wcsrchr(self, L'\\') ? wcsrchr(self, L'\\') + 1 : self;
        lstrcatW(mark, L"\\");
        lstrcatW(mark, name);
        HANDLE file = CreateFileW(mark, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    return TRUE;
}
