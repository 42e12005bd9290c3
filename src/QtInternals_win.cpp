#include "QtInternals.h"

// Windows' screen readers go through UI Automation, which has no such state to report.
namespace QtInternals {

void reportVisible(QWidget *)
{
}

} // namespace QtInternals
