#pragma once

// The installer and the uninstaller must not replace or remove the program while it runs. On
// Windows the running reader holds a named mutex for its whole run, which they look for (the
// same name is in windows/installer.nsi); Windows closes it when the process ends, however it
// ends. Elsewhere there is nothing to mark.
namespace RunningMark {

#ifdef _WIN32
inline constexpr wchar_t name[] = L"Local\\Pelmaro-ba8c913d-c054-4f44-8e3c-723482ff6814";
void hold();
#else
inline void hold() {}
#endif

} // namespace RunningMark
