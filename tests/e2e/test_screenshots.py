"""Pictures of the main window on each page and of the detail window, for a person to look at."""

import os
import subprocess

from desktop import poll
from program import DETAIL_TITLE, MAIN_TITLE, extents

PAGES = [("Lexikon", "main-lexikon.png"), ("Keresés", "main-kereses.png"),
         ("Bemutatkozás", "main-bemutatkozas.png")]


def size_of(path):
    out = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True,
                         check=True).stdout
    return tuple(map(int, out.split()))


def test_screenshots(reader, screenshots):
    reader.activate()
    for page, name in PAGES:
        reader.show_page(page)
        path = reader.screenshot(MAIN_TITLE, os.path.join(screenshots, name))
        assert size_of(path) == extents(reader.main_window())[2:]

    reader.show_page("Lexikon")
    reader.double_click(reader.cell(3))
    poll(lambda: reader.detail()[0] == reader.titles()[3], "the detail window")
    path = reader.screenshot(DETAIL_TITLE, os.path.join(screenshots, "detail.png"))
    assert size_of(path) == extents(reader.detail_window())[2:]
