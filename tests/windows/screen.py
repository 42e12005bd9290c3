"""What a window shows, read off its pixels: the list's rows of titles and the row that the
indicator marks. Under Wine there is no accessibility bus to ask, so the test reads what a
sighted reader sees: the titles are the window's only coloured text (blue), and the current
row, while the list has the keyboard, its only coloured background (the highlight)."""

import re
import subprocess


class Shot:
    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def rgb(self, x, y):
        i = 3 * (y * self.width + x)
        return self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]


def shoot(env, window):
    """The window's pixels (xdotool's window id), through ImageMagick as a binary PPM."""
    data = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"], env=env,
                          check=True, capture_output=True).stdout
    # P6 <width> <height> <maximum>, one white-space character, then the bytes (which may begin
    # with bytes that read as white space); ImageMagick writes no comments.
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    assert header, data[:20]
    width, height = int(header.group(1)), int(header.group(2))
    return Shot(width, height, data[header.end():header.end() + 3 * width * height])


def blue(pixel):
    r, g, b = pixel
    return b > 150 and r < 100 and g < 140


def dark(pixel):
    return max(pixel) < 70


def coloured(pixel):
    return max(pixel) - min(pixel) > 60


def title_rows(shot):
    """The list's rows that hold a title, top to bottom, each as (top, bottom, left). A line of
    pixels belongs to a row when it crosses blue title text (a few blue pixels: the edges of
    black text are tinted too, but only here and there) or the highlight (a long run of one
    colour); the marks above accented capitals join their row across a gap of a pixel."""
    lines = []
    for y in range(shot.height):
        pixels = [shot.rgb(x, y) for x in range(shot.width)]
        text = [x for x, pixel in enumerate(pixels) if blue(pixel)]
        highlight = [x for x, pixel in enumerate(pixels) if coloured(pixel)]
        if len(text) >= 3 or len(highlight) >= 200:
            lines.append((y, min(text + highlight)))
    rows = []
    for y, left in lines:
        if rows and y - rows[-1][1] <= 2:
            top, _, row_left = rows[-1]
            rows[-1] = (top, y, min(row_left, left))
        else:
            rows.append((y, y, left))
    return rows


def marked_row(shot, rows):
    """The index of the row whose indicator cell, left of the titles, holds the dark marker."""
    # Where the titles begin (the highlight of the current row may begin further left).
    left = sorted(row[2] for row in rows)[len(rows) // 2]
    marked = [index for index, (top, bottom, _) in enumerate(rows)
              if any(dark(shot.rgb(x, y)) for y in range(top, bottom + 1)
                     for x in range(max(left - 24, 0), left - 4))]
    assert len(marked) == 1, f"the indicator marks rows {marked}"
    return marked[0]
