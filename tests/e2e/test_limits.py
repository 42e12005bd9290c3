"""The machine short of everything: few files, little address space, a closed log pipe, every
signal that ends a process, a huge paste. The program never hangs, never leaves its working copy
and never ends without saying why."""

import os
import resource
import signal
import subprocess
import time

import pytest

import pace
from desktop import poll
from program import MAIN_TITLE, _atspi, children, focused, role, showing, text_of

TOO_FEW_FILES = ("A program legfeljebb {} fájlt nyithat meg egyszerre, de legalább 64 kellene "
                 "neki, ezért nem indul el.")
TOO_LITTLE_MEMORY = ("A program legfeljebb {} MB memóriát foglalhat le, de legalább 512 MB "
                     "kellene neki, ezért nem indul el.")
FAULT = "A program súlyos hiba miatt leáll."
QUESTION = "Biztosan be kívánja fejezni a program használatát ?"
SANITIZED = bool(os.environ.get("PELMARO_SANITIZER_LOGS"))


def limited(kind, value):
    """A preexec that sets both limits of one resource, as `ulimit` does in a shell."""
    def apply():
        resource.setrlimit(kind, (value, value))
    return apply


def logged(program):
    with open(program.log_path, encoding="utf-8", errors="replace") as log:
        return log.read()


def main_window_shown(program):
    """One look, without waiting: whether the program's main window is on the accessibility bus."""
    pyatspi, _ = _atspi()
    for app in children(pyatspi.Registry.getDesktop(0)):
        if app is not None and app.get_process_id() == program.pid:
            return any(w is not None and role(w) == "frame" and w.name == MAIN_TITLE
                       and showing(w) for w in children(app))
    return False


def assert_refused(program, text, message_box):
    """The program did not start: it said why on standard error and, where it could, in a
    message, and wrote nothing."""
    if message_box:
        _, labels, buttons, box = program.message_box()
        assert (labels, buttons) == ([text], ["OK"])
        assert os.listdir(program.cwd) == []
        program.answer(box, "OK")
    assert program.wait_exit() == 1
    assert text in logged(program)
    assert os.listdir(program.cwd) == []


def exit_with_yes(program):
    program.close_window(MAIN_TITLE)
    _, labels, _, box = program.message_box()
    assert labels == [QUESTION]
    program.answer(box, "Igen")


# ulimit -n: below 16 not even a message can be shown, only a line on standard error.
@pytest.mark.parametrize("files, message_box", [(8, False), (12, False), (16, True), (32, True)])
def test_too_few_files_end_before_anything_is_written(launch, files, message_box):
    program = launch(preexec=limited(resource.RLIMIT_NOFILE, files))
    assert_refused(program, TOO_FEW_FILES.format(files), message_box)


def test_a_soft_file_limit_is_raised_to_the_hard_one(launch):
    def soft_limit():
        resource.setrlimit(resource.RLIMIT_NOFILE, (16, 4096))

    program = launch(preexec=soft_limit)
    program.main_window()
    with open(f"/proc/{program.pid}/limits") as limits:
        line = next(line for line in limits if line.startswith("Max open files"))
    assert line.split()[3:5] == ["4096", "4096"]
    exit_with_yes(program)
    assert program.wait_exit() == 0
    assert os.listdir(program.cwd) == []


# ulimit -v in KiB. Below 512 MiB the program does not start and writes nothing: below that,
# which allocation fails first inside Qt or GLib varies with the machine, and one of them left it
# waiting for ever. It says why on standard error and, from 256 MiB up, in a message. From
# 512 MiB up it runs. AddressSanitizer reserves terabytes of address space for itself and cannot
# start under any such limit.
@pytest.mark.skipif(SANITIZED, reason="AddressSanitizer cannot run under an address-space limit")
@pytest.mark.parametrize("kib, end", [(100_000, "told"), (200_000, "told"),
                                      (262_144, "message"), (400_000, "message"),
                                      (524_287, "message"), (524_288, "runs"), (700_000, "runs")])
def test_little_address_space_is_refused_with_a_reason(launch, kib, end):
    program = launch(preexec=limited(resource.RLIMIT_AS, kib * 1024))
    if end == "runs":
        program.main_window()
        exit_with_yes(program)
        assert program.wait_exit() == 0
        assert os.listdir(program.cwd) == []
    else:
        assert_refused(program, TOO_LITTLE_MEMORY.format(kib // 1024), end == "message")


def test_a_closed_log_pipe_does_not_end_the_program(launch, poems):
    read_end, write_end = os.pipe()
    os.close(read_end)  # the launcher that read the log has gone
    try:
        # Qt writes a line for every accessibility and window-system event with these rules.
        program = launch(env={"QT_LOGGING_RULES": "qt.accessibility*=true;qt.qpa.*=true"},
                         stderr=write_end)
    finally:
        os.close(write_end)
    program.main_window()
    program.search("Duna")
    poll(lambda: program.current_page() == "Lexikon", "the search to end on the list")
    exit_with_yes(program)
    assert program.wait_exit() == 0
    assert os.listdir(program.cwd) == []


# Every signal that ends a process by default and that a program may catch: each takes the same
# tidy path as SIGTERM, and the program ends by that very signal.
REQUESTS = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2,
            signal.SIGALRM, signal.SIGTERM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU,
            signal.SIGSTKFLT, signal.SIGIO, signal.SIGPWR, signal.SIGRTMIN,
            signal.SIGRTMIN + 7, signal.SIGRTMAX]


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"SIGRTMIN+{number - signal.SIGRTMIN}"


@pytest.mark.parametrize("sig", REQUESTS, ids=signal_name)
def test_every_terminating_signal_ends_the_program_and_leaves_nothing(launch, sig):
    # Core files would be the system's record of a crash, not something the program left.
    program = launch(preexec=limited(resource.RLIMIT_CORE, 0))
    program.main_window()
    assert os.listdir(program.cwd) == ["Pelmaro.db"]
    os.kill(program.pid, sig)
    assert program.wait_exit() == -sig
    assert os.listdir(program.cwd) == []


# Started with the hang-up and interrupt signals ignored, as nohup and a shell's background job
# start a program: they stay ignored, and the program goes on.
def test_signals_ignored_by_the_starter_stay_ignored(launch):
    def ignore():
        signal.signal(signal.SIGHUP, signal.SIG_IGN)
        signal.signal(signal.SIGINT, signal.SIG_IGN)

    program = launch(preexec=ignore)
    program.main_window()
    os.kill(program.pid, signal.SIGHUP)
    os.kill(program.pid, signal.SIGINT)
    program.search("Duna")  # the program still answers
    poll(lambda: program.current_page() == "Lexikon", "the search to end on the list")
    exit_with_yes(program)
    assert program.wait_exit() == 0
    assert os.listdir(program.cwd) == []


# How Qt and GLib end a program that cannot go on, and a fault: nothing can be asked any more, but
# the working copy goes all the same.
# AddressSanitizer takes a bad access for its own, reports it as the program's crash and ends
# the process itself, after the program has removed its copy.
SANITIZER_OWNS = pytest.mark.skipif(SANITIZED, reason="AddressSanitizer handles this signal")


@pytest.mark.parametrize("sig", [signal.SIGABRT, signal.SIGTRAP,
                                 pytest.param(signal.SIGSEGV, marks=SANITIZER_OWNS),
                                 pytest.param(signal.SIGBUS, marks=SANITIZER_OWNS)],
                         ids=signal_name)
def test_an_abort_leaves_nothing(launch, sig):
    program = launch(preexec=limited(resource.RLIMIT_CORE, 0))
    program.main_window()
    os.kill(program.pid, sig)
    assert program.wait_exit() == -sig
    assert FAULT in logged(program)
    assert os.listdir(program.cwd) == []


def test_sigpipe_does_not_end_the_program(reader):
    os.kill(reader.pid, signal.SIGPIPE)
    reader.search("Duna")  # the program still answers
    poll(lambda: reader.current_page() == "Lexikon", "the search to end on the list")
    exit_with_yes(reader)
    assert reader.wait_exit() == 0
    assert os.listdir(reader.cwd) == []


@pytest.fixture
def clipboard(desktop, tmp_path):
    """Puts a text on the desktop's clipboard (or its primary selection, which the middle button
    pastes); xclip serves it until the end of the test."""
    servers = []

    def put(text, selection="clipboard"):
        path = tmp_path / f"clipboard{len(servers)}.txt"
        path.write_text(text)
        servers.append(subprocess.Popen(["xclip", "-quiet", "-selection", selection, "-i",
                                         str(path)], env=desktop.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
        poll(lambda: desktop.run("xclip", "-selection", selection, "-o", "-t", "TARGETS",
                                 check=False).returncode == 0, f"the {selection} to be served")

    yield put
    for server in servers:
        server.kill()
        server.wait()


# How soon the program answers again, on an idle machine with the normal build.
PROMPT = 1.0


def answers_within(program, seconds):
    """Whether the program's main window answers over AT-SPI within `seconds` (scaled by pace): a
    busy program answers nothing until it is done."""
    answered = []
    deadline = time.monotonic() + pace.scaled(seconds)
    while time.monotonic() < deadline:
        try:
            answered.append(program.current_page())
            return True
        except Exception:
            time.sleep(0.05)
    return False


# The ways a person pastes: the keys, the phrase box's own menu, and the middle button, which
# pastes the primary selection.
PASTES = {"Ctrl+V": "clipboard", "the context menu": "clipboard", "the middle button": "primary"}


def paste(program, way="Ctrl+V"):
    box = program.search_box()
    program.activate()
    program.show_page("Keresés")
    program.click(box)
    poll(lambda: focused(box), "the phrase box to take the keyboard")
    if way == "Ctrl+V":
        program.desktop.xdotool("key", "ctrl+v")
    elif way == "the context menu":
        # Opened where the pointer already is, on the box; its command chosen by its letter,
        # the B of "Beillesztés" (Qt 6.4 lists no pop-up menu among a program's windows over
        # AT-SPI, so its items cannot be looked up there).
        def shown():
            return program.desktop.run("xdotool", "search", "--all", "--onlyvisible", "--pid",
                                       str(program.pid), check=False).stdout.split()
        windows = len(shown())
        program.desktop.xdotool("click", 3)
        poll(lambda: len(shown()) > windows, "the phrase box's menu on the screen")
        program.desktop.xdotool("key", "b")
    else:
        program.desktop.xdotool("click", 2)
    return box


REFUSAL = ("A keresendő kifejezés legfeljebb 1\u00a0000\u00a0000 karakter lehet, ezért a beírt "
           "vagy beillesztett szöveg nem került a mezőbe.")  # digits grouped with no-break spaces


# Ten times the longest phrase, however it is pasted: refused whole, with a message, and the box
# keeps what it held.
@pytest.mark.parametrize("way", sorted(PASTES))
def test_a_huge_paste_is_refused_whole_and_the_box_stays_responsive(reader, clipboard, way):
    clipboard("ab" * 5_000_000, PASTES[way])
    box = paste(reader, way)
    _, labels, buttons, message = reader.message_box(timeout=20)
    assert labels == [REFUSAL]
    reader.answer(message, "OK")
    assert text_of(box) == ""
    assert answers_within(reader, PROMPT)
    exit_with_yes(reader)
    assert reader.wait_exit() == 0
    assert os.listdir(reader.cwd) == []


@pytest.mark.skipif(SANITIZED,
                    reason="a million characters take the checked build minutes to lay out")
def test_the_longest_phrase_is_pasted_whole_and_searched(reader, clipboard):
    phrase = "%" + "_" * 999_998 + "%"  # a million characters that still mean something
    clipboard(phrase)
    box = paste(reader)
    poll(lambda: box.queryText().characterCount == len(phrase), "the whole phrase in the box",
         timeout=60)
    assert answers_within(reader, PROMPT)
    reader.press_button("Keresés indítása")
    poll(lambda: reader.listing()[:2] == ("Lexikon", "0"), "no poem that long", timeout=60)
    assert answers_within(reader, PROMPT)
