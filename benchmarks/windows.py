#!/usr/bin/python3
"""Start-up of the Windows program beside the minimal Qt program, under the same Wine.

Called by benchmarks/windows.sh once FOLDER holds pelmaro.exe and pelmaro-minimal.exe beside
the same Qt libraries, plugins and qt.conf (a copy of the deployed program's folder). Both run
in one fresh Wine prefix on one private Xvfb, its server kept running for the whole run, turn
about (reader, minimal, reader, minimal, ...) after a warm-up, each in a fresh folder. Start-up
is watched from outside as benchmarks/measure.py does on Linux: from launching the process to
the end of the first burst of drawing into its mapped main window (X DAMAGE events, then 100 ms
without drawing); the reader's working copy must exist by then. Peak memory is the VmHWM of the
process that runs the .exe (Wine's preloader, as Linux sees it); what of it is OpenGL (Mesa's
and Wine's libraries for it, and LLVM, which Mesa's software renderer uses) is the resident size
of those libraries' mappings once the window is painted.
"""

import argparse
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import types

sys.dont_write_bytecode = True  # nothing written beside the sources
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "tests", "e2e"),
                os.path.join(HERE, "..", "tests", "windows")]

from measure import Launch, Samples, Xvfb, fmt  # noqa: E402
from screen import shoot, title_rows  # noqa: E402
from wine import WINE, Wine  # noqa: E402

POEMS = 22
# Mapped files that are there for OpenGL: Wine's own OpenGL and Direct3D parts, the GL dispatch
# libraries, Mesa's drivers (dri/, gallium) and LLVM, which Mesa's software renderer compiles
# with.
GL_FILE = re.compile(r"/(opengl32\.(so|dll)|wined3d\.dll|libGL[A-Za-z_]*\.so[.\d]*|"
                     r"libglapi\.so[.\d]*|libgallium[^/]*|libvulkan[^/]*|libLLVM[^/]*)$|/dri/")
LLVM_FILE = re.compile(r"/libLLVM[^/]*$")


def resident_of(pid, pattern):
    """The resident size, in MiB, of the process's mappings of files whose path matches."""
    total = 0
    path = None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            fields = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+$", fields[0]):
                path = fields[5] if len(fields) > 5 else ""
            elif fields[0] == "Rss:" and path and pattern.search(path):
                total += int(fields[1])
    return total / 1024.0


class WineLaunch(Launch):
    def stop(self):
        # Killed, not asked to close: the next start finds the prefix as this one did, with no
        # question on the screen, and the folder is removed anyway.
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        self.display.close()


def start_once(server, wine, samples, name, exe, scratch, shot=None):
    folder = tempfile.mkdtemp(dir=scratch)
    copy = "Pelmaro.db" if name == "reader" else None
    try:
        launch = WineLaunch(server, [WINE, exe], folder, copy, env=wine.env)
        samples.add("start " + name, launch.painted)
        samples.add("start-cpu " + name, launch.cpu_time())
        samples.add("mapped " + name, launch.mapped)
        if shot:
            picture = shoot(wine.env, launch.window.id)
            subprocess.run(["import", "-window", str(launch.window.id), shot], check=False,
                           env=wine.env)
            if name == "reader" and len(title_rows(picture)) != POEMS:
                launch.stop()
                sys.exit("the reader's first burst of drawing ended before its %d titles were "
                         "drawn (the window as it was then: %s)" % (POEMS, shot))
        time.sleep(0.3)
        samples.add("memory " + name, launch.peak_memory())
        pid = launch.process.pid
        samples.add("gl " + name, resident_of(pid, GL_FILE))
        samples.add("llvm " + name, resident_of(pid, LLVM_FILE))
        launch.stop()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def report(samples, pairs, wine_version):
    def m(key):
        return statistics.median(samples.values[key])

    lines = []
    emit = lines.append
    emit("Under %s, %d starts of each, taken in turn after a warm-up; medians." % (wine_version,
                                                                                   pairs))
    emit("")
    emit("| Start-up under Wine | to a mapped window (ms) | to a painted window (ms), CPU |"
         " peak memory (MiB) | of it OpenGL's libraries (MiB), LLVM alone |")
    emit("|---|---|---|---|---|")
    for name, label in (("minimal", "minimal Qt program, 22-row QTableView"),
                        ("reader", "reader, 22 shipped poems")):
        emit("| %s | %s | %s (%s) | %s | %s, %s |" % (
            label, fmt(m("mapped " + name)), fmt(m("start " + name)),
            fmt(m("start-cpu " + name)), fmt(m("memory " + name)), fmt(m("gl " + name)),
            fmt(m("llvm " + name))))
    emit("| reader / minimal | %.2f | %.2f (%.2f) | %.2f | |" % (
        m("mapped reader") / m("mapped minimal"), m("start reader") / m("start minimal"),
        m("start-cpu reader") / m("start-cpu minimal"),
        m("memory reader") / m("memory minimal")))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True,
                        help="the folder with pelmaro.exe and pelmaro-minimal.exe")
    parser.add_argument("--pairs", type=int, default=24)
    parser.add_argument("--warm-up", type=int, default=3, help="pairs started first, not counted")
    parser.add_argument("--out", required=True, help="folder for raw results and the table")
    args = parser.parse_args()
    folder, out = os.path.abspath(args.folder), os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    programs = [("reader", os.path.join(folder, "pelmaro.exe")),
                ("minimal", os.path.join(folder, "pelmaro-minimal.exe"))]

    scratch = tempfile.mkdtemp(dir=out, prefix="scratch-")
    server = Xvfb()
    wine = keeper = None
    try:
        home, runtime = os.path.join(scratch, "home"), os.path.join(scratch, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM",
                              "DBUS_SESSION_BUS_ADDRESS", "WINEPREFIX", "WINEDEBUG")}
        env.update(DISPLAY=server.name, HOME=home, XDG_RUNTIME_DIR=runtime)
        wine = Wine(types.SimpleNamespace(env=env), os.path.join(scratch, "prefix"))
        print("Making a Wine prefix in %s" % wine.prefix, flush=True)
        wine.boot()
        # The server and the prefix's own processes stay up between the starts: the server by
        # its own option, the desktop's process (explorer.exe), which otherwise ends with the
        # last program that has a window, by a command shell waiting on its input.
        subprocess.run(["wineserver", "-p"], env=wine.env, check=True)
        keeper = subprocess.Popen([WINE, "cmd.exe"], env=wine.env, stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        version = subprocess.run([WINE, "--version"], env=wine.env, capture_output=True,
                                 text=True).stdout.strip()

        warm = Samples()
        for round_no in range(args.warm_up):
            for name, exe in programs:
                shot = os.path.join(out, "%s.png" % name) if round_no == 0 else None
                start_once(server, wine, warm, name, exe, scratch, shot)
        samples = Samples()
        for pair in range(1, args.pairs + 1):
            print("pair %d of %d" % (pair, args.pairs), flush=True)
            for name, exe in programs:
                start_once(server, wine, samples, name, exe, scratch)
    finally:
        if wine is not None:
            wine.kill()
        if keeper is not None:
            keeper.stdin.close()
            keeper.wait()
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)

    with open(os.path.join(out, "samples.json"), "w") as f:
        json.dump(samples.values, f, indent=1)
    table = report(samples, args.pairs, version)
    with open(os.path.join(out, "table.md"), "w") as f:
        f.write(table + "\n")
    print(table)


if __name__ == "__main__":
    main()
