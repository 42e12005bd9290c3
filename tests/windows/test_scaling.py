"""The Windows program on screens scaled to 125 %, 150 % and 200 %, under Wine: the prefix's
screen resolution (LogPixels) at 120, 144 and 192 dpi beside 96. At each scale the windows grow
as a whole, the list shows every title as at 100 %, and every button shows the picture drawn
for its size, pixel for pixel, where it stands at 100 % scaled.

CTest runs this file (test `wine-scaling` of a Windows build with tests) with PELMARO_DEPLOY
naming the folder that holds the program with everything it loads, and PELMARO_SOURCE_DIR."""

import os
import shutil
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))

from desktop import poll  # noqa: E402
from screen import Picture, find_picture, keep_screenshot, listed, steady_shot  # noqa: E402
from wine import tour  # noqa: E402

DPIS = [96, 120, 144, 192]
POEMS = 22
IMAGES = os.path.join(os.environ.get("PELMARO_SOURCE_DIR", ""), "resources", "images")
# The pictures that are shown enabled on the search page and, for the fourth poem, in the
# poem window (a disabled picture has no fully opaque pixel to find).
SEARCH_PAGE_PICTURES = ["search", "reset"]
POEM_WINDOW_PICTURES = ["first", "prior", "next", "last"]


def scale(dpi):
    return dpi / 96


class Round:
    """What one run of the program at one resolution showed."""

    def __init__(self, lexikon, rows, search_page, poem_window):
        self.lexikon, self.rows = lexikon, rows
        self.search_page, self.poem_window = search_page, poem_window

    def size(self, shot_name):
        shot = getattr(self, shot_name)
        return shot.width, shot.height


def set_resolution(wine, dpi):
    """The screen resolution Windows programs started from now on take."""
    result = wine.run("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                      "/t", "REG_DWORD", "/d", str(dpi), "/f")
    assert result.returncode == 0, result.stderr
    wine.kill()  # the next program starts a fresh Wine that reads it


def run_at(wine, desktop, program, dpi):
    set_resolution(wine, dpi)
    folder = wine.unix_path(f"scaling-{dpi}")
    os.makedirs(folder)
    shots = {}

    def stop(name, shown):
        shots[name] = (listed(desktop, shown, POEMS, scale(dpi)) if name == "lexikon"
                       else (None, steady_shot(desktop.env, shown)))
        keep_screenshot(desktop, shown, f"wine-{dpi}dpi-{name}.png")
    tour(wine, desktop, program, folder, stop, poems=POEMS, scale=scale(dpi))
    poll(lambda: not os.path.exists(os.path.join(folder, "Pelmaro.db")), "the copy removed")
    shutil.rmtree(folder)
    rows, lexikon = shots["lexikon"]
    return Round(lexikon, rows, shots["search"][1], shots["poem"][1])


@pytest.fixture(scope="module")
def rounds(wine, desktop):
    program = os.path.join(os.environ["PELMARO_DEPLOY"], "pelmaro.exe")
    assert os.path.isfile(program), program
    try:
        yield {dpi: run_at(wine, desktop, program, dpi) for dpi in DPIS}
    finally:
        set_resolution(wine, 96)


@pytest.mark.parametrize("dpi", DPIS[1:])
def test_the_windows_grow_as_a_whole(rounds, dpi):
    normal, scaled = rounds[96], rounds[dpi]
    # The client area is 702 pixels wide at 100 %, and 549 high below the menu bar.
    assert normal.size("lexikon")[0] == 702
    for shot in ("lexikon", "search_page", "poem_window"):
        for was, now in zip(normal.size(shot), scaled.size(shot)):
            assert abs(now - was * scale(dpi)) <= 2, (shot, normal.size(shot), scaled.size(shot))


@pytest.mark.parametrize("dpi", DPIS[1:])
def test_the_list_shows_every_title_at_its_place(rounds, dpi):
    """Every title shows, none cut off below, each row where it stands at 100 % scaled."""
    normal, scaled = rounds[96], rounds[dpi]
    assert len(scaled.rows) == POEMS
    for (top, bottom, _), (scaled_top, scaled_bottom, _) in zip(normal.rows, scaled.rows):
        middle, scaled_middle = (top + bottom) / 2, (scaled_top + scaled_bottom) / 2
        assert abs(scaled_middle - middle * scale(dpi)) <= 3 * scale(dpi), \
            (normal.rows, scaled.rows)


@pytest.mark.parametrize("dpi", DPIS)
@pytest.mark.parametrize("shot_name, name", [("search_page", name)
                                             for name in SEARCH_PAGE_PICTURES] +
                         [("poem_window", name) for name in POEM_WINDOW_PICTURES])
def test_each_button_shows_the_picture_drawn_for_the_scale(rounds, dpi, shot_name, name):
    size = round(16 * scale(dpi))
    picture = Picture(os.path.join(IMAGES, str(size), f"{name}.png"))
    place = find_picture(getattr(rounds[dpi], shot_name), picture)
    assert place, f"the {size} px picture {name!r} is not on the screen as drawn"
    normal_place = find_picture(getattr(rounds[96], shot_name),
                                Picture(os.path.join(IMAGES, "16", f"{name}.png")))
    # Where it stands at 100 %, scaled: the picture's centre.
    for at, was in zip(place, normal_place):
        assert abs(at + size / 2 - (was + 8) * scale(dpi)) <= 2 * scale(dpi), (place, normal_place)
