"""The Windows program's whole life under Wine: a silent install for the current user, the
program started as its Start-menu shortcut starts it, read, searched, a poem opened and
stepped, the ends by "Igen", by the end of the session and by Ctrl+C in a console, a run in a
folder whose name is not Latin-1, starts that fail and leave what was in the way of the copy, a
copy left behind told of, and a silent uninstall that leaves no trace. The tests run in this
order and build on each other."""

import os
import shutil
import signal
import struct
import subprocess
import sys
import time

import pefile
import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))

import pace  # noqa: E402
from desktop import poll  # noqa: E402
from hits import SHIPPED  # noqa: E402
from screen import listed, marked_row, shoot  # noqa: E402
from wine import (MAIN_TITLE, DETAIL_TITLE, QUESTION_TITLE, WINE, end_by_igen,  # noqa: E402
                  keys, no_window, window)

PRODUCT = "Pelmaro összes költeménye"
# The title of the program's messages.
MESSAGE_TITLE = "Pelmaro"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelmaro"
POEMS = 22


def install_dir(wine):
    return wine.unix_path("users", wine.user, "AppData", "Local", "Programs", "Pelmaro")


def shortcut(wine):
    return wine.unix_path("users", wine.user, "AppData", "Roaming", "Microsoft", "Windows",
                          "Start Menu", "Programs", PRODUCT + ".lnk")


def shortcut_strings(path):
    """The strings of a shell link (.lnk) that are there: description, relative_path,
    working_dir, arguments, icon."""
    with open(path, "rb") as file:
        data = file.read()
    flags = struct.unpack_from("<I", data, 0x14)[0]
    at = 0x4C  # after the header: the target's ID list, the link info, then the strings
    if flags & 0x1:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if flags & 0x2:
        at += struct.unpack_from("<I", data, at)[0]
    wide = flags & 0x80
    found = {}
    for bit, name in [(0x4, "description"), (0x8, "relative_path"), (0x10, "working_dir"),
                      (0x20, "arguments"), (0x40, "icon")]:
        if flags & bit:
            count = struct.unpack_from("<H", data, at)[0]
            size = 2 * count if wide else count
            text = data[at + 2:at + 2 + size].decode("utf-16-le" if wide else "cp1252")
            found[name] = text.rstrip("\0")
            at += 2 + size
    return found


def quiet_uninstall(wine):
    """Runs the entry's quiet command as a software manager does, and returns the result: its
    line, read off the registry, handed to CreateProcess as it stands (`run_command.cpp`), so
    that Windows' command interpreter is the only one to read it. A batch file would read it
    first, in its own way (`%` above all)."""
    key = UNINSTALL_KEY.split("\\", 1)[1]
    return wine.run(os.environ["PELMARO_RUN_COMMAND"], key, "QuietUninstallString")


def run_line(wine, line):
    """Runs a Windows command line exactly as written, through `run_command.cpp`: Wine would
    put an argument that holds a space in quotes, and NSIS reads no /D= in quotes."""
    return subprocess.run([WINE, os.environ["PELMARO_RUN_COMMAND"]], input=line + "\n",
                          env=wine.env, timeout=pace.scaled(120), capture_output=True,
                          text=True, encoding="utf-8", errors="replace")


def registry_values(wine, key):
    """The values of a registry key, each as its type and text in `reg query`'s output."""
    values = {}
    for line in wine.run("reg", "query", key).stdout.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) == 3 and parts[1].startswith("REG_"):
            values[parts[0]] = (parts[1], parts[2])
    return values


def size_kb(folder):
    return sum(os.path.getsize(os.path.join(root, name))
               for root, _, names in os.walk(folder) for name in names) // 1024


def copy_written(folder):
    """Waits until the working copy is in `folder`, where the program was started."""
    poll(lambda: os.path.exists(os.path.join(folder, "Pelmaro.db")),
         f"the working copy in {folder}")


def start(wine, desktop):
    """Starts the program as its shortcut does: the shortcut opened by the shell."""
    documents = wine.documents()
    assert not os.path.exists(os.path.join(documents, "Pelmaro.db"))
    windows_shortcut = wine.windows_path(shortcut(wine))
    wine.start("start", "/wait", windows_shortcut)
    main = window(desktop, MAIN_TITLE)
    copy_written(documents)
    # Keys reach a Wine window once the window manager has given it the focus.
    desktop.xdotool("windowactivate", "--sync", main)
    return main


def test_installs_silently_for_the_user(wine, installer):
    result = wine.run(installer, "/S")
    assert result.returncode == 0, result.stderr
    wine.wait()
    folder = install_dir(wine)
    for name in ["pelmaro.exe", "qt.conf", "LICENSE.txt", "Qt6Core.dll", "Qt6Gui.dll",
                 "Qt6Widgets.dll", "sqlite3.dll", "libgcc_s_seh-1.dll", "libstdc++-6.dll",
                 "libwinpthread-1.dll",
                 "platforms/qwindows.dll", "styles/qwindowsvistastyle.dll",
                 "translations/qtbase_hu.qm", "uninstall.exe"]:
        assert os.path.isfile(os.path.join(folder, name)), name
    link = shortcut_strings(shortcut(wine))
    assert link["description"] == "Pelmaro verseinek olvasása és keresése"
    assert link["working_dir"] == wine.windows_path(wine.unix_path("users", wine.user,
                                                                   "Documents"))
    entry = registry_values(wine, UNINSTALL_KEY)
    for value in ["DisplayName", "UninstallString", "DisplayVersion", "Publisher"]:
        assert value in entry, entry
    # The size shown under "Apps & features", in KB.
    kind, size = entry["EstimatedSize"]
    assert kind == "REG_DWORD" and int(size, 16) == size_kb(folder)


def test_reads_searches_and_steps(wine, desktop):
    main = start(wine, desktop)
    rows, shot = listed(desktop, main, POEMS)
    assert marked_row(shot, rows) == 0

    # A search from the search page, with the keyboard: the list shows the poems found.
    search = SHIPPED["ASCII letters fold case"]
    keys(desktop, main, "ctrl+Tab")
    desktop.xdotool("type", "--delay", "60", search.phrase)
    keys(desktop, main, "Tab", "Return")
    rows, shot = listed(desktop, main, len(search.poems))
    assert marked_row(shot, rows) == 0

    # The first poem found opens in the detail window; two steps on, the list follows.
    top, bottom, left = rows[0]
    desktop.xdotool("mousemove", "--window", main, left + 40, (top + bottom) // 2)
    time.sleep(pace.scaled(0.3))
    desktop.xdotool("click", "--repeat", "2", "--delay", "80", "1")
    detail = window(desktop, DETAIL_TITLE)
    before = shoot(desktop.env, detail).pixels
    keys(desktop, detail, "Tab", "space")
    poll(lambda: shoot(desktop.env, detail).pixels != before, "the next poem to show")
    keys(desktop, detail, "space", "Escape")
    no_window(desktop, DETAIL_TITLE)
    desktop.xdotool("mousemove", "--window", main, 5, 5)
    rows, shot = listed(desktop, main, len(search.poems))
    assert marked_row(shot, rows) == 2


def test_igen_ends_the_run_and_removes_the_copy(wine, desktop):
    end_by_igen(wine, desktop, window(desktop, MAIN_TITLE))
    assert not os.path.exists(os.path.join(wine.documents(), "Pelmaro.db"))


def test_end_of_session_removes_the_copy(wine, desktop):
    start(wine, desktop)
    wine.run("wineboot", "--end-session", "--force", timeout=120)
    wine.wait_gone("pelmaro.exe")
    assert not os.path.exists(os.path.join(wine.documents(), "Pelmaro.db"))
    wine.wait()


def test_ctrl_c_in_its_console_removes_the_copy(wine, desktop):
    """A windowed program has a console only when one is given to it: the same executable
    marked as a console program gets Wine's, where an interrupt is the console's Ctrl+C. Were
    the program's own handler missing, the default one would end it with the copy left."""
    folder = install_dir(wine)
    console = os.path.join(folder, "pelmaro-console.exe")
    program = pefile.PE(os.path.join(folder, "pelmaro.exe"))
    program.OPTIONAL_HEADER.Subsystem = pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"]
    program.write(console)
    program.close()
    documents = wine.documents()
    wine.start(wine.windows_path(console), cwd=documents)
    window(desktop, MAIN_TITLE)
    copy_written(documents)
    for pid in wine.processes("pelmaro-console.exe"):
        os.kill(pid, signal.SIGINT)
    wine.wait_gone("pelmaro-console.exe")
    os.remove(console)
    assert not os.path.exists(os.path.join(documents, "Pelmaro.db"))
    wine.wait()


def test_runs_in_a_folder_named_beyond_latin1(wine, desktop):
    """Windows names are UTF-16: the working copy is written, read and removed in such a
    folder as in any other."""
    folder = wine.unix_path("users", wine.user, "Őszi versek ☃")
    os.makedirs(folder)
    wine.start(wine.windows_path(os.path.join(install_dir(wine), "pelmaro.exe")), cwd=folder)
    main = window(desktop, MAIN_TITLE)
    copy_written(folder)
    desktop.xdotool("windowactivate", "--sync", main)
    listed(desktop, main, POEMS)
    end_by_igen(wine, desktop, main)
    assert os.listdir(folder) == []
    os.rmdir(folder)
    wine.wait()


# What may be in the way of the working copy where the program starts. The program writes
# nothing, leaves it as it is, says so and ends with a failure. Windows' names ignore case.
IN_THE_WAY = ["a file of the user's", "a read-only file of the user's",
              "a file of the user's named PELMARO.DB", "a folder"]


@pytest.mark.parametrize("there", IN_THE_WAY)
def test_a_start_that_fails_leaves_what_is_there(wine, desktop, there):
    folder = wine.documents()
    path = os.path.join(folder, "PELMARO.DB" if "PELMARO.DB" in there else "Pelmaro.db")
    notes = "Kedves jegyzeteim a versekről.\r\n".encode() * 100
    if there == "a folder":
        os.mkdir(path)
    else:
        with open(path, "wb") as file:
            file.write(notes)
        if "read-only" in there:
            os.chmod(path, 0o444)
    before = sorted(os.listdir(folder))
    program = wine.start(wine.windows_path(os.path.join(install_dir(wine), "pelmaro.exe")),
                         cwd=folder)
    # One message, "Hiba történt - 2 !" or the one that names the user's file; then the end.
    keys(desktop, window(desktop, MESSAGE_TITLE), "Return")
    assert program.wait(timeout=60) == 1
    wine.wait()
    assert sorted(os.listdir(folder)) == before
    if there == "a folder":
        assert os.listdir(path) == []
        os.rmdir(path)
    else:
        with open(path, "rb") as file:
            assert file.read() == notes
        os.chmod(path, 0o644)
        os.remove(path)


def test_a_copy_that_stays_after_its_removal_is_reported(wine, desktop):
    """Wine removes a file in a folder whose path has changed by the old path: the removal is
    answered with success and the file stays. At "Igen" the program says where the copy is left
    and ends with a failure."""
    parent = wine.unix_path("users", wine.user, "Versek")
    folder = os.path.join(parent, "olvasó")
    os.makedirs(folder)
    program = wine.start(wine.windows_path(os.path.join(install_dir(wine), "pelmaro.exe")),
                         cwd=folder)
    main = window(desktop, MAIN_TITLE)
    copy_written(folder)
    renamed = parent + " (áthelyezve)"
    os.rename(parent, renamed)
    keys(desktop, main, "alt+F4")
    keys(desktop, window(desktop, QUESTION_TITLE), "i")
    keys(desktop, window(desktop, MESSAGE_TITLE), "Return")
    assert program.wait(timeout=60) == 1
    wine.wait()
    assert os.listdir(os.path.join(renamed, "olvasó")) == ["Pelmaro.db"]
    shutil.rmtree(renamed)


def test_uninstalls_without_a_trace(wine, desktop):
    folder = install_dir(wine)
    # By the entry's quiet command, as a software manager uninstalls: it returns once the
    # uninstaller is done, with its status.
    result = quiet_uninstall(wine)
    assert result.returncode == 0, result.stderr
    assert not os.path.exists(folder)
    assert not os.path.exists(shortcut(wine))
    assert not wine.registry_key_exists(UNINSTALL_KEY)
