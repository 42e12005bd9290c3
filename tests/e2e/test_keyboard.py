"""The reader with the keyboard alone, as a screen reader's user works with it: every step is a key
and is proven by what Orca says.

The scenario runs with Orca's voice and its own words in English and in Hungarian (the
screen_reader fixture's languages). Orca's role words ("table", "táblázat") differ between the
two; the checks hold the program's own texts and numbers, and the few role words that matter in
both languages. The titles and the numbers found come from the collection and from
tests/data/hits.tsv.
"""

import os
import re
from urllib.parse import unquote

from desktop import poll
from hits import SHIPPED
from program import DETAIL_TITLE, GRID_NAME, MAIN_TITLE
from test_about import LINKS, xdg_open  # noqa: F401  (the fixture: a stand-in opener that records)

PHRASE_LABEL = "Keresendő kifejezés:"
RESET_DESCRIPTION = "A keresés törlése: újra az összes vers látható."
POEM_TEXT = "Vers szövege"
EXIT_CAPTION = "Figyelem:"
EXIT_QUESTION = "Biztosan be kívánja fejezni a program használatát ?"
LINK_ROLE = re.compile(r"\b(link|hivatkozás)\b", re.I)
MAKER = "Készítette: Minta Márton."
COUNTER = "Keresés eredménye /találat/:"
INDICATOR = "▶"
# Orca's flat review on the desktop layout's keypad (Num Lock off): 7, 8 and 9 read the
# previous, the current and the next line.
PREVIOUS_LINE, CURRENT_LINE, NEXT_LINE = "KP_Home", "KP_Up", "KP_Page_Up"


def rows(count):
    """What Orca says of a focused table, in either language: its row count is the first number
    ("table with 3 rows 1 column", "Táblázat 3 sorral 1 oszloppal")."""
    return re.compile(rf"^\D*(?<!\d){count}(?!\d)")


def found(count):
    """The program's announcement of the number found."""
    return "Nincs találat" if count == 0 else f"{count} találat"


def step(title, number, total):
    """The program's announcement of a step of the poem window (number counts from 1)."""
    end = ", első vers" if number == 1 else ", utolsó vers" if number == total else ""
    return f"{title}, {number} / {total}{end}"


def whole(text):
    """An utterance that starts with the whole text, not a shorter piece of it."""
    return re.compile(rf"^{re.escape(text)}(?!\w)")


def review(orca, key, *expected, lines=6):
    """Orca's flat review, a line at a time with key (from the line of the keyboard's place),
    until a line has said the expected texts; returns what was said. Each key is pressed once
    Orca has read the line the one before brought."""
    mark = orca.mark()
    for _ in range(lines - 1):
        orca.next_words(orca.press(key))
        said = orca.said(mark, *expected)
        if said:
            return said
    orca.press(key)
    return orca.hear(mark, *expected)


def test_keyboard_alone_from_start_to_exit(screen_reader, launch, xdg_open, poems):  # noqa: F811
    orca = screen_reader
    opener, opened = xdg_open
    title = [name for name, _ in poems]
    total = len(title)
    hear, press = orca.hear, orca.press

    # At start the keyboard is on the list, and its current title is heard after its size.
    before = orca.mark()
    program = launch(path_prefix=opener)
    program.activate()  # the window manager's focus, as a desktop gives it to a new window
    hear(before, MAIN_TITLE, GRID_NAME, rows(total), title[0])

    # Home and End go to the first and last title.
    hear(press("End"), title[-1])
    hear(press("Home"), title[0])
    hear(press("Down"), title[1])
    # The row indicator and the heading are seen, not heard: a row is its title alone, also in
    # the flat review of the window.
    said = hear(before, title[1])
    said += review(orca, CURRENT_LINE, title[1], lines=1)
    assert not [utterance for utterance in said
                if INDICATOR in utterance or utterance.strip() == "Cím"], said

    # F10 reaches the menu; its first item shows the list again, and its current title is said.
    hear(press("F10"), "Lehetőségek")
    hear(press("Return"), "Lexikon")
    hear(press("Return"), GRID_NAME, rows(total), title[1])
    hear(press("Down"), title[2])

    # Enter reads the current poem; the window is named by its poem, the keyboard is in its
    # text, a line at a time.
    hear(press("Return"), DETAIL_TITLE, title[2])
    lines = poems[2][1].split("\n")
    assert lines[1] == "" and lines[2]
    hear(press("Down", "Down"), lines[2])

    # The navigator's buttons, each by its name; every move says the poem it led to.
    hear(press("Tab"), "Első rekord")
    hear(press("Tab"), "Előző rekord")
    hear(press("Tab"), "Következő rekord")
    hear(press("space"), step(title[3], 4, total))
    # Only the last of keys in a row is sure to be spoken: a busy Orca may pass over a focus
    # change that is stale by the time it gets to it. Back in the text, its first line is the
    # title (the window is narrower than the long title: its first words).
    hear(press("shift+Tab", "shift+Tab", "shift+Tab"), " ".join(title[3].split()[:3]))

    # Back to the first poem: there "Első" and "Előző" are unavailable, which the announcement
    # says; the button that gave out hands the keyboard to the poem's text.
    hear(press("Tab", "Tab"), "Előző rekord")
    hear(press("space"), step(title[2], 3, total))
    hear(press("space"), step(title[1], 2, total))
    hear(press("space"), step(title[0], 1, total))
    hear(press("space"), POEM_TEXT)

    # Esc closes the poem; the list has followed it and says where it is.
    hear(press("Escape"), MAIN_TITLE, GRID_NAME, title[0])
    hear(press("Down"), title[1])

    # The search page, the phrase typed, the search started from its button: the number found
    # is heard, and the first hit is the current title.
    duna = SHIPPED["a capitalized word"]
    hits = [title[number - 1] for number in duna.poems]
    hear(press("ctrl+Tab"), PHRASE_LABEL)
    orca.desktop.xdotool("type", "--delay", 80, duna.phrase)
    hear(press("Tab"), "Keresés indítása")
    searched = press("Return")
    hear(searched, GRID_NAME, rows(len(hits)))
    hear(searched, hits[0])
    hear(searched, found(len(hits)))
    hear(press("Down"), hits[1])

    # Back in the phrase box, the phrase is read whole.
    hear(press("ctrl+Tab"), PHRASE_LABEL, whole(duna.phrase))
    # The flat review reaches the page, which was hidden when Orca first read the window: the
    # number found is read below the phrase box.
    review(orca, NEXT_LINE, COUNTER, re.compile(rf"(?<!\d){len(hits)}(?!\d)"))

    # A phrase that finds nothing says so (the phrase box holds the old phrase selected).
    none = SHIPPED["no hits"]
    orca.desktop.xdotool("type", "--delay", 80, none.phrase)
    hear(press("Tab"), "Keresés indítása")
    searched = press("Return")
    hear(searched, GRID_NAME, rows(0))
    hear(searched, found(0))

    # Reset: the button says what it resets; the whole collection is back, from its first title.
    hear(press("ctrl+Tab"), PHRASE_LABEL, whole(none.phrase))
    hear(press("Tab", "Tab"), "Korábbi keresés törlése /alaphelyzet/", RESET_DESCRIPTION)
    reset = press("Return")
    hear(reset, found(total))
    hear(reset, GRID_NAME, rows(total), title[0])

    # The maker's card: its links are links, reached with Tab and opened with Enter, which is
    # confirmed.
    (mail, _), (web, address) = LINKS[0], LINKS[1]
    hear(press("ctrl+Prior"), mail, LINK_ROLE)
    # The flat review reaches the card too, and its maker above the links.
    review(orca, PREVIOUS_LINE, MAKER)
    hear(press("Tab"), web, LINK_ROLE)
    hear(press("Return"), f"Megnyitás: {web}")
    recorded = poll(lambda: opened.exists() and opened.read_text().endswith("\n")
                    and opened.read_text().splitlines(), "the opener to be run")
    assert [unquote(argument) for argument in recorded] == [address]

    # Alt+F4 asks first; "I" answers Igen, and the working copy goes with the program.
    hear(press("alt+F4"), EXIT_CAPTION, EXIT_QUESTION, "Igen")
    press("i")
    assert program.wait_exit() == 0
    assert os.listdir(program.cwd) == []
