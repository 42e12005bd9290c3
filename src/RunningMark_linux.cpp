#include "RunningMark.h"

void RunningMark::hold()
{
}
