#include "QtInternals.h"

// Windows' screen readers go through UI Automation, where Qt's own interfaces serve.
namespace QtInternals {

void reportVisible(QWidget *)
{
}

QAccessibleInterface *wholeLineInterface(QLineEdit *)
{
    return nullptr;
}

} // namespace QtInternals
