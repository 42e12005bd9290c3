#pragma once

#include <QtCore/qt_windows.h>

// The console's end as Windows hands it to the program, on a thread of its own; for tests.
BOOL WINAPI outsideEndFromConsole(DWORD event);
