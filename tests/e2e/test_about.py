"""The maker's card on page "Bemutatkozás": a click on an address hands it to the desktop."""

import os
import stat
import subprocess
from urllib.parse import unquote

import pytest

from desktop import poll
from program import MAIN_TITLE, extents

LINKS = [
    ("E-mail: pelmaro@example.com", "mailto:pelmaro@example.com"),
    ("https://www.example.com/", "https://www.example.com/"),
    ("https://pelmaro.example.org/", "https://pelmaro.example.org/"),
    ("https://versek.example.net/", "https://versek.example.net/"),
    ("Android alkalmazások - Google Play ",
     "https://play.google.com/store/apps/developer?id=Minta+Márton"),
]


@pytest.fixture
def xdg_open(tmp_path):
    """A stand-in xdg-open that writes each argument it gets on a line of a file."""
    folder = tmp_path / "bin"
    folder.mkdir()
    record = tmp_path / "xdg-open.args"
    script = folder / "xdg-open"
    script.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{record}'\n")
    script.chmod(script.stat().st_mode | stat.S_IXUSR)
    return str(folder), record


@pytest.mark.parametrize("label, address", LINKS,
                         ids=["e-mail", "web-1", "web-2", "web-3", "google-play"])
def test_clicking_an_address_opens_it(launch, xdg_open, label, address):
    folder, record = xdg_open
    program = launch(path_prefix=folder)
    program.main_window()
    program.show_page("Bemutatkozás")
    program.activate()
    program.click(program.label(label))
    opened = poll(lambda: os.path.exists(record) and record.read_text().endswith("\n")
                  and record.read_text().splitlines(), "xdg-open to be run")
    assert [unquote(argument) for argument in opened] == [address]
    assert program.running()


def colours(picture, x, y, width, height):
    """How many colours the picture has in the rectangle."""
    return int(subprocess.run(["convert", picture, "-crop", f"{width}x{height}+{x}+{y}",
                               "+repage", "-format", "%k", "info:"],
                              capture_output=True, text=True, check=True).stdout)


def test_every_line_of_the_card_fits_its_label(reader, tmp_path):
    reader.activate()
    reader.show_page("Bemutatkozás")
    picture = reader.screenshot(MAIN_TITLE, str(tmp_path / "card.png"))
    wx, wy, _, _ = extents(reader.main_window())
    cut = []
    for label in reader.page_labels("Bemutatkozás"):
        x, y, width, height = extents(label)
        # A line cut by its label's border has its glyphs in the label's first or last column.
        edges = [colours(picture, x - wx + dx, y - wy, 1, height) for dx in (0, width - 1)]
        if edges != [1, 1]:
            cut.append(label.name)
    assert cut == []
