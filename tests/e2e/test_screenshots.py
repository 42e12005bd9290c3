"""Pictures of the main window on each page and of the detail window, for a person to look at."""

import subprocess

import shots


def size_of(path):
    out = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True,
                         check=True).stdout
    return tuple(map(int, out.split()))


def test_screenshots(reader, screenshots):
    taken = shots.take(reader, screenshots)
    assert sorted(taken) == ["detail.png", "main-bemutatkozas.png", "main-kereses.png",
                             "main-lexikon.png"]
    for path, window_size in taken.values():
        assert size_of(path) == window_size, path
