"""Searching on page "Keresés": typed with the keyboard, started and reset with the pointer."""

import pytest

from desktop import poll
from program import DETAIL_TITLE, RESET_SEARCH, START_SEARCH, enabled_buttons, text_of

SEARCHES = [
    ("szél", [1, 2, 5, 9, 13, 18]),
    ("Duna", [4, 11, 17]),
    ("a csend", [7, 14, 21]),
    ("hajnal", [3]),   # found in the upper-case title A HAJNAL HARANGJA too
    ("ének", []),      # ŐSZI ÉNEK is no hit: only ASCII letters fold their case
    ("", list(range(1, 23))),
]


@pytest.mark.parametrize("phrase, hits", SEARCHES, ids=[p or "empty" for p, _ in SEARCHES])
def test_search_lists_the_hits_and_reset_lists_all(reader, poems, phrase, hits):
    all_titles = [title for title, _ in poems]
    box = reader.type_search(phrase)

    # Enter starts nothing. The keys typed after it arrive after it, so once they show, Enter
    # has been handled too.
    reader.desktop.xdotool("key", "Return", "x")
    poll(lambda: text_of(box) == phrase + "x", "the key typed after Enter")
    reader.desktop.xdotool("key", "BackSpace")
    poll(lambda: text_of(box) == phrase, "the search box back to the phrase")
    assert reader.listing() == ("Keresés", "22", all_titles)

    reader.click(reader.button(START_SEARCH))
    expected = ("Lexikon", str(len(hits)), [poems[number - 1][0] for number in hits])
    poll(lambda: reader.listing() == expected, f"the hits of {phrase!r} listed")

    reader.show_page("Keresés")
    reader.click(reader.button(RESET_SEARCH))
    poll(lambda: reader.listing() == ("Lexikon", "22", all_titles), "the whole list back")
    assert text_of(reader.search_box()) == ""


def test_new_search_starts_from_the_whole_collection_and_the_detail_steps_through_hits(
        reader, poems):
    for phrase in ("szél", "Duna"):
        reader.search(phrase)
        poll(lambda: reader.current_page() == "Lexikon", f"the hits of {phrase!r}")
    duna = [poems[3], poems[10], poems[16]]
    poll(lambda: reader.titles() == [title for title, _ in duna], "the Duna hits only")

    reader.double_click(reader.cell(0))
    poll(lambda: reader.detail() == duna[0], "the first hit in the detail window")
    for row in (1, 2):
        reader.press_button("Következő rekord", reader.detail_window())
        poll(lambda: reader.detail() == duna[row] and reader.current_row() == row,
             f"hit {row + 1} shown and current")
    # Next on the last hit stays there and only then knows it is at the end, like Next at the
    # end of any data set.
    reader.press_button("Következő rekord", reader.detail_window())
    poll(lambda: reader.navigator() == enabled_buttons(True, True, False, False),
         "Next and Last disabled at the end of the hits")
    assert (reader.detail(), reader.current_row()) == (duna[2], 2)
    reader.close_window(DETAIL_TITLE)
    poll(reader.detail_closed, "the detail window to close")
    assert reader.current_row() == 2
