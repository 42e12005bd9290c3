#!/usr/bin/python3
"""Measures the reader beside SQLite's own shell and a minimal Qt program, and prints the table.

Called by benchmarks/run.sh once everything is built and the collections are generated. Every
round runs, one after another on the same files: the store benchmarks, the same statements in the
sqlite3 shell, a plain copy of each image, and the start-up of three programs under a private
Xvfb. The table shows the medians over all rounds; the targets compare medians of one run.

Start-up is measured from outside, the same way for every program: from launching the process to
the end of the first burst of drawing into its mapped main window (X DAMAGE events, followed by
a quiet gap); for the reader the working copy must exist by then.
"""

import argparse
import json
import os
import re
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import Xlib.error
from Xlib import X, display as xdisplay
from Xlib.ext import damage

PRAGMAS = [
    "PRAGMA cache_size = 500",
    "PRAGMA locking_mode = Exclusive",
    "PRAGMA synchronous = Off",
    "PRAGMA journal_mode = Off",
    "PRAGMA foreign_keys = On",
]
SCREEN_ROWS = 30
QUIET_GAP = 0.1  # seconds without drawing that end the first paint
WINDOW_HEIGHT = 549  # the main window without its menu bar


def median(values):
    return statistics.median(values) if values else float("nan")


def search_sql(phrase):
    pattern = "'%" + phrase.replace("'", "''") + "%'"
    return ("SELECT count(*) FROM tbl_Data WHERE CIM like {0} or DATUM like {0} or VERS like {0}"
            .format(pattern))


class Samples:
    """Named lists of times in milliseconds (and other numbers), gathered over the rounds."""

    def __init__(self):
        self.values = {}

    def add(self, name, value):
        self.values.setdefault(name, []).append(value)

    def get(self, name):
        return median(self.values.get(name, []))

    def count(self, name):
        return len(self.values.get(name, []))


# ---- the store benchmarks -------------------------------------------------------------------

def run_benchmarks(args, samples, collections, out_dir, round_no):
    out = os.path.join(out_dir, "bench-%d.json" % round_no)
    command = [os.path.join(args.build, "pelmaro-bench"),
               "--benchmark_min_time=%s" % args.min_time,
               "--benchmark_format=console", "--benchmark_out_format=json",
               "--benchmark_out=" + out,
               "--rare=" + collections[0]["rare"], "--common=" + collections[0]["common"]]
    command += [c["image"] for c in collections]
    env = dict(os.environ, TMPDIR=args.scratch)
    subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL)
    with open(out) as f:
        report = json.load(f)
    for bench in report["benchmarks"]:
        if bench.get("error_occurred"):
            sys.exit("benchmark %s failed: %s" % (bench["name"], bench.get("error_message")))
        name = bench["name"].replace("/real_time", "")
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[bench["time_unit"]]
        samples.add("bench " + name, bench["real_time"] * scale)
        samples.add("bench-cpu " + name, bench["cpu_time"] * scale)
        if "rows" in bench:
            samples.add("rows " + name, bench["rows"])


# ---- the sqlite3 shell ----------------------------------------------------------------------

def run_shell(args, samples, collection, repeats=3):
    statements = [("count", "SELECT count(*) FROM tbl_Data")]
    for kind, phrase in (("rare", collection["rare"]), ("common", collection["common"]),
                         ("empty", "")):
        statements.append((kind, search_sql(phrase)))
    script = ";\n".join(PRAGMAS) + ";\n.print begin\n.timer on\n"
    order = []
    for _ in range(repeats):
        for name, sql in statements:
            script += sql + ";\n"
            order.append(name)
    result = subprocess.run(["sqlite3", collection["image"]], input=script, check=True,
                            capture_output=True, text=True)
    lines = result.stdout.split("\n")
    lines = lines[lines.index("begin") + 1:]
    timings = re.compile(r"Run Time: real ([\d.]+) user ([\d.]+) sys ([\d.]+)")
    done = 0
    for i, line in enumerate(lines):
        match = timings.match(line)
        if not match:
            continue
        name = order[done]
        rows = int(lines[i - 1])
        real, user, system = (float(g) * 1e3 for g in match.groups())
        samples.add("shell %s/%d" % (name, collection["poems"]), real)
        samples.add("shell-cpu %s/%d" % (name, collection["poems"]), user + system)
        samples.add("shell-rows %s/%d" % (name, collection["poems"]), rows)
        done += 1
    if done != len(order):
        sys.exit("the sqlite3 shell gave %d timings for %d statements:\n%s"
                 % (done, len(order), result.stderr))


def run_copy(args, samples, collection, repeats):
    target = os.path.join(args.scratch, "copy.db")
    for _ in range(repeats):
        if os.path.exists(target):
            os.remove(target)
        start = time.monotonic()
        process = subprocess.Popen(["cp", collection["image"], target])
        _, status, usage = os.wait4(process.pid, 0)
        wall = (time.monotonic() - start) * 1e3
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0:
            sys.exit("cp failed")
        samples.add("cp/%d" % collection["poems"], wall)
        samples.add("cp-cpu/%d" % collection["poems"], (usage.ru_utime + usage.ru_stime) * 1e3)
    os.remove(target)


# ---- programs under Xvfb --------------------------------------------------------------------

class Xvfb:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                sys.exit("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait()


class Launch:
    """One program started under the display and watched until its main window is painted."""

    def __init__(self, server, command, folder, working_copy=None, timeout=120, env=None):
        """`env`: the program's environment, but for DISPLAY; by default this one, with Qt on
        X11."""
        self.display = xdisplay.Display(server.name)
        self.display.set_error_handler(lambda *error: None)  # windows may vanish under us
        self.display.damage_query_version()  # the server refuses DAMAGE requests before it
        root = self.display.screen().root
        root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.display.sync()
        pid_atom = self.display.intern_atom("_NET_WM_PID")
        damage_event = self.display.extension_event.DamageNotify
        if env is None:
            env = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=folder)
            env.pop("WAYLAND_DISPLAY", None)
        env = dict(env, DISPLAY=server.name)

        start = time.monotonic()
        self.process = subprocess.Popen(command, cwd=folder, env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = None
        mapped_at = first = last = None
        while True:
            now = time.monotonic()
            if last is not None and now - last >= QUIET_GAP:
                break
            if now - start > timeout:
                self.stop()
                sys.exit("%s: no painted window after %d s" % (command[0], timeout))
            if self.process.poll() is not None:
                sys.exit("%s ended during start-up (exit code %s)"
                         % (command[0], self.process.returncode))
            if not self.display.pending_events():
                wait = QUIET_GAP if last is None else QUIET_GAP - (now - last)
                select.select([self.display], [], [], max(wait, 0.001))
                continue
            event = self.display.next_event()
            now = time.monotonic()
            if event.type == X.CreateNotify and not event.override:
                # Watched from creation: by the time the window is mapped it may be drawn into.
                event.window.damage_create(damage.DamageReportRawRectangles)
            elif event.type == X.MapNotify and self.window is None:
                try:
                    owner = event.window.get_full_property(pid_atom, X.AnyPropertyType)
                except Xlib.error.BadWindow:
                    continue  # mapped for a moment only (Wine makes such windows)
                if owner and owner.value[0] == self.process.pid:
                    self.window = event.window
                    mapped_at = now
            elif event.type == damage_event and self.window is not None \
                    and event.drawable.id == self.window.id:
                first = first if first is not None else now
                last = now
        self.mapped = (mapped_at - start) * 1e3
        self.painted = (last - start) * 1e3
        if working_copy and not os.path.exists(os.path.join(folder, working_copy)):
            self.stop()
            sys.exit("%s painted its window before the working copy existed" % command[0])

    def cpu_time(self):
        """CPU time of all the program's threads so far, in ms."""
        total = 0
        for task in os.listdir("/proc/%d/task" % self.process.pid):
            try:
                with open("/proc/%d/task/%s/schedstat" % (self.process.pid, task)) as f:
                    total += int(f.read().split()[0])
            except OSError:
                pass  # the thread has ended
        return total / 1e6

    def peak_memory(self):
        """VmHWM in MiB."""
        with open("/proc/%d/status" % self.process.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
        return float("nan")

    def bytes_read(self):
        with open("/proc/%d/io" % self.process.pid) as f:
            for line in f:
                if line.startswith("rchar:"):
                    return int(line.split()[1])
        return 0

    def cpu_ticks(self):
        with open("/proc/%d/stat" % self.process.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def wait_idle(self, base, least_read, timeout=60):
        """Waits until the program has read `least_read` bytes more than `base` in all and then
        used no CPU for 0.3 s."""
        start = time.monotonic()
        ticks, since = self.cpu_ticks(), time.monotonic()
        while time.monotonic() - start < timeout:
            time.sleep(0.05)
            now_ticks = self.cpu_ticks()
            if now_ticks != ticks:
                ticks, since = now_ticks, time.monotonic()
            elif (self.bytes_read() - base >= least_read
                  and time.monotonic() - since >= 0.3):
                return True
        return False

    def xdotool(self, server, *arguments):
        subprocess.run(["xdotool"] + [str(a) for a in arguments], check=True,
                       env=dict(os.environ, DISPLAY=server.name))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()
        self.display.close()


def measure_start(server, samples, name, command, scratch, working_copy=None):
    folder = tempfile.mkdtemp(dir=scratch)
    try:
        launch = Launch(server, command, folder, working_copy)
        samples.add("start " + name, launch.painted)
        samples.add("start-cpu " + name, launch.cpu_time())
        samples.add("mapped " + name, launch.mapped)
        time.sleep(0.3)
        samples.add("memory " + name, launch.peak_memory())
        launch.stop()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def measure_search_memory(server, samples, name, command, scratch, phrase, image_bytes, shots):
    """The reader's peak memory after a search for `phrase`, typed and started as a user does."""
    folder = tempfile.mkdtemp(dir=scratch)
    try:
        launch = Launch(server, command, folder, "Pelmaro.db")
        window = launch.window.id
        menu = launch.window.get_geometry().height - WINDOW_HEIGHT
        # The search page's tab, the phrase box and the search button, in window coordinates.
        tab, box, button = (107, menu + 20), (340, menu + 142), (340, menu + 189)
        time.sleep(0.5)  # input in the first moments after mapping may be lost
        base = launch.bytes_read()
        launch.xdotool(server, "mousemove", "--window", window, *tab, "click", "1")
        launch.xdotool(server, "mousemove", "--window", window, *box, "click", "1")
        launch.xdotool(server, "type", "--delay", "20", phrase)
        time.sleep(0.2)
        launch.xdotool(server, "mousemove", "--window", window, *button, "click", "1")
        # A search reads the whole table: most of the image passes through read().
        if not launch.wait_idle(base, image_bytes // 2):
            failed = os.path.join(os.path.dirname(scratch), "search-failed.png")
            subprocess.run(["import", "-window", str(window), failed], check=False,
                           env=dict(os.environ, DISPLAY=server.name))
            launch.stop()
            sys.exit("%s: the search did not run (the window as it was: %s)"
                     % (command[0], failed))
        samples.add("memory-search " + name, launch.peak_memory())
        if shots:
            # The search page with the phrase and its count, for a look afterwards.
            launch.xdotool(server, "mousemove", "--window", window, *tab, "click", "1")
            time.sleep(0.3)
            subprocess.run(["import", "-window", str(window), shots], check=False,
                           env=dict(os.environ, DISPLAY=server.name))
        launch.stop()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# ---- the table ------------------------------------------------------------------------------

def fmt(value):
    if value != value:
        return "–"
    if value >= 100:
        return "%.0f" % value
    if value >= 10:
        return "%.1f" % value
    if value >= 0.1:
        return "%.2f" % value
    return "%.4f" % value


def report(samples, collections, big, rounds):
    lines = []
    emit = lines.append
    emit("Medians of %d rounds; times in ms (wall clock; CPU time in brackets)." % rounds)
    emit("")
    sizes = [c["poems"] for c in collections]
    emit("| Operation | " + " | ".join("%d poems" % n for n in sizes) + " |")
    emit("|---|" + "---|" * len(sizes))

    def both(kind, name):
        wall = samples.get("%s %s" % (kind, name))
        cpu = samples.get("%s-cpu %s" % (kind, name))
        return "%s (%s)" % (fmt(wall), fmt(cpu))

    rows = [
        ("Write the working copy", "bench", "WriteWorkingCopy"),
        ("`cp` of the image", "cp", None),
        ("Connect (open, PRAGMAs)", "bench", "Connect"),
        ("Open the list: count, first row, first screen", "bench", "Open"),
        ("shell `SELECT count(*) FROM tbl_Data`", "shell", "count"),
        ("Show all", "bench", "ShowAll"),
        ("Search rare phrase (+ first screen)", "bench", "Search/rare"),
        ("shell `count(*)` rare", "shell", "rare"),
        ("Search common phrase (+ first screen)", "bench", "Search/common"),
        ("shell `count(*)` common", "shell", "common"),
        ("Search empty phrase (+ first screen)", "bench", "Search/empty"),
        ("shell `count(*)` empty", "shell", "empty"),
        ("Move last, then Move first", "bench", "MoveLastFirst"),
        ("Titles of the first screen (30 rows)", "bench", "Titles/first"),
        ("Titles of the last screen (30 rows)", "bench", "Titles/last"),
        ("Text of the last poem", "bench", "Text/last"),
    ]
    for label, kind, name in rows:
        cells = []
        for n in sizes:
            if kind == "cp":
                cells.append("%s (%s)" % (fmt(samples.get("cp/%d" % n)),
                                          fmt(samples.get("cp-cpu/%d" % n))))
            else:
                cells.append(both(kind, "%s/%d" % (name, n)))
        emit("| %s | %s |" % (label, " | ".join(cells)))
    for kind in ("rare", "common", "empty"):
        found = [samples.get("rows Search/%s/%d" % (kind, n)) for n in sizes]
        emit("| rows found, %s | %s |" % (kind, " | ".join("%d" % v for v in found)))
    emit("")

    emit("| Start-up to a painted list | ms (CPU) | peak memory (MiB) |")
    emit("|---|---|---|")
    for name, label in (("minimal", "minimal Qt program, 22-row QTableView"),
                        ("22", "reader, 22 shipped poems"),
                        ("%d" % big["poems"], "reader, %d poems" % big["poems"])):
        emit("| %s | %s | %s |" % (label, both("start", name),
                                   fmt(samples.get("memory " + name))))
    emit("| reader, %d poems, after a search for the common phrase | | %s |"
         % (big["poems"], fmt(samples.get("memory-search %d" % big["poems"]))))
    big_name = "%d" % big["poems"]
    emit("| %d poems less 22 poems | %s (%s) | |" % (
        big["poems"], fmt(samples.get("start " + big_name) - samples.get("start 22")),
        fmt(samples.get("start-cpu " + big_name) - samples.get("start-cpu 22"))))
    emit("| of that, opening the list (benchmark above) | %s | |"
         % both("bench", "Open/%d" % big["poems"]))
    emit("")

    n = big["poems"]
    image_mib = big["bytes"] / 1048576.0
    emit("| Target (%d poems) | wall: measured / limit | CPU: measured / limit |" % n)
    emit("|---|---|---|")

    def verdict(value, limit, unit="ms"):
        return "%s / %s %s %s" % (fmt(value), fmt(limit), unit,
                                  "**met**" if value <= limit else "**missed**")

    def target(label, measure):
        """`measure(kind)` gives (value, limit) for kind "" (wall clock) and "-cpu"."""
        emit("| %s | %s | %s |" % (label, verdict(*measure("")), verdict(*measure("-cpu"))))

    def value(kind, name):
        prefix, _, rest = name.partition(" ")
        return samples.get("%s%s %s" % (prefix, kind, rest))

    for phrase in ("rare", "common", "empty"):
        target("Search, %s phrase ≤ 1.15 × shell" % phrase, lambda k: (
            value(k, "bench Search/%s/%d" % (phrase, n)),
            1.15 * value(k, "shell %s/%d" % (phrase, n))))
    target("Open the list ≤ 1.15 × shell count + first screen", lambda k: (
        value(k, "bench Open/%d" % n),
        1.15 * value(k, "shell count/%d" % n) + value(k, "bench Titles/first/%d" % n)))
    target("Start-up, 22 poems ≤ 1.2 × minimal Qt program", lambda k: (
        value(k, "start 22"), 1.2 * value(k, "start minimal")))
    target("Start-up, %d poems ≤ 22-poem start-up + 1.2 × (cp + shell count)" % n,
           lambda k: (value(k, "start %d" % n),
                      value(k, "start 22") + 1.2 * (samples.get("cp%s/%d" % (k, n))
                                                    + value(k, "shell count/%d" % n))))
    target("Move last + first, and the last screen < 1/10 of the quickest search", lambda k: (
        value(k, "bench MoveLastFirst/%d" % n) + value(k, "bench Titles/last/%d" % n),
        min(value(k, "bench Search/%s/%d" % (p, n)) for p in ("rare", "common", "empty")) / 10))
    memory = samples.get("memory-search %d" % n)
    limit = samples.get("memory minimal") + image_mib + 32
    emit("| Peak memory after a common search ≤ minimal + image (%.0f MiB) + 32 MiB | %s | |"
         % (image_mib, verdict(memory, limit, "MiB")))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="build folder with the benchmarks")
    parser.add_argument("--big-build", required=True, help="build folder of the large reader")
    parser.add_argument("--collections", required=True, help="folder of the generated images")
    parser.add_argument("--sizes", required=True, help="poem counts, e.g. 22,10000,100000")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--min-time", default="1")
    parser.add_argument("--out", required=True, help="folder for raw results and the table")
    args = parser.parse_args()

    for folder in ("build", "big_build", "collections", "out"):
        setattr(args, folder, os.path.abspath(getattr(args, folder)))
    os.makedirs(args.out, exist_ok=True)
    args.scratch = tempfile.mkdtemp(dir=args.out, prefix="scratch-")
    collections = []
    for n in (int(s) for s in args.sizes.split(",")):
        image = os.path.join(args.collections, "poems-%d.db" % n)
        info = {"poems": n, "image": image, "bytes": os.path.getsize(image)}
        with open(image[:-3] + ".txt") as f:
            for line in f:
                key, *values = line.split()
                if key in ("rare", "common"):
                    info[key], info[key + "-rows"] = values[0], int(values[1])
        collections.append(info)
    big = collections[-1]

    samples = Samples()
    server = Xvfb()
    programs = [
        ("minimal", [os.path.join(args.build, "pelmaro-minimal")], None),
        ("22", [os.path.join(args.build, "pelmaro")], "Pelmaro.db"),
        ("%d" % big["poems"], [os.path.join(args.big_build, "pelmaro")], "Pelmaro.db"),
    ]
    try:
        # One start of each first, to fill the file cache and the font cache.
        warm = Samples()
        for name, command, copy in programs:
            measure_start(server, warm, name, command, args.scratch, copy)
        for round_no in range(1, args.rounds + 1):
            print("round %d of %d" % (round_no, args.rounds), flush=True)
            run_benchmarks(args, samples, collections, args.out, round_no)
            for collection in collections:
                run_shell(args, samples, collection)
            # Once a round, right before the start-ups: a copy pays for fresh file pages just
            # as the program's working copy does, which a copy repeated at once would not.
            for collection in collections:
                run_copy(args, samples, collection, repeats=1)
            for name, command, copy in programs:
                measure_start(server, samples, name, command, args.scratch, copy)
            shot = None
            if round_no == 1:
                shot = os.path.join(args.out, "search-%d.png" % big["poems"])
            measure_search_memory(server, samples, "%d" % big["poems"], programs[2][1],
                                  args.scratch, big["common"], big["bytes"], shot)
    finally:
        server.stop()
        shutil.rmtree(args.scratch, ignore_errors=True)

    for c in collections:
        for kind in ("rare", "common"):
            found = samples.get("rows Search/%s/%d" % (kind, c["poems"]))
            shell = samples.get("shell-rows %s/%d" % (kind, c["poems"]))
            if not (found == shell == c[kind + "-rows"]):
                sys.exit("%d poems, %s phrase: the reader found %s, the shell %s, planted %d"
                         % (c["poems"], kind, found, shell, c[kind + "-rows"]))

    with open(os.path.join(args.out, "samples.json"), "w") as f:
        json.dump(samples.values, f, indent=1)
    table = report(samples, collections, big, args.rounds)
    with open(os.path.join(args.out, "table.md"), "w") as f:
        f.write(table + "\n")
    print(table)


if __name__ == "__main__":
    main()
