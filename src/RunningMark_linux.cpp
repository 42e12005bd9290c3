// The running mark on Linux: none, the package manager needs none.

#include "RunningMark.h"

void RunningMark::hold()
{
}
