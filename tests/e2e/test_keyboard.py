"""The reader with the keyboard alone, as a screen reader's user works with it: every step is a key
and is proven by what Orca says.

The scenario runs with Orca's voice and its own words in English and in Hungarian (the
screen_reader fixture's languages). Orca's role words ("table", "táblázat") differ between the
two; the checks hold only the program's own texts and numbers.
"""

import os
import re
from urllib.parse import unquote

from desktop import poll
from program import DETAIL_TITLE, GRID_NAME, MAIN_TITLE
from test_about import xdg_open  # noqa: F401  (the fixture: a stand-in opener that records)

PHRASE_LABEL = "Keresendő kifejezés:"
EXIT_CAPTION = "Figyelem:"
EXIT_QUESTION = "Biztosan be kívánja fejezni a program használatát ?"


def rows(count):
    """What Orca says of a focused table, in either language: its row count is the first number
    ("table with 3 rows 1 column", "Táblázat 3 sorral 1 oszloppal")."""
    return re.compile(rf"^\D*(?<!\d){count}(?!\d)")


def test_keyboard_alone_from_start_to_exit(screen_reader, launch, xdg_open, poems):  # noqa: F811
    orca = screen_reader
    opener, opened = xdg_open
    title = [name for name, _ in poems]
    hear, press = orca.hear, orca.press

    before = orca.mark()
    program = launch(path_prefix=opener)
    program.activate()  # the window manager's focus, as a desktop gives it to a new window
    hear(before, MAIN_TITLE)

    # F10 reaches the menu, Enter opens it on its first item, which shows the list and puts the
    # keyboard on it.
    hear(press("F10"), "Lehetőségek")
    hear(press("Return"), "Lexikon")
    hear(press("Return"), GRID_NAME, rows(22))
    hear(press("Down"), title[1])
    hear(press("Down"), title[2])

    # Enter reads the current poem; the keyboard is in its text, a line at a time.
    hear(press("Return"), DETAIL_TITLE, title[2])
    lines = poems[2][1].split("\n")
    assert lines[1] == "" and lines[2]
    hear(press("Down", "Down"), lines[2])

    # The navigator's buttons, each by its name. Next brings the fourth poem: back in the text,
    # its first line is its title (the window is narrower than the long title: its first words).
    hear(press("Tab"), "Első rekord")
    hear(press("Tab"), "Előző rekord")
    hear(press("Tab"), "Következő rekord")
    press("space")
    # Only the last of keys in a row is sure to be spoken: a busy Orca may pass over a focus
    # change that is stale by the time it gets to it.
    hear(press("shift+Tab", "shift+Tab", "shift+Tab"), " ".join(title[3].split()[:3]))

    # Esc closes the poem; the list has followed it.
    hear(press("Escape"), MAIN_TITLE, GRID_NAME)
    hear(press("Up"), title[2])

    # The search page, the phrase typed, the search started from its button.
    hear(press("ctrl+Tab"), PHRASE_LABEL)
    orca.desktop.xdotool("type", "--delay", 80, "Duna")
    hear(press("Tab"), "Keresés indítása")
    hear(press("Return"), GRID_NAME, rows(3))
    hear(press("Down"), title[10])   # the Duna poems are the 4th, 11th and 17th

    # The maker's card: its links are reached with Tab and opened with Enter.
    hear(press("ctrl+Tab"), PHRASE_LABEL)
    hear(press("ctrl+Next"), "E-mail: pelmaro@example.com")
    hear(press("Tab"), "https://www.example.com/")
    press("Return")
    recorded = poll(lambda: opened.exists() and opened.read_text().endswith("\n")
                    and opened.read_text().splitlines(), "the opener to be run")
    assert [unquote(argument) for argument in recorded] == ["https://www.example.com/"]

    # Alt+F4 asks first; "I" answers Igen, and the working copy goes with the program.
    hear(press("alt+F4"), EXIT_CAPTION, EXIT_QUESTION, "Igen")
    press("i")
    assert program.wait_exit() == 0
    assert os.listdir(program.cwd) == []
