#pragma once

#include <functional>

class QLineEdit;
class QMenu;

// The menu a right click on `box` opens: the commands of Qt's own menu for a text box, in its
// order, with Qt's words in the user's language (Qt's translations), its keys and its pictures,
// each enabled as Qt's would be. Every command is the program's own action, so none reaches into
// the box behind the program's back: "Paste" calls `paste`. The caller owns the menu.
QMenu *createEditMenu(QLineEdit *box, std::function<void()> paste);
