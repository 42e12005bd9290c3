#!/usr/bin/python3
"""Start-up of the Windows program beside the minimal Qt program, under the same Wine.

Called by benchmarks/windows.sh once FOLDER holds pelmaro.exe and pelmaro-minimal.exe beside
the same Qt libraries, plugins and qt.conf (a copy of the deployed program's folder). Both run
in one fresh Wine prefix on one private Xvfb, its server kept running for the whole run, turn
about (reader, minimal, reader, minimal, ...) after a warm-up, each in a fresh folder. Start-up
is watched from outside as benchmarks/measure.py does on Linux: from launching the process to
the end of the first burst of drawing into its mapped main window (X DAMAGE events, then 100 ms
without drawing); the reader's working copy must exist by then. Peak memory is the VmHWM of the
process that runs the .exe (Wine's loader, as Linux sees it); what of it is OpenGL's (Wine's
OpenGL and Direct3D, Mesa's libraries, and LLVM, which Mesa's software renderer compiles with)
is the resident size of those libraries' mappings once the window is painted.

With --before, the two programs of a second such folder (built before a change, say) are started
in the same turns, so that both sides of the change meet the same load on the machine.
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

from measure import Launch, Samples, Xvfb  # noqa: E402
from measure import fmt as measure_fmt  # noqa: E402
from screen import shoot, title_rows  # noqa: E402
from wine import WINE, Wine  # noqa: E402

POEMS = 22
# Mapped files that are there for OpenGL: Wine's own OpenGL and Direct3D parts, the GL dispatch
# libraries and the Vulkan loader that come with them, Mesa's drivers (dri/, gallium) and LLVM,
# which Mesa's software renderer compiles with.
GL_FILE = re.compile(r"/(opengl32\.(so|dll)|wined3d\.dll|libGL[A-Za-z_]*\.so[.\d]*|"
                     r"libglapi\.so[.\d]*|libgallium[^/]*|libvulkan[^/]*|libLLVM[^/]*)$|/dri/")
LLVM_FILE = re.compile(r"/libLLVM[^/]*$")


def fmt(value):
    return "0" if value == 0 else measure_fmt(value)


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


def start_once(server, wine, samples, program, scratch, shot=None):
    """Starts `program` (name, kind, .exe) in a fresh folder and adds its figures under its
    name."""
    name, kind, exe = program
    folder = tempfile.mkdtemp(dir=scratch)
    copy = "Pelmaro.db" if kind == "reader" else None
    try:
        launch = WineLaunch(server, [WINE, exe], folder, copy, env=wine.env)
        samples.add("start " + name, launch.painted)
        samples.add("start-cpu " + name, launch.cpu_time())
        samples.add("mapped " + name, launch.mapped)
        if shot:
            picture = shoot(wine.env, launch.window.id)
            subprocess.run(["import", "-window", str(launch.window.id), shot], check=False,
                           env=wine.env)
            if kind == "reader" and len(title_rows(picture)) != POEMS:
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


def report(samples, pairs, wine_version, suffixes):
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
    for suffix in suffixes:
        for kind, label in (("minimal", "minimal Qt program, 22-row QTableView"),
                            ("reader", "reader, 22 shipped poems")):
            name = kind + suffix
            emit("| %s%s | %s | %s (%s) | %s | %s, %s |" % (
                label, suffix, fmt(m("mapped " + name)), fmt(m("start " + name)),
                fmt(m("start-cpu " + name)), fmt(m("memory " + name)), fmt(m("gl " + name)),
                fmt(m("llvm " + name))))
        reader, minimal = "reader" + suffix, "minimal" + suffix
        emit("| reader / minimal%s | %.2f | %.2f (%.2f) | %.2f | |" % (
            suffix, m("mapped " + reader) / m("mapped " + minimal),
            m("start " + reader) / m("start " + minimal),
            m("start-cpu " + reader) / m("start-cpu " + minimal),
            m("memory " + reader) / m("memory " + minimal)))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True,
                        help="the folder with pelmaro.exe and pelmaro-minimal.exe")
    parser.add_argument("--pairs", type=int, default=24)
    parser.add_argument("--warm-up", type=int, default=3, help="pairs started first, not counted")
    parser.add_argument("--before", help="a second such folder, e.g. as built before a change, "
                        "whose two programs are started in the same turns")
    parser.add_argument("--out", required=True, help="folder for raw results and the table")
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    folders = [("", args.folder)] + ([(" (before)", args.before)] if args.before else [])
    programs = [(kind + suffix, kind, os.path.join(os.path.abspath(folder), exe))
                for suffix, folder in folders
                for kind, exe in (("reader", "pelmaro.exe"), ("minimal", "pelmaro-minimal.exe"))]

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
        # last program that has a window, by a command shell waiting on its input. The server
        # that the prefix's set-up last started has to end first: `wineserver -p` refuses to
        # start beside one still running for the prefix (status 2).
        wine.wait()
        subprocess.run(["wineserver", "-p"], env=wine.env, check=True)
        keeper = subprocess.Popen([WINE, "cmd.exe"], env=wine.env, stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        version = subprocess.run([WINE, "--version"], env=wine.env, capture_output=True,
                                 text=True).stdout.strip()

        warm = Samples()
        for round_no in range(args.warm_up):
            for program in programs:
                shot = None
                if round_no == 0:
                    shot = os.path.join(out, re.sub(r"\W+", "-", program[0]).strip("-") + ".png")
                start_once(server, wine, warm, program, scratch, shot)
        samples = Samples()
        for pair in range(1, args.pairs + 1):
            print("turn %d of %d" % (pair, args.pairs), flush=True)
            for program in programs:
                start_once(server, wine, samples, program, scratch)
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
    table = report(samples, args.pairs, version, [suffix for suffix, _ in folders])
    with open(os.path.join(out, "table.md"), "w") as f:
        f.write(table + "\n")
    print(table)


if __name__ == "__main__":
    main()
