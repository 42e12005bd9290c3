"""The Windows installer under Wine, on the private headless desktop of the end-to-end tests.

CTest runs this folder (test `wine-installer` of a Windows build with tests) with
PELMARO_INSTALLER naming the installer to try.
"""

import os
import shutil
import sys
import tempfile

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))

from desktop import Desktop  # noqa: E402
from wine import Wine  # noqa: E402


@pytest.fixture(scope="session")
def installer():
    path = os.environ.get("PELMARO_INSTALLER", "")
    assert os.path.isfile(path), f"no installer at {path!r}"
    return path


@pytest.fixture(scope="session")
def desktop():
    root = tempfile.mkdtemp(prefix="pelmaro-wine-")
    # Room for the program's windows on a screen scaled to 200 % (test_scaling.py).
    desk = Desktop(root, size="2560x1600")
    desk.start()
    yield desk
    desk.stop()
    shutil.rmtree(root, ignore_errors=True)


@pytest.fixture(scope="session")
def wine(desktop):
    prefix = os.path.join(desktop.root, "prefix")
    w = Wine(desktop, prefix)
    w.boot()
    yield w
    w.kill()
