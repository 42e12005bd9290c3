"""Draws the program's pictures in the sizes that screens scaled to 125 %, 150 %, 200 % and more
ask for, from their vector sources, so that they stay sharp there instead of being blown up.

- The button pictures (resources/images/source/NAME.svg, drawn on the 16 px grid of the
  hand-drawn resources/images/16/NAME.png) at 20, 24, 32, 40 and 48 px into
  resources/images/SIZE/, each with its disabled form made by the rule the 16 px pair was drawn
  by. The 16 px pictures themselves are kept as drawn.
- The reader's icon (resources/linux/icons/pelmaro.svg, on a 48 px grid) in every size that
  Windows and the Linux desktops ask for, into resources/images/SIZE/pelmaro.png, and the Windows
  icon resources/windows/pelmaro.ico from those.

In both, each rectangle's edges are put on whole pixels of the size drawn (a line at least one
pixel thick), so that bars, frames and the icon's lines of text stay crisp at every size.

Needs rsvg-convert and ImageMagick (scripts/pictures.sh installs them)."""

import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
IMAGES = os.path.join(ROOT, "resources", "images")
SVG = "{http://www.w3.org/2000/svg}"

BUTTON_SIZES = (20, 24, 32, 40, 48)
ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 128, 256)
WINDOWS_ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)


def grey_half(r, g, b, a):
    """The search page's and the poem window's buttons: their colour's grey (Rec. 709 luma),
    at half opacity."""
    grey = int(0.2126 * r + 0.7152 * g + 0.0722 * b)
    return grey, grey, grey, (a + 1) // 2


def light_grey(r, g, b, a):
    """The navigator's buttons: light grey at 60 % opacity."""
    return 0xa0, 0xa0, 0xa0, round(a * 0.6)


DISABLED = {"search": grey_half, "reset": grey_half, "photo": grey_half, "speak": grey_half,
            "first": light_grey, "prior": light_grey, "next": light_grey, "last": light_grey}


def snapped(svg_path, size):
    """The SVG text to draw at size × size pixels, each rectangle's edges on whole pixels."""
    ElementTree.register_namespace("", SVG[1:-1])
    root = ElementTree.parse(svg_path).getroot()
    grid = float(root.get("viewBox").split()[2])
    scale = size / grid

    def on_pixels(start, length):
        first = round(start * scale)
        last = max(first + 1, round((start + length) * scale))
        return first / scale, (last - first) / scale

    for rect in root.iter(SVG + "rect"):
        x, width = on_pixels(float(rect.get("x")), float(rect.get("width")))
        y, height = on_pixels(float(rect.get("y")), float(rect.get("height")))
        for name, value in (("x", x), ("y", y), ("width", width), ("height", height)):
            rect.set(name, f"{value:.4f}")
    root.set("width", str(size))
    root.set("height", str(size))
    return ElementTree.tostring(root)


def render(svg_path, size, png_path):
    drawn = subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size)],
                           input=snapped(svg_path, size), capture_output=True, check=True).stdout
    save(drawn, png_path)


def save(png, path):
    """Writes a PNG as 8-bit RGBA without time stamps, so that a run that changes nothing
    rewrites nothing."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["convert", "png:-", "-strip", "-define", "png:exclude-chunks=date,time",
                    "PNG32:" + path], input=png, check=True)


def pixels(path):
    """The picture's width and its pixels as (r, g, b, a) tuples, row by row."""
    size = subprocess.run(["identify", "-format", "%w", path], capture_output=True, text=True,
                          check=True).stdout
    data = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True,
                          check=True).stdout
    return int(size), [tuple(data[i:i + 4]) for i in range(0, len(data), 4)]


def write_pixels(width, rgba, path):
    raw = bytes(value for pixel in rgba for value in pixel)
    png = subprocess.run(["convert", "-size", f"{width}x{len(rgba) // width}", "-depth", "8",
                          "rgba:-", "png:-"], input=raw, capture_output=True, check=True).stdout
    save(png, path)


def disabled(rule, rgba):
    # Fully transparent pixels carry no colour.
    return [rule(*pixel) if pixel[3] else (0, 0, 0, 0) for pixel in rgba]


def check_rule(name):
    """The disabled rule, tried on the hand-drawn 16 px pair: it must give the drawn picture."""
    _, normal = pixels(os.path.join(IMAGES, "16", f"{name}.png"))
    _, drawn = pixels(os.path.join(IMAGES, "16", f"{name}-disabled.png"))
    made = disabled(DISABLED[name], normal)
    worst = max(abs(a - b) for made_pixel, drawn_pixel in zip(made, drawn) if drawn_pixel[3]
                for a, b in zip(made_pixel, drawn_pixel))
    if worst > 2:
        sys.exit(f"{name}: the disabled rule is {worst} off the drawn 16 px picture")


def main():
    for name, rule in DISABLED.items():
        check_rule(name)
        source = os.path.join(IMAGES, "source", f"{name}.svg")
        for size in BUTTON_SIZES:
            normal = os.path.join(IMAGES, str(size), f"{name}.png")
            render(source, size, normal)
            width, rgba = pixels(normal)
            write_pixels(width, disabled(rule, rgba),
                         os.path.join(IMAGES, str(size), f"{name}-disabled.png"))

    icon = os.path.join(ROOT, "resources", "linux", "icons", "pelmaro.svg")
    for size in ICON_SIZES:
        render(icon, size, os.path.join(IMAGES, str(size), "pelmaro.png"))
    # ImageMagick keeps the small images as bitmaps and stores the 256 px one as PNG, as
    # Windows' own icons do.
    subprocess.run(["convert", *[os.path.join(IMAGES, str(size), "pelmaro.png")
                                 for size in reversed(WINDOWS_ICON_SIZES)],
                    os.path.join(ROOT, "resources", "windows", "pelmaro.ico")], check=True)


if __name__ == "__main__":
    main()
