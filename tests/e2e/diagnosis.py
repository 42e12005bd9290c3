"""What a running program shows from outside, for the message of a wait that ran out: whether it
lives, whether it is busy (its processor time still going on), its X windows and which one the
window manager has made active, and whether it is on the accessibility bus and answers there.
From that, one line says which it was: a program still busy, or an idle one that never got what
was sent to it."""

import os
import time

from desktop import _stat_fields

# How long the processor time is watched, and the share of it that counts as busy: an idle
# program only wakes for its clock.
WATCH = 1.0
BUSY_SHARE = 0.1
# How long the program may take to answer the accessibility bus before it counts as not
# answering (a busy or blocked main thread answers nothing).
ANSWER_TIMEOUT_MS = 2000


def cpu_seconds(pid):
    """User and system time of the whole process so far, or None once it has gone."""
    fields = _stat_fields(pid)
    if fields is None:
        return None
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main_thread(pid):
    """The main thread's state letter and the kernel function it waits in."""
    fields = _stat_fields(pid)
    try:
        with open(f"/proc/{pid}/wchan") as file:
            waits_in = file.read().strip() or "-"
    except OSError:
        waits_in = "?"
    return (fields[0] if fields else "?"), waits_in


def x_windows(desktop, pid):
    """(id, title, map state) of the program's top-level windows, and the active window."""
    found = desktop.run("xdotool", "search", "--pid", pid, check=False).stdout.split()
    windows = []
    for wid in found:
        title = desktop.run("xdotool", "getwindowname", wid, check=False).stdout.rstrip("\n")
        info = desktop.run("xwininfo", "-id", wid, check=False).stdout
        state = next((line.split(":", 1)[1].strip() for line in info.splitlines()
                      if "Map State:" in line), "gone")
        windows.append((wid, title, state))
    active = desktop.run("xdotool", "getactivewindow", check=False).stdout.strip() or "none"
    return windows, active


def accessibility(desktop, pid):
    """Whether the process is connected to the accessibility bus, registered with its registry,
    and how long its root object takes to answer (None: it did not answer in time)."""
    from gi.repository import Gio, GLib

    def call(connection, name, path, interface, method, args=None, timeout=ANSWER_TIMEOUT_MS):
        return connection.call_sync(name, path, interface, method, args, None,
                                    Gio.DBusCallFlags.NONE, timeout, None).unpack()

    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    session = Gio.DBusConnection.new_for_address_sync(
        desktop.env["DBUS_SESSION_BUS_ADDRESS"], flags, None, None)
    address = call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress")[0]
    bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    names = []
    for name in call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus", "ListNames")[0]:
        if not name.startswith(":"):
            continue
        try:
            owner = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                         GLib.Variant("(s)", (name,)))[0]
        except GLib.Error:
            continue  # gone while we asked
        if owner == pid:
            names.append(name)
    if not names:
        return False, False, None
    root = "/org/a11y/atspi/accessible/root"
    embedded = call(bus, "org.a11y.atspi.Registry", root, "org.a11y.atspi.Accessible",
                    "GetChildren")[0]
    registered = any(name in names for name, _ in embedded)
    started = time.monotonic()
    for name in names:
        try:
            call(bus, name, root, "org.freedesktop.DBus.Properties", "Get",
                 GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "ChildCount")))
            return True, registered, time.monotonic() - started
        except GLib.Error:
            continue  # not the bridge's connection, or no answer in time
    return True, registered, None


def diagnose(program, request=None):
    """The verdict on a running program, then what it rests on, one item a line. `request`
    describes the last thing sent to the program, if any."""
    process = program.process
    if process is None:
        return "the program was never started"
    status = process.poll()
    if status is not None:
        return f"the program (pid {process.pid}) has ended, with status {status}"
    pid = process.pid
    before = cpu_seconds(pid)
    time.sleep(WATCH)
    after = cpu_seconds(pid)
    if before is None or after is None:
        return f"the program (pid {pid}) ended while it was looked at"
    used = after - before
    state, waits_in = main_thread(pid)
    windows, active = x_windows(program.desktop, pid)
    try:
        connected, registered, answer = accessibility(program.desktop, pid)
        bus = ("not connected" if not connected else
               f"{'registered' if registered else 'connected but not registered'}, "
               + (f"answers in {answer:.2f} s" if answer is not None
                  else f"no answer in {ANSWER_TIMEOUT_MS / 1000:g} s"))
    except Exception as error:
        connected = registered = answer = None
        bus = f"not readable ({error})"

    if used >= BUSY_SHARE * WATCH:
        verdict = (f"the program (pid {pid}) is still busy: it used {used:.2f} s of processor "
                   f"time in {WATCH:g} s")
    elif not connected:
        verdict = f"the program (pid {pid}) is idle but not on the accessibility bus"
    elif answer is None:
        verdict = (f"the program (pid {pid}) is idle but does not answer the accessibility bus "
                   f"(its main thread is {state}, waiting in {waits_in})")
    else:
        verdict = (f"the program (pid {pid}) is idle and answers: what it was sent did not "
                   f"reach it, or it did not act on it")
    lines = [verdict,
             f"  processor time: {after:.2f} s in all, {used:.2f} s in the last {WATCH:g} s; "
             f"main thread {state} in {waits_in}",
             f"  accessibility bus: {bus}",
             f"  X windows: " + (", ".join(f"{wid} {title!r} {state}"
                                           for wid, title, state in windows) or "none")
             + f"; active window: {active}"]
    if request:
        lines.append(f"  last request: {request}")
    return "\n".join(lines)
