// Stands for a program that must not be run, such as an uninstaller's copy left in the
// temporary folder by an earlier uninstall: run, it only leaves a mark beside itself, a file
// named as itself with ".ran" added that holds its command line (UTF-16), and ends with 0.
#include <windows.h>

int wmain()
{
    wchar_t path[MAX_PATH + 8];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    lstrcpyW(path + length, L".ran");
    HANDLE mark = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (mark == INVALID_HANDLE_VALUE)
        return 1;
    const wchar_t *line = GetCommandLineW();
    DWORD written = 0;
    WriteFile(mark, line, DWORD(lstrlenW(line) * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(mark);
    return 0;
}
