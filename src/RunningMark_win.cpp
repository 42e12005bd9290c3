#include "RunningMark.h"

#include <windows.h>

void RunningMark::hold()
{
    // Never closed: the mark lasts as long as the process. Should it fail, the reader runs all
    // the same; the installer then finds its files in use instead.
    CreateMutexW(nullptr, FALSE, name);
}
