"""Faults around the working copy: nothing of the user's is lost, nothing of ours left behind."""

import os
import resource
import signal
import subprocess
import time

import pytest

import pace
from desktop import DEFAULT_TIMEOUT, poll
from hits import SHIPPED, listing
from program import MAIN_TITLE, role, showing


@pytest.fixture
def mount_tmpfs(tmp_path):
    """Mounts a small tmpfs with the given options on a new folder; unmounted at the end."""
    mounted = []

    def mount(name, options):
        folder = tmp_path / name
        folder.mkdir()
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "pelmaro-e2e", folder],
                                capture_output=True, text=True)
        if result.returncode != 0:
            pytest.skip(f"cannot mount a tmpfs here ({result.stderr.strip()}); "
                        "run as root with mount rights")
        mounted.append(folder)
        return folder

    yield mount
    for folder in reversed(mounted):
        if subprocess.run(["umount", folder]).returncode != 0:
            subprocess.run(["umount", "-l", folder])  # a process still using it


def unwritable_folder(tmp_path, mount_tmpfs):
    if os.geteuid() != 0:
        folder = tmp_path / "read-only"
        folder.mkdir()
        folder.chmod(0o555)
        return folder
    # Permissions stop nothing for root: a read-only file system does.
    return mount_tmpfs("read-only", "ro,size=1m")


def exit_with_yes(program):
    program.close_window(MAIN_TITLE)
    _, labels, _, box = program.message_box()
    assert labels == ["Biztosan be kívánja fejezni a program használatát ?"]
    program.answer(box, "Igen")
    assert program.wait_exit() == 0


def only_message_then_exit(program, message):
    """The one message of a failed start: shown, answered with OK, and then the program ends
    without showing another."""
    _, labels, buttons, box = program.message_box()
    assert (labels, buttons) == ([message], ["OK"])
    first = box.path
    program.answer(box, "OK")
    deadline = time.monotonic() + pace.scaled(DEFAULT_TIMEOUT)
    while program.running() and time.monotonic() < deadline:
        try:
            others = [w.name for w in program.windows() if role(w) in ("alert", "dialog")
                      and showing(w) and w.path != first]
        except Exception:  # gone from the bus while we asked
            others = []
        assert not others, f"a second message after {message!r}: {others}"
    program.wait_exit()


def tree(folder):
    """Every path under folder with what it holds, to compare before and after."""
    found = {}
    for top, folders, files in os.walk(folder):
        for name in folders:
            found[os.path.relpath(os.path.join(top, name), folder)] = "folder"
        for name in files:
            path = os.path.join(top, name)
            if os.path.islink(path):
                found[os.path.relpath(path, folder)] = ("link", os.readlink(path))
                continue
            with open(path, "rb") as file:
                found[os.path.relpath(path, folder)] = file.read()
    return found


@pytest.mark.parametrize("folder_kind", ["unwritable", "full", "name taken by a folder",
                                         "full, holding the user's Pelmaro.db"])
def test_a_working_copy_that_cannot_be_written_is_reported_and_nothing_is_left(
        launch, tmp_path, mount_tmpfs, image, folder_kind):
    message = "Hiba történt - 2 !"
    if folder_kind == "unwritable":
        folder = unwritable_folder(tmp_path, mount_tmpfs)
    elif folder_kind.startswith("full"):
        folder = mount_tmpfs("full", "size=16k")
        assert os.statvfs(folder).f_bavail * os.statvfs(folder).f_frsize < len(image)
        if folder_kind != "full":
            (folder / "Pelmaro.db").write_bytes(b"Kedves jegyzeteim.\r\n" * 150)
            message = users_file_message(folder)
    else:
        folder = tmp_path / "work"
        (folder / "Pelmaro.db").mkdir(parents=True)
        (folder / "Pelmaro.db" / "notes.txt").write_text("somebody's notes\n")
    before = tree(folder)
    program = launch(cwd=folder)
    only_message_then_exit(program, message)
    assert program.process.returncode == 1
    assert tree(folder) == before


def users_file_message(folder):
    return ("A munkamappában már van egy Pelmaro.db nevű fájl, amely nem a program "
            f"munkapéldánya:\n{os.path.realpath(folder)}/Pelmaro.db\nA program ezt a fájlt nem "
            "írja felül és nem törli, ezért most nem indul el. Nevezze át a fájlt, vagy tegye "
            "át máshová, vagy indítsa a programot egy másik mappából.")


# What may be at Pelmaro.db when the program starts, and whether it is the program's copy.
THERE = [("a copy left behind", True), ("a read-only copy left behind", True),
         ("a file of the user's", False), ("a read-only file of the user's", False),
         ("a link to a copy outside", False), ("a dangling link", False)]


@pytest.mark.parametrize("there, ours", THERE, ids=[there for there, _ in THERE])
def test_only_a_copy_of_the_collection_is_replaced(launch, tmp_path, image, poems, there, ours):
    folder, outside = tmp_path / "work", tmp_path / "outside"
    folder.mkdir()
    outside.mkdir()
    copy, target = folder / "Pelmaro.db", outside / "Pelmaro.db"
    if "link" in there:
        if there == "a link to a copy outside":
            target.write_bytes(image)
        copy.symlink_to(target)
    else:
        copy.write_bytes(image if ours else b"Kedves jegyzeteim a versekr\xc5\x91l.\n" * 100)
        if "read-only" in there:
            copy.chmod(0o444)
    before = tree(folder)
    outside_before = tree(outside)

    program = launch(cwd=folder)
    if ours:
        poll(lambda: program.titles() == [title for title, _ in poems], "the whole list")
        assert not copy.is_symlink()
        assert copy.read_bytes() == image
        assert os.listdir(folder) == ["Pelmaro.db"]
        exit_with_yes(program)
        assert os.listdir(folder) == []
    else:
        # The user's file stays as it was, nothing is written beside it, and the start fails.
        only_message_then_exit(program, users_file_message(folder))
        assert program.process.returncode == 1
        assert tree(folder) == before
        assert copy.is_symlink() == ("link" in there)
    assert tree(outside) == outside_before


# Files of the user's named like the journal, WAL and shared memory SQLite would keep beside the
# copy: alone and all together.
COMPANIONS = [("-journal",), ("-wal",), ("-shm",), ("-journal", "-wal", "-shm")]


@pytest.mark.parametrize("suffixes", COMPANIONS, ids=[" ".join(s) for s in COMPANIONS])
def test_files_named_like_sqlites_own_stay_the_users(launch, tmp_path, poems, suffixes):
    folder = tmp_path / "work"
    folder.mkdir()
    for suffix in suffixes:
        (folder / f"Pelmaro.db{suffix}").write_bytes(
            f"Kedves jegyzeteim ({suffix}).\n".encode() * 200)
    before = tree(folder)
    program = launch(cwd=folder)
    poll(lambda: program.titles() == [title for title, _ in poems], "the whole list")
    assert tree(folder).keys() == before.keys() | {"Pelmaro.db"}
    exit_with_yes(program)
    assert tree(folder) == before


@pytest.mark.parametrize("put", ["a link to a file of the user's", "a file of the user's"])
def test_what_the_user_puts_in_the_copys_place_stays(launch, tmp_path, poems, put):
    folder, outside = tmp_path / "work", tmp_path / "outside"
    folder.mkdir()
    outside.mkdir()
    notes = outside / "jegyzetek.txt"
    notes.write_bytes("Kedves jegyzeteim a versekről.\n".encode())
    program = launch(cwd=folder)
    poll(lambda: program.titles() == [title for title, _ in poems], "the whole list")
    copy = folder / "Pelmaro.db"
    copy.unlink()
    if "link" in put:
        copy.symlink_to(notes)
    else:
        copy.write_bytes(notes.read_bytes())
    before, outside_before = tree(folder), tree(outside)
    # Nothing of the run's is left: the end is a clean one, and what the user put there stays.
    exit_with_yes(program)
    assert tree(folder) == before
    assert tree(outside) == outside_before


def test_a_killed_program_leaves_its_copy_and_the_next_start_replaces_it(launch, tmp_path,
                                                                        image, poems):
    folder = tmp_path / "work"
    folder.mkdir()
    copy = folder / "Pelmaro.db"
    first = launch(cwd=folder)
    first.main_window()
    written = copy.stat().st_ino
    first.kill()
    assert os.listdir(folder) == ["Pelmaro.db"]
    assert copy.read_bytes() == image

    second = launch(cwd=folder)
    poll(lambda: second.titles() == [title for title, _ in poems], "the whole list")
    assert copy.stat().st_ino != written, "the left copy was used, not written anew"
    assert copy.read_bytes() == image
    exit_with_yes(second)
    assert os.listdir(folder) == []


def test_two_programs_in_one_folder_both_work_and_leave_nothing(launch, tmp_path, poems):
    folder = tmp_path / "work"
    folder.mkdir()
    first = launch(cwd=folder)
    first.main_window()
    second = launch(cwd=folder)
    second.main_window()
    everything = ("Lexikon", "22", [title for title, _ in poems])
    assert first.listing() == second.listing() == everything

    duna, hajnal, csend = (SHIPPED[tag] for tag in (
        "a capitalized word", "unaccented lower case finds capitals",
        "a phrase with a space inside"))
    first.search(duna.phrase)
    poll(lambda: first.listing() == listing(duna, poems), "the first program's hits")
    second.search(hajnal.phrase)
    poll(lambda: second.listing() == listing(hajnal, poems), "the second program's hits")
    assert first.listing() == listing(duna, poems)

    # The second wrote a copy of its own in the first one's place: the first to end leaves it,
    # and the other keeps working on what it opened and removes it at its end.
    exit_with_yes(first)
    second.search(csend.phrase)
    poll(lambda: second.listing() == listing(csend, poems), "the second program still searching")
    exit_with_yes(second)
    assert os.listdir(folder) == []


def open_folder(path, parts=()):
    """A descriptor of path/parts..., reached one level at a time (the whole may be too long
    for one path)."""
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    for part in parts:
        inner = os.open(part, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = inner
    return fd


def listed(path, parts=()):
    fd = open_folder(path, parts)
    try:
        return os.listdir(fd)
    finally:
        os.close(fd)


FOLDERS = ["a name that is not UTF-8", "renamed while running", "deeper than PATH_MAX"]


@pytest.mark.parametrize("kind", FOLDERS)
def test_the_working_copy_lives_in_the_folder_whatever_its_name(launch, tmp_path, poems, kind):
    folder, parts, preexec = tmp_path / "work", [], None
    if kind == "a name that is not UTF-8":
        folder = tmp_path / os.fsdecode("k\u00f6nyvt\u00e1r".encode("iso8859_2"))
    folder.mkdir()
    if kind == "deeper than PATH_MAX":
        parts = ["m" * 200] * 25
        fd = open_folder(folder)
        for part in parts:
            os.mkdir(part, dir_fd=fd)
            fd, outer = os.open(part, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd), fd
            os.close(outer)
        os.close(fd)

        def preexec():
            for part in parts:
                os.chdir(part)

    program = launch(cwd=folder, preexec=preexec)
    poll(lambda: program.titles() == [title for title, _ in poems], "the whole list")
    assert listed(folder, parts) == ["Pelmaro.db"]
    if kind == "renamed while running":
        folder = folder.rename(tmp_path / "renamed")
    exit_with_yes(program)
    assert listed(folder, parts) == []


# Ended from outside: at logout (SIGTERM), by Ctrl+C in a terminal (SIGINT), by a closed
# terminal (SIGHUP), whatever window is open. Nobody is there to answer a question.
ENDINGS = [
    (signal.SIGTERM, "idle"),
    (signal.SIGINT, "the exit question open"),
    (signal.SIGHUP, "the detail window open"),
]


@pytest.mark.parametrize("sig, state", ENDINGS, ids=[f"{s.name}, {w}" for s, w in ENDINGS])
def test_a_signal_ends_the_program_and_leaves_nothing(reader, sig, state):
    if state == "the exit question open":
        reader.close_window(MAIN_TITLE)
        reader.message_box()
    elif state == "the detail window open":
        reader.double_click(reader.cell(0))
        reader.detail_window()
    assert os.listdir(reader.cwd) == ["Pelmaro.db"]
    os.kill(reader.pid, sig)
    assert reader.wait_exit() == -sig
    assert os.listdir(reader.cwd) == []


def test_losing_the_display_leaves_nothing(reader):
    # The X server cuts the program's connection, as when the display goes away.
    reader.desktop.run("xkill", "-id", reader.x_window(MAIN_TITLE))
    assert reader.wait_exit() != 0
    assert os.listdir(reader.cwd) == []


def test_a_start_ended_early_leaves_nothing(launch, tmp_path):
    # Ended at moments from before the first window to the middle of writing the copy, which come
    # later in a slower build or on a busier machine.
    for delay in (0.0, 0.02, 0.05, 0.1, 0.2, 0.4):
        folder = tmp_path / f"after {delay}"
        folder.mkdir()
        program = launch(cwd=folder)
        time.sleep(pace.scaled(delay))
        os.kill(program.pid, signal.SIGTERM)
        assert program.wait_exit() == -signal.SIGTERM
        assert os.listdir(folder) == [], f"left after {delay} s"


def test_a_file_size_limit_is_a_write_failure(launch, tmp_path, image):
    folder = tmp_path / "work"
    folder.mkdir()
    limit = len(image) // 2

    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    program = launch(cwd=folder, preexec=limited)
    only_message_then_exit(program, "Hiba történt - 2 !")
    assert program.process.returncode == 1
    assert os.listdir(folder) == []
