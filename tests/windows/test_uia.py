"""The program under Wine read beside it through UI Automation, as a screen reader on Windows
reads it, by a client of our own (uia-client.cpp) while keys are sent to the program as a user
sends them: the windows' elements (their control type, Hungarian name and which one has the
keyboard), the poem window named by the poem each step leads to, and the exit question.

Wine 8 lets a client in another process read a Qt window's own element only: walking into the
window stops the program (see the README), so the controls inside the windows and the
announcer's words are read in tst_uiatree, from inside the program. The last test asks Wine
for what a screen reader hears the program by beyond reading (events, the focused element, the
COM client) and says what it answers; the notifications' own call is tested in
tst_uianotification. The tests run in this order and build on each other: one run of the
program from start to exit."""

import os
import subprocess
import sys
import time
from typing import NamedTuple

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))

import pace  # noqa: E402
from desktop import poll  # noqa: E402
from wine import WINE  # noqa: E402

MAIN_TITLE = "Pelmaro összes költeménye:"
DETAIL_TITLE = " Találat:"
QUESTION_TITLE = "Figyelem:"
SOURCE_DIR = os.path.join(os.path.dirname(__file__), "..", "..")
WINDOW = 50032  # UI Automation's control type of a window, as Qt's bridge gives it
POEMS = 22


class WindowElement(NamedTuple):
    control: int
    focused: bool
    automation_id: str
    name: str
    description: str


def unescaped(field):
    out, chars = [], iter(field)
    for char in chars:
        if char == "\\":
            char = {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}[next(chars)]
        out.append(char)
    return "".join(out)


@pytest.fixture(scope="session")
def titles():
    folder = os.path.join(SOURCE_DIR, "resources", "poems")
    result = []
    for number in range(1, POEMS + 1):
        with open(os.path.join(folder, f"{number:02d}.txt"), encoding="utf-8") as file:
            result.append(file.readline().rstrip("\n"))
    return result


@pytest.fixture(scope="session")
def client(wine):
    program = os.environ["PELMARO_UIA_CLIENT"]

    def run(*argv, env=None):
        result = subprocess.run([WINE, program, *argv], env=env or wine.env,
                                capture_output=True, timeout=pace.scaled(60))
        return (result.returncode, result.stdout.decode("utf-8"),
                result.stderr.decode("utf-8", "replace"))

    return run


def element(client, title):
    """The element of the window titled `title`, as a client in another process reads it."""
    status, out, err = client("window", title.encode().hex())
    assert status == 0, err
    control, focused, *texts = out.rstrip("\n").split("\t")
    return WindowElement(int(control), focused == "1", *[unescaped(text) for text in texts])


def element_until(client, title, check, what):
    """Reads the window's element until `check(element)` holds (keys take a moment)."""
    def probe():
        found = element(client, title)
        return found if check(found) else None
    return poll(probe, what, timeout=20, interval=0.3)


def window_id(desktop, title, timeout=30):
    return poll(lambda: desktop.run("xdotool", "search", "--onlyvisible", "--name",
                                    "^" + title + "$", check=False).stdout.split(),
                f"the window {title!r}", timeout=timeout)[0]


def keys(desktop, title, *names):
    desktop.xdotool("windowactivate", "--sync", window_id(desktop, title))
    for name in names:
        desktop.xdotool("key", "--clearmodifiers", name)
        time.sleep(pace.scaled(0.3))


def start(wine, desktop):
    folder = wine.unix_path("users", wine.user, "Versek")
    os.makedirs(folder, exist_ok=True)
    wine.start(os.environ["PELMARO_DEPLOYED"], cwd=folder)
    window_id(desktop, MAIN_TITLE, timeout=60)
    keys(desktop, MAIN_TITLE)


def end(wine, desktop):
    keys(desktop, MAIN_TITLE, "alt+F4")
    keys(desktop, QUESTION_TITLE, "i")
    wine.wait_gone("pelmaro.exe")
    wine.wait()


def test_the_main_window_is_a_window_named_by_its_caption_with_the_keyboard(wine, desktop,
                                                                            client):
    start(wine, desktop)
    main = element_until(client, MAIN_TITLE, lambda found: found.focused,
                         "the main window to have the keyboard")
    assert (main.control, main.name) == (WINDOW, MAIN_TITLE)


def test_the_poem_window_is_named_by_the_poem_each_step_leads_to(desktop, client, titles):
    keys(desktop, MAIN_TITLE, "Return")
    poem = element_until(client, DETAIL_TITLE, lambda found: found.focused,
                         "the poem window to have the keyboard")
    assert (poem.control, poem.name) == (WINDOW, f"{DETAIL_TITLE} {titles[0]}")
    assert not element(client, MAIN_TITLE).focused

    # The navigator's "Következő rekord" twice (at the first poem Tab passes over "Első rekord"
    # and "Előző rekord", unavailable there), then "Utolsó rekord".
    keys(desktop, DETAIL_TITLE, "Tab", "space")
    element_until(client, DETAIL_TITLE, lambda found: found.name == f"{DETAIL_TITLE} {titles[1]}",
                  "the second poem's name")
    keys(desktop, DETAIL_TITLE, "space")
    element_until(client, DETAIL_TITLE, lambda found: found.name == f"{DETAIL_TITLE} {titles[2]}",
                  "the third poem's name")
    keys(desktop, DETAIL_TITLE, "Tab", "space")
    element_until(client, DETAIL_TITLE, lambda found: found.name == f"{DETAIL_TITLE} {titles[-1]}",
                  "the last poem's name")

    keys(desktop, DETAIL_TITLE, "Escape")
    element_until(client, MAIN_TITLE, lambda found: found.focused,
                  "the main window to have the keyboard again")


def test_the_exit_question_is_a_window_with_the_keyboard(wine, desktop, client):
    keys(desktop, MAIN_TITLE, "alt+F4")
    question = element_until(client, QUESTION_TITLE, lambda found: found.focused,
                             "the question to have the keyboard")
    assert (question.control, question.name) == (WINDOW, QUESTION_TITLE)
    keys(desktop, QUESTION_TITLE, "i")
    wine.wait_gone("pelmaro.exe")
    wine.wait()


def test_what_wine_gives_a_client_beyond_the_windows_elements(wine, desktop, client):
    """Events (the notifications and focus changes a screen reader hears), the focused element
    and UI Automation's COM client, asked of Wine with the program's window open."""
    start(wine, desktop)
    status, out, err = client("probe", MAIN_TITLE.encode().hex())
    answers = dict(line.split("\t") for line in out.splitlines())
    # These two may be stubs that end the client: each in a process of its own, with no
    # debugger started for it.
    quiet = dict(wine.env, WINEDLLOVERRIDES=wine.env["WINEDLLOVERRIDES"] + ";winedbg.exe=d")
    for call in ("UiaNodeFromFocus", "CUIAutomation"):
        tried, said, complaint = client("try", call, env=quiet)
        answers.update(dict(line.split("\t") for line in said.splitlines()))
        if "unimplemented function" in complaint:
            answers[call] = "a stub: " + complaint.strip().splitlines()[0]
    end(wine, desktop)
    assert status == 0, err
    heard = (answers.get("UiaRaiseNotificationEvent exported") == "1"
             and answers.get("UiaAddEvent(notification)") == "0x00000000")
    evidence = "; ".join(f"{call} = {answer}" for call, answer in answers.items())
    if not heard:
        pytest.skip("this Wine delivers no UI Automation notification to a client: " + evidence)
    pytest.fail("this Wine delivers notifications: listen for them here (" + evidence + ")")
