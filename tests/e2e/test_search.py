"""Searching on page "Keresés": typed with the keyboard, started and reset with the pointer."""

import pytest

from desktop import poll
from hits import SHIPPED, listing
from program import DETAIL_TITLE, RESET_SEARCH, START_SEARCH, enabled_buttons, text_of

SEARCHES = [
    "a word in several poems",
    "a capitalized word",
    "a phrase with a space inside",
    "unaccented lower case finds capitals",  # in the upper-case title A HAJNAL HARANGJA too
    "accented lower case misses capitals",   # not in ŐSZI ÉNEK
    "empty phrase: every poem",
]


@pytest.mark.parametrize("tag", SEARCHES)
def test_search_lists_the_hits_and_reset_lists_all(reader, poems, tag):
    all_titles = [title for title, _ in poems]
    phrase = SHIPPED[tag].phrase
    box = reader.type_search(phrase)

    # Enter starts nothing. The keys typed after it arrive after it, so once they show, Enter
    # has been handled too.
    reader.desktop.xdotool("key", "Return", "x")
    poll(lambda: text_of(box) == phrase + "x", "the key typed after Enter")
    reader.desktop.xdotool("key", "BackSpace")
    poll(lambda: text_of(box) == phrase, "the search box back to the phrase")
    assert reader.listing() == ("Keresés", "22", all_titles)

    reader.click(reader.button(START_SEARCH))
    expected = listing(SHIPPED[tag], poems)
    poll(lambda: reader.listing() == expected, f"the hits of {phrase!r} listed")

    reader.show_page("Keresés")
    reader.click(reader.button(RESET_SEARCH))
    poll(lambda: reader.listing() == ("Lexikon", "22", all_titles), "the whole list back")
    assert text_of(reader.search_box()) == ""


def test_new_search_starts_from_the_whole_collection_and_the_detail_steps_through_hits(
        reader, poems):
    szel, duna = SHIPPED["a word in several poems"], SHIPPED["a capitalized word"]
    for search in (szel, duna):
        reader.search(search.phrase)
        poll(lambda: reader.current_page() == "Lexikon", f"the hits of {search.phrase!r}")
    poll(lambda: reader.listing() == listing(duna, poems), "the Duna hits only")
    hits = [poems[number - 1] for number in duna.poems]
    last = len(hits) - 1

    reader.double_click(reader.cell(0))
    poll(lambda: reader.detail() == hits[0], "the first hit in the detail window")
    for row in range(1, last + 1):
        reader.press_button("Következő rekord", reader.detail_window())
        poll(lambda: reader.detail() == hits[row] and reader.current_row() == row,
             f"hit {row + 1} shown and current")
    # Next on the last hit stays there and only then knows it is at the end, like Next at the
    # end of any data set.
    reader.press_button("Következő rekord", reader.detail_window())
    poll(lambda: reader.navigator() == enabled_buttons(True, True, False, False),
         "Next and Last disabled at the end of the hits")
    assert (reader.detail(), reader.current_row()) == (hits[last], last)
    reader.close_window(DETAIL_TITLE)
    poll(reader.detail_closed, "the detail window to close")
    assert reader.current_row() == last
