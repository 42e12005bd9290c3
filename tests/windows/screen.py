"""What a window shows, read off its pixels: the list's rows of titles and the row that the
indicator marks. Under Wine there is no accessibility bus to ask, so the test reads what a
sighted reader sees: the titles are the window's only coloured text (blue), and the current
row, while the list has the keyboard, its only coloured background (the highlight)."""

import subprocess


class Shot:
    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def rgb(self, x, y):
        i = 3 * (y * self.width + x)
        return self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]


def shoot(env, window):
    """The window's pixels (xdotool's window id), through ImageMagick as a binary PPM."""
    data = subprocess.run(["import", "-window", str(window), "ppm:-"], env=env, check=True,
                          capture_output=True).stdout
    # P6\n<w> <h>\n<max>\n<bytes>; ImageMagick writes no comments
    fields = data.split(maxsplit=4)
    assert fields[0] == b"P6", fields[0]
    width, height = int(fields[1]), int(fields[2])
    return Shot(width, height, fields[4][:3 * width * height])


def coloured(pixel):
    return max(pixel) - min(pixel) > 60


def dark(pixel):
    return max(pixel) < 70


def title_rows(shot):
    """The list's rows that hold a title, top to bottom, each as (top, bottom, left)."""
    rows, top, left = [], None, None
    for y in range(shot.height):
        xs = [x for x in range(shot.width) if coloured(shot.rgb(x, y))]
        if xs and top is None:
            top, left = y, min(xs)
        elif xs:
            left = min(left, min(xs))
        elif top is not None:
            rows.append((top, y - 1, left))
            top = None
    if top is not None:
        rows.append((top, shot.height - 1, left))
    return rows


def marked_row(shot, rows):
    """The index of the row whose indicator cell, left of the titles, holds the dark marker."""
    left = min(row[2] for row in rows)
    marked = [index for index, (top, bottom, _) in enumerate(rows)
              if any(dark(shot.rgb(x, y)) for y in range(top, bottom + 1)
                     for x in range(max(left - 24, 0), left - 4))]
    assert len(marked) == 1, f"the indicator marks rows {marked}"
    return marked[0]
