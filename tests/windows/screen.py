"""What a window shows, read off its pixels: the list's rows of titles and the row that the
indicator marks. Under Wine there is no accessibility bus to ask, so the test reads what a
sighted reader sees: the titles are the window's only coloured text (blue), and the current
row, while the list has the keyboard, its only coloured background (the highlight)."""

import math
import os
import re
import subprocess

from desktop import poll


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


def steady_shot(env, window, timeout=10):
    """The window's pixels once two shots in a row agree: it has finished painting."""
    shots = []

    def settled():
        shots.append(shoot(env, window))
        return len(shots) > 1 and shots[-2].pixels == shots[-1].pixels and shots[-1]
    return poll(settled, "a steady picture of the window", timeout=timeout, interval=0.1)


class Picture:
    """A picture file's pixels, through ImageMagick: its size, its fully opaque pixels and its
    fully transparent ones."""

    def __init__(self, path):
        size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                              capture_output=True, text=True).stdout
        self.width, self.height = map(int, size.split())
        data = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                              capture_output=True).stdout
        pixels = [((i // 4) % self.width, (i // 4) // self.width, tuple(data[i:i + 3]),
                   data[i + 3]) for i in range(0, len(data), 4)]
        self.opaque = [(x, y, colour) for x, y, colour, alpha in pixels if alpha == 255]
        self.clear = [(x, y) for x, y, _, alpha in pixels if alpha == 0]


def find_picture(shot, picture):
    """Where the shot shows the picture as drawn: every fully opaque pixel of it unchanged, and
    none of its colours where it is transparent (so that a picture is not found inside a larger
    one, the navigator's "prior" in its "first"). Returns the top left corner, or None. A picture
    blown up from a smaller one has blended edges and is found nowhere, and so is one that
    something else covers in part."""
    colours = {colour for _, _, colour in picture.opaque}
    first_x, first_y, first_colour = picture.opaque[0]
    needle = bytes(first_colour)
    start = 0
    while (index := shot.pixels.find(needle, start)) >= 0:
        start = index + 1
        if index % 3:
            continue
        left = index // 3 % shot.width - first_x
        top = index // 3 // shot.width - first_y
        if left < 0 or top < 0 or left + picture.width > shot.width \
                or top + picture.height > shot.height:
            continue
        if all(shot.rgb(left + x, top + y) == colour for x, y, colour in picture.opaque) \
                and not any(shot.rgb(left + x, top + y) in colours for x, y in picture.clear):
            return left, top
    return None


def blue(pixel):
    r, g, b = pixel
    return b > 150 and r < 100 and g < 140


def dark(pixel):
    return max(pixel) < 70


def coloured(pixel):
    return max(pixel) - min(pixel) > 60


def title_rows(shot, scale=1):
    """The list's rows that hold a title, top to bottom, each as (top, bottom, left). A line of
    pixels belongs to a row when it crosses blue title text (a few blue pixels: the edges of
    black text are tinted too, but only here and there) or the highlight (a long run of one
    colour); the marks above accented capitals and the tails below the line join their row
    across a gap of a pixel, on a screen scaled by `scale` as much more."""
    gap = max(2, math.ceil(2 * scale))
    lines = []
    for y in range(shot.height):
        pixels = [shot.rgb(x, y) for x in range(shot.width)]
        text = [x for x, pixel in enumerate(pixels) if blue(pixel)]
        highlight = [x for x, pixel in enumerate(pixels) if coloured(pixel)]
        if len(text) >= 3 or len(highlight) >= 200:
            lines.append((y, min(text + highlight)))
    rows = []
    for y, left in lines:
        if rows and y - rows[-1][1] <= gap:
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


def listed(desktop, main, count, scale=1):
    """Waits until the list shows `count` titles (on a screen scaled by `scale`); returns the
    rows and the screenshot."""
    seen = []

    def rows():
        shot = shoot(desktop.env, main)
        found = title_rows(shot, scale)
        seen[:] = [len(found)]
        return (found, shot) if len(found) == count else None
    try:
        return poll(rows, f"{count} titles in the list", timeout=15)
    except AssertionError:
        keep_screenshot(desktop, main, f"wine-list-{count}.png")
        raise AssertionError(f"the list shows {seen} rows of titles, not {count}") from None


def keep_screenshot(desktop, window, name):
    """Keeps what the window shows in PELMARO_SCREENSHOTS, to look at after a failure."""
    folder = os.environ.get("PELMARO_SCREENSHOTS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        desktop.run("import", "-window", window, os.path.join(folder, name), check=False)
