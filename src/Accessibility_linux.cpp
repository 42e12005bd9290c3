#include "Accessibility.h"

// Over AT-SPI an announcement is the notification shown itself: Orca reads it as it appears.
void announceOnPlatform(QWidget *, const QString &)
{
}
