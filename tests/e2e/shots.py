"""Pictures of the reader for a person to look at: the main window's list, the poem window, the
search page after a search with the number found, and the about page. The end-to-end suite
takes them (test_screenshots.py), and so does scripts/screenshots.sh for the README."""

import os

from desktop import poll
from hits import SHIPPED
from program import DETAIL_TITLE, MAIN_TITLE, extents

# What the search page shows: a word found in several poems.
SEARCH = SHIPPED["a word in several poems"]
# The poem opened: the fourth, where every navigator button is enabled.
POEM = 3
# A corner of the desktop (1280 x 1024) that no window covers.
PARKED = (1279, 1023)


def take(reader, folder, prefix=""):
    """Takes the pictures into folder as PREFIX + main-lexikon.png, detail.png,
    main-kereses.png and main-bemutatkozas.png, each the window alone. Returns each file's path
    with the window's width and height on the screen when it was taken."""
    taken = {}

    def shoot(name, title, window):
        # The pointer off the windows: no button lit up, no hint in the status bar.
        reader.desktop.move_pointer(*PARKED)
        path = reader.screenshot(title, os.path.join(folder, prefix + name))
        taken[name] = path, tuple(extents(window)[2:])

    reader.activate()
    reader.show_page("Lexikon")
    shoot("main-lexikon.png", MAIN_TITLE, reader.main_window())

    reader.double_click(reader.cell(POEM))
    poll(lambda: reader.detail()[0] == reader.titles()[POEM], "the poem window")
    shoot("detail.png", DETAIL_TITLE, reader.detail_window())
    reader.close_window(DETAIL_TITLE)
    poll(reader.detail_closed, "the poem window to close")

    reader.search(SEARCH.phrase)
    poll(lambda: reader.hit_counter() == str(len(SEARCH.poems)), "the number found")
    reader.show_page("Keresés")
    shoot("main-kereses.png", MAIN_TITLE, reader.main_window())

    reader.show_page("Bemutatkozás")
    shoot("main-bemutatkozas.png", MAIN_TITLE, reader.main_window())
    return taken
