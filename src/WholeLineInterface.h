#pragma once

class QAccessibleInterface;
class QLineEdit;

// The phrase box as a screen reader reads and writes it. Its text is reported as one run of
// attributes: Qt 6.4's own interface for a text box reports an empty run at every offset, and a
// screen reader that splits the line by those runs drops its last character. What a screen
// reader writes into the box goes in as the user's own input does (QLineEdit::insert()), so that
// the box's validator weighs it and undo takes it back.
QAccessibleInterface *wholeLineInterface(QLineEdit *box);
