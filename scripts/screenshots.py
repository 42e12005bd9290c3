"""Pictures of the reader for the README: its main window, its poem window and its search page
with the number found, on Linux and on Windows (under Wine, with Wine's Tahoma), each the window
alone, as docs/screenshots/SYSTEM-main.png, -poem.png and -search.png. Each system's program
runs on a private headless desktop (Xvfb and openbox) and is driven as in the end-to-end tests.
scripts/screenshots.sh builds the programs and runs this.

    screenshots.py FOLDER [--linux EXECUTABLE] [--windows DEPLOY_FOLDER]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path[:0] = [os.path.join(ROOT, "tests", "e2e"), os.path.join(ROOT, "tests", "windows")]

import shots  # noqa: E402
from desktop import Desktop, poll  # noqa: E402
from program import MAIN_TITLE, Program  # noqa: E402
from wine import Wine, tour  # noqa: E402

NAMES = {"main-lexikon.png": "main.png", "detail.png": "poem.png",
         "main-kereses.png": "search.png"}


def save(picture, path):
    """Keeps a picture small: no metadata, compressed hard."""
    subprocess.run(["convert", picture, "-strip", "-define", "png:compression-level=9",
                    "-define", "png:exclude-chunks=date,time", path], check=True)


def on_a_desktop(work):
    root = tempfile.mkdtemp(prefix="pelmaro-screenshots-")
    desktop = Desktop(root)
    try:
        desktop.start()
        work(desktop, root)
    finally:
        desktop.stop()
        shutil.rmtree(root, ignore_errors=True)


def linux(executable, folder):
    def work(desktop, root):
        # This process reads the program over the desktop's own accessibility bus.
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[name] = desktop.env[name]
        run = os.path.join(root, "run")
        os.makedirs(run)
        reader = Program(desktop, executable, run, os.path.join(root, "run.log")).start()
        try:
            reader.main_window()
            taken = shots.take(reader, root)
            for name, target in NAMES.items():
                save(taken[name][0], os.path.join(folder, "linux-" + target))
            reader.close_window(MAIN_TITLE)
            _, _, _, box = reader.message_box()
            reader.answer(box, "Igen")
            assert reader.wait_exit() == 0
        finally:
            reader.kill()
    on_a_desktop(work)


def windows(deploy, folder):
    def work(desktop, root):
        wine = Wine(desktop, os.path.join(root, "prefix"))
        wine.boot()
        documents = wine.documents()
        names = {"lexikon": "main.png", "poem": "poem.png", "search": "search.png"}

        def stop(name, window):
            desktop.move_pointer(*shots.PARKED)
            picture = os.path.join(root, name + ".png")
            desktop.run("import", "-window", window, picture)
            save(picture, os.path.join(folder, "windows-" + names[name]))
        try:
            tour(wine, desktop, os.path.join(deploy, "pelmaro.exe"), documents, stop,
                 phrase=shots.SEARCH.phrase)
            poll(lambda: not os.path.exists(os.path.join(documents, "Pelmaro.db")),
                 "the working copy removed")
        finally:
            wine.kill()
    on_a_desktop(work)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder")
    parser.add_argument("--linux", metavar="EXECUTABLE")
    parser.add_argument("--windows", metavar="DEPLOY_FOLDER")
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    if args.linux:
        linux(os.path.abspath(args.linux), args.folder)
    if args.windows:
        windows(os.path.abspath(args.windows), args.folder)


if __name__ == "__main__":
    main()
