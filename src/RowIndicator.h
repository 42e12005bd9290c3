#pragma once

class QColor;
class QFont;
class QPainter;
class QRect;

// The list's row indicator, a triangle pointing right, drawn as a shape rather than written as
// the character "▶": Tahoma, the program's font, has no such character, and Qt looks for a font
// that has it by creating every font family the system has, once to measure the header and again
// to paint it (under Wine some 250 fonts: most of what the reader's start-up took beyond a
// minimal Qt program's). The shape is that of DejaVu Sans' "▶", in the size and place the
// character would take in a line of `font`'s text.
namespace RowIndicator {

// The indicator's width in `font`: that of the character's advance, in whole pixels.
int width(const QFont &font);

// Paints the indicator in `colour`, centred in `rect` as a line of `font`'s text would be.
void paint(QPainter *painter, const QRect &rect, const QFont &font, const QColor &colour);

} // namespace RowIndicator
