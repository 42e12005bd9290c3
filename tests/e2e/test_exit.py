"""Ending the program: it asks first, and a Yes leaves nothing behind."""

import os
import random
import time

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


def request_close(reader):
    """WM_DELETE_WINDOW, as a window manager or a taskbar sends it, without raising the window.
    The request is synced with the server before the connection closes: with only a flush the
    event now and then never reached the program (its own X event filter saw nothing)."""
    from Xlib import X, display, protocol
    screen = display.Display(reader.desktop.env["DISPLAY"])
    try:
        wid = reader.x_window(MAIN_TITLE)
        window = screen.create_resource_object("window", int(wid))
        protocols = screen.intern_atom("WM_PROTOCOLS")
        delete = screen.intern_atom("WM_DELETE_WINDOW")
        window.send_event(protocol.event.ClientMessage(
            window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])),
            event_mask=X.NoEventMask)
        screen.sync()
        reader.sent(f"WM_DELETE_WINDOW to {wid} {MAIN_TITLE!r}, synced with the X server")
    finally:
        screen.close()


def test_every_close_request_asks(launch):
    # Close requests at random moments, from right after start-up on, each answered No until the
    # last of a run; every one must bring the question. The pauses pick the moments; they wait
    # for nothing, and any moment must do.
    chance = random.Random(17)
    for run in range(4):
        reader = launch()
        reader.main_window()
        for attempt in range(4):
            time.sleep(chance.uniform(0, 3))
            request_close(reader)
            box = asked(reader)
            assert reader.status_panels()[0] == EXIT_PROMPT, (run, attempt)
            last = attempt == 3
            reader.answer(box, "Igen" if last else "Nem")
            if not last:
                poll(lambda: not any(role(w) == "alert" and showing(w) for w in reader.windows()),
                     "the question to go away")
        assert reader.wait_exit() == 0
        assert os.listdir(reader.cwd) == []
