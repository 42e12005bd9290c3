"""Ending the program: it asks first, and a Yes leaves nothing behind."""

import os

from desktop import poll
from program import MAIN_TITLE, role, showing

EXIT_PROMPT = "Program használatásan befejezése ?"
QUESTION = ("Figyelem:", ["Biztosan be kívánja fejezni a program használatát ?"],
            ["Igen", "Nem"])


def choose_exit_from_the_menu(reader):
    reader.activate()
    menu = reader.menu_item("Lehetőségek")
    reader.click(menu)
    popup = poll(lambda: next(iter(node for node in menu if role(node) == "popup menu"
                                   and showing(node)), None), "the menu to open")
    item = next(node for node in popup if node.name == "Kilépés")
    poll(lambda: showing(item), "Kilépés to show")
    reader.click(item)


def asked(reader):
    """The exit question, checked, and the box to answer it in."""
    title, labels, buttons, box = reader.message_box()
    assert (title, labels, buttons) == QUESTION
    return box


def test_exit_from_the_menu_answered_yes_ends_and_removes_the_working_copy(reader):
    choose_exit_from_the_menu(reader)
    box = asked(reader)
    assert reader.status_panels()[0] == EXIT_PROMPT
    reader.answer(box, "Igen")
    assert reader.wait_exit() == 0
    assert os.listdir(reader.cwd) == []


def test_closing_the_window_answered_no_keeps_running_and_yes_ends(reader):
    reader.close_window(MAIN_TITLE)
    reader.answer(asked(reader), "Nem")
    poll(lambda: not any(role(w) == "alert" and showing(w) for w in reader.windows()),
         "the question to go away")
    assert reader.running()
    assert reader.status_panels()[0] == EXIT_PROMPT
    assert os.listdir(reader.cwd) == ["Pelmaro.db"]
    assert len(reader.titles()) == 22
    # The prompt stays until the hint under the pointer changes.
    reader.hover(reader.cell(1))
    poll(lambda: reader.status_panels()[0] == "Dupla klikk: aktuális tétel megtekintése.",
         "the list's hint in place of the prompt")

    reader.close_window(MAIN_TITLE)
    reader.answer(asked(reader), "Igen")
    assert reader.wait_exit() == 0
    assert os.listdir(reader.cwd) == []
