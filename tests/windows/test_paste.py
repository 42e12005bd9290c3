"""A huge paste into the Windows program's phrase box, under Wine: the desktop's clipboard
filled by another program (xclip, which Wine reads it from), and Ctrl+V in the box. A text one
character past the limit is refused with the message, whatever its letters or lines, and the
program answers at once after it; the end by "Igen" then leaves nothing.

CTest runs this file (test `wine-paste` of a Windows build with tests) with PELMARO_DEPLOY naming
the folder that holds the program with everything it loads."""

import os
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))

from desktop import poll  # noqa: E402
from screen import listed, steady_shot  # noqa: E402
from wine import MAIN_TITLE, end_by_igen, keys, no_window, window  # noqa: E402

# The message box's title: the program's name.
MESSAGE_TITLE = "Pelmaro"
LIMIT = 1_000_000

# One character past the limit as Qt counts them: plain letters; Hungarian ones, two bytes each
# on the way through the X clipboard; and lines, which Wine hands on with a carriage return
# added to each.
TEXTS = {
    "plain letters": "ab" * (LIMIT // 2) + "c",
    "Hungarian letters": "ő" * (LIMIT + 1),
    "lines": "a\n" * (LIMIT // 2) + "b",
}


@pytest.fixture
def clipboard(desktop, tmp_path):
    servers = []

    def put(text):
        path = tmp_path / "clipboard.txt"
        path.write_text(text)
        servers.append(subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i",
                                         str(path)], env=desktop.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
        poll(lambda: desktop.run("xclip", "-selection", "clipboard", "-o", "-t", "TARGETS",
                                 check=False).returncode == 0, "the clipboard to be served")

    yield put
    for server in servers:
        server.kill()
        server.wait()


@pytest.mark.parametrize("kind", sorted(TEXTS))
def test_a_paste_past_the_limit_is_refused_with_the_message(wine, desktop, clipboard, kind):
    clipboard(TEXTS[kind])
    folder = wine.unix_path(f"paste-{kind.replace(' ', '-')}")
    os.makedirs(folder)
    program = os.path.join(os.environ["PELMARO_DEPLOY"], "pelmaro.exe")
    wine.start("Z:" + program.replace("/", "\\"), cwd=folder)
    main = window(desktop, MAIN_TITLE)
    desktop.xdotool("windowactivate", "--sync", main)
    listed(desktop, main, 22)  # started: the keyboard is the list's
    keys(desktop, main, "ctrl+Tab")  # the search page; the phrase box takes the keyboard
    steady_shot(desktop.env, main)
    keys(desktop, main, "ctrl+v")
    message = window(desktop, MESSAGE_TITLE, timeout=60)
    keys(desktop, message, "Return")
    no_window(desktop, MESSAGE_TITLE)
    # Not frozen: the exit question comes, and the end leaves nothing behind.
    end_by_igen(wine, desktop, main)
    assert os.listdir(folder) == []
