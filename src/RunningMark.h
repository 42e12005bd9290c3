#pragma once

// The mark a running reader holds, so that its installer does not replace it while it runs.

// The installer and the uninstaller must not replace or remove the program while it runs. On
// Windows the running reader holds a named mutex for its whole run, which they look for (the
// same name is in windows/installer.nsi); Windows closes it when the process ends, however it
// ends. On Linux the package manager needs no such mark.
namespace RunningMark {

// Marks the process as a running reader, for the rest of its life.
void hold();

} // namespace RunningMark
