"""Reading the collection: the list, one poem in the detail window, the status bar."""

import os
import re

from desktop import poll
from program import DETAIL_TITLE, MAIN_TITLE, enabled, enabled_buttons, role

HINT_OVER_LIST = "Dupla klikk: aktuális tétel megtekintése."


def row_markers(program):
    """The row headers' texts as a screen reader finds them."""
    table = program.grid().queryTable()
    return [table.getRowDescription(row) for row in range(table.nRows)]


def test_start_lists_the_collection_and_writes_the_working_copy(launch, executable, image,
                                                                 poems):
    beside = os.path.join(os.path.dirname(executable), "Pelmaro.db")
    before = os.stat(beside) if os.path.lexists(beside) else None
    program = launch()
    window = program.main_window()

    assert window.name == MAIN_TITLE
    assert [tab.name for tab in program.tabs() if role(tab) == "page tab"] == \
        ["Lexikon", "Keresés", "Bemutatkozás"]
    assert program.current_page() == "Lexikon"
    menu = program.menu_item("Lehetőségek")[0]
    assert [(role(item), item.name) for item in menu] == [
        ("menu item", "Lexikon"), ("menu item", "Keresés"), ("menu item", "Bemutatkozás"),
        ("separator", ""), ("menu item", "Kilépés")]
    # The heading "Cím" and the current row's "▶" are seen, not read (the unit tests check what
    # the headers show): a screen reader finds no text in either header.
    table = program.grid().queryTable()
    assert (table.nColumns, table.getColumnDescription(0)) == (1, "")
    assert program.titles() == [title for title, _ in poems]
    assert program.current_row() == 0
    assert row_markers(program) == [""] * 22
    assert program.hit_counter() == "22"

    assert os.listdir(program.cwd) == ["Pelmaro.db"]
    with open(os.path.join(program.cwd, "Pelmaro.db"), "rb") as copy:
        assert copy.read() == image
    after = os.stat(beside) if os.path.lexists(beside) else None
    assert (after and (after.st_ino, after.st_mtime_ns)) == \
        (before and (before.st_ino, before.st_mtime_ns)), "a copy was written beside the executable"


def test_detail_window_follows_next_and_the_list_keeps_the_poem_last_shown(reader, poems,
                                                                          desktop):
    reader.double_click(reader.cell(3))
    window = reader.detail_window()
    # The fourth poem has the longest title and indented (tabbed) lines.
    assert "\t" in poems[3][1]
    poll(lambda: reader.detail() == poems[3], "the fourth poem in the detail window")
    assert reader.current_row() == 3
    assert [enabled(reader.button(name, window)) for name in ("Fotó", "Felolvas")] == [False] * 2
    state = desktop.run("xprop", "-id", reader.x_window(DETAIL_TITLE), "_NET_WM_STATE").stdout
    assert "_NET_WM_STATE_MODAL" in state

    reader.press_button("Következő rekord", window)
    poll(lambda: reader.detail() == poems[4], "the fifth poem after Next")
    poll(lambda: reader.current_row() == 4, "the list following to the fifth row")

    reader.close_window(DETAIL_TITLE)
    poll(reader.detail_closed, "the detail window to close")
    assert reader.running()
    assert reader.current_row() == 4
    assert row_markers(reader) == [""] * 22


def test_navigator_stops_at_both_ends(reader, poems):
    reader.double_click(reader.cell(0))
    poll(lambda: reader.detail() == poems[0], "the first poem")
    assert reader.navigator() == enabled_buttons(False, False, True, True)

    reader.press_button("Utolsó rekord", reader.detail_window())
    poll(lambda: reader.detail() == poems[21], "the last poem")
    poll(lambda: reader.navigator() == enabled_buttons(True, True, False, False),
         "Next and Last disabled on the last poem")

    reader.press_button("Előző rekord", reader.detail_window())
    poll(lambda: reader.detail() == poems[20], "the poem before the last")
    reader.press_button("Első rekord", reader.detail_window())
    poll(lambda: reader.detail() == poems[0], "the first poem again")
    poll(lambda: reader.navigator() == enabled_buttons(False, False, True, True),
         "First and Prior disabled on the first poem")
    reader.close_window(DETAIL_TITLE)
    poll(reader.detail_closed, "the detail window to close")
    assert reader.current_row() == 0


def test_hint_under_the_pointer_and_the_clock(reader):
    reader.hover(reader.cell(5))
    poll(lambda: reader.status_panels()[0] == HINT_OVER_LIST, "the list's hint in panel 0")

    clock = re.compile(r"\d.*\s\d{1,2}:\d{2}:\d{2}\b")  # a date, then the time with seconds
    first = poll(lambda: clock.search(reader.status_panels()[1]) and reader.status_panels()[1],
                 "a clock in panel 1", timeout=3)
    poll(lambda: reader.status_panels()[1] != first, "the clock to move on", timeout=3)


def test_navigator_hints_reach_the_main_status_bar(reader):
    reader.double_click(reader.cell(1))
    window = reader.detail_window()
    for name in ("Következő rekord", "Első rekord"):
        reader.hover(reader.button(name, window))
        poll(lambda: reader.status_panels()[0] == name + " !",
             f"the hint of {name!r} in the main window's panel 0")
    reader.close_window(DETAIL_TITLE)
    poll(reader.detail_closed, "the detail window to close")


# What a screen reader is told beyond Qt's own rests on how Qt works inside (its bridge to the
# accessibility bus among them); where Qt is not as expected, the program says so on standard
# error as it starts and switches pages, and says nothing otherwise.
def test_qt_is_as_the_screen_reader_support_expects(reader):
    reader.show_page("Keresés")
    reader.show_page("Lexikon")
    reader.search_box()  # the program has answered since
    with open(reader.log_path, encoding="utf-8", errors="replace") as log:
        assert "Figyelmeztetés" not in log.read()
