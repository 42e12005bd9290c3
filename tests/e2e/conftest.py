"""Fixtures: one headless desktop for the whole run, and the program started in fresh folders.

CTest runs this folder as the tests `e2e` (all but test_keyboard.py) and `e2e-orca`
(test_keyboard.py) with the paths below in the environment. By hand:

    PELMARO_BUILD_DIR=build /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/e2e

PELMARO_EXECUTABLE, PELMARO_IMAGE and PELMARO_SCREENSHOTS override the paths under
PELMARO_BUILD_DIR (by default build/ in the source tree).
"""

import os
import shutil
import tempfile

import pytest

from desktop import Desktop
from program import Program
from screenreader import LANGUAGES, ScreenReader

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# Absolute: the program is started from folders of its own.
BUILD_DIR = os.path.abspath(
    os.environ.get("PELMARO_BUILD_DIR", os.path.join(SOURCE_DIR, "build")))


@pytest.fixture(scope="session", autouse=True)
def sanitizer_reports():
    """A sanitizer build writes what it finds in the program into PELMARO_SANITIZER_LOGS."""
    folder = os.environ.get("PELMARO_SANITIZER_LOGS")
    if folder:
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    yield
    if folder:
        reports = sorted(os.listdir(folder))
        texts = [open(os.path.join(folder, name), errors="replace").read()[:4000]
                 for name in reports[:3]]
        assert not reports, "sanitizer reports:\n" + "\n".join(texts)


@pytest.fixture(scope="session")
def executable():
    path = os.environ.get("PELMARO_EXECUTABLE", os.path.join(BUILD_DIR, "pelmaro"))
    assert os.access(path, os.X_OK), f"no executable at {path}"
    return path


@pytest.fixture(scope="session")
def image():
    """The bytes of the built collection image, which the working copy must equal."""
    path = os.environ.get("PELMARO_IMAGE", os.path.join(BUILD_DIR, "resources", "Pelmaro.db"))
    with open(path, "rb") as file:
        return file.read()


@pytest.fixture(scope="session")
def screenshots():
    path = os.environ.get("PELMARO_SCREENSHOTS", os.path.join(BUILD_DIR, "screenshots"))
    os.makedirs(path, exist_ok=True)
    return path


@pytest.fixture(scope="session")
def poems():
    """Title and shown text of each poem, in collection order, from the source files."""
    folder = os.path.join(SOURCE_DIR, "resources", "poems")
    result = []
    for number in range(1, 23):
        with open(os.path.join(folder, f"{number:02d}.txt"), encoding="utf-8") as file:
            text = file.read().rstrip("\n")
        result.append((text.split("\n", 1)[0], text))
    return result


@pytest.fixture(scope="session")
def desktop():
    root = tempfile.mkdtemp(prefix="pelmaro-e2e-")
    screen = Desktop(root)
    try:
        screen.start()
        # This process reads the program over the desktop's own accessibility bus.
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[name] = screen.env[name]
        screen.move_pointer(0, 0)  # not over any window the tests open
        yield screen
    finally:
        screen.stop()
        shutil.rmtree(root, ignore_errors=True)


@pytest.fixture
def launch(desktop, executable, tmp_path):
    """Starts the program in a folder (a fresh one by default); every run is killed at the end."""
    started = []

    def start(cwd=None, path_prefix=None, preexec=None, env=None, stderr=None):
        if cwd is None:
            cwd = tmp_path / f"run{len(started)}"
            cwd.mkdir()
        program = Program(desktop, executable, str(cwd), str(tmp_path / f"run{len(started)}.log"),
                          path_prefix=path_prefix, preexec=preexec, env=env, stderr=stderr)
        started.append(program)
        return program.start()

    yield start
    for program in started:
        program.kill()
    # Park the pointer in a corner so that the next test starts with nothing under it.
    desktop.move_pointer(0, 0)


@pytest.fixture(params=sorted(LANGUAGES))
def screen_reader(request, desktop, tmp_path):
    """Orca listening to the desktop, in each of the languages of LANGUAGES; start the program
    after it. Stopped at the end, also when the test fails."""
    orca = ScreenReader(desktop, tmp_path / "screenreader", request.param)
    try:
        yield orca.start()
    finally:
        orca.stop()


@pytest.fixture
def reader(launch):
    """The program running in a fresh folder, its main window up."""
    program = launch()
    program.main_window()
    return program
