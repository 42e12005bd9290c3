// The running mark on Windows: a named mutex held for the whole run.

#include "RunningMark.h"

#include <windows.h>

namespace {

// The same name is in windows/installer.nsi.
constexpr wchar_t Name[] = L"Local\\Pelmaro-ba8c913d-c054-4f44-8e3c-723482ff6814";

} // namespace

void RunningMark::hold()
{
    // Never closed: the mark lasts as long as the process. Should it fail, the reader runs all
    // the same; the installer then finds its files in use instead.
    CreateMutexW(nullptr, FALSE, Name);
}
