// Runs a command line as a software manager runs an uninstall entry's command: handed to
// CreateProcess as it stands, with nobody parsing it on the way (a batch file or Wine's own
// command line would). Waits for it and ends with its status, or 255 when it cannot start.
//   run-command.exe KEY VALUE   the line in the string value VALUE of HKEY_CURRENT_USER\KEY
//   run-command.exe             the line on standard input, in UTF-8
#include <windows.h>

#include <cstdio>
#include <string>

static std::wstring fromRegistry(const wchar_t *key, const wchar_t *value)
{
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_SZ, nullptr, nullptr, &size)
        != ERROR_SUCCESS)
        return {};
    std::wstring line(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_SZ, nullptr, line.data(), &size)
        != ERROR_SUCCESS)
        return {};
    line.resize(wcslen(line.c_str()));
    return line;
}

static std::wstring fromInput()
{
    std::string line;
    for (int c; (c = std::getchar()) != EOF && c != '\n';)
        line += char(c);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::wstring wide(line.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_UTF8, 0, line.data(), int(line.size()), wide.data(),
                                    int(wide.size())));
    return wide;
}

int wmain(int argc, wchar_t *argv[])
{
    std::wstring line = argc == 3 ? fromRegistry(argv[1], argv[2]) : fromInput();
    if (line.empty())
        return 255;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return 255;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 255;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(status);
}
