#pragma once

// The program's pictures: each button picture in its normal and disabled state, and the reader's
// icon.

#include <QIcon>
#include <QString>

// The sizes the button pictures are drawn in (resources/images/SIZE/): 16 px, and the sizes that
// screens scaled to 125 %, 150 %, 200 %, 250 % and 300 % ask for. The smallest that fills the
// button's pixels on the screen at hand is shown, so a scaled screen shows a picture drawn for
// its size, never one blown up.
inline constexpr int pictureSizes[] = {16, 20, 24, 32, 40, 48};

// The reader's icon, in the sizes that title bars, task bars and menus ask for.
inline constexpr int iconSizes[] = {16, 20, 24, 32, 40, 48, 64, 128, 256};

// A button picture in its two states, normal and disabled, from the built-in images.
QIcon twoStatePicture(const QString &name);

// The reader's icon, for its windows.
QIcon readerIcon();
