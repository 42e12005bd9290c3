"""A private headless desktop: Xvfb with a Hungarian keyboard, a session bus and openbox."""

import ctypes
import os
import select
import signal
import subprocess
import time

import pace

# The bound of a wait on an idle machine with the normal build; pace scales every bound.
DEFAULT_TIMEOUT = 10.0
PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36


def die_with_parent():
    """Run in a child before exec: if the test run is killed (a time-out), the child goes too."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


# What can say why a wait ran out: the programs a test has started register here
# (Program.diagnosis), and a wait that runs out appends what each of them says.
witnesses = []


def poll(probe, what, timeout=DEFAULT_TIMEOUT, interval=0.05):
    """Calls probe until it returns something true and returns that; fails after timeout (an
    idle machine's seconds, scaled by pace) with what was last seen and what the programs under
    test show."""
    bound = pace.scaled(timeout)
    deadline = time.monotonic() + bound
    last = None
    while True:
        try:
            last = probe()
        except Exception as error:  # the tree changes under our feet while windows come and go
            last = error
        else:
            if last:
                return last
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {bound:.0f} s waiting for {what}; "
                                 f"last seen: {last!r}\n{explanation()}")
        time.sleep(interval)


def explanation():
    """What the pace was and what each program under test shows, for a failure's message."""
    lines = [pace.describe()]
    for witness in witnesses:
        try:
            lines.append(witness())
        except Exception as error:  # a diagnosis must not hide the failure it explains
            lines.append(f"(no diagnosis: {error!r})")
    return "\n".join(lines)


def _read_line(fd, timeout, what):
    data = b""
    deadline = time.monotonic() + pace.scaled(timeout)
    try:
        while not data.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise RuntimeError(f"{what} did not report in time")
            chunk = os.read(fd, 256)
            if not chunk:
                raise RuntimeError(f"{what} exited before reporting")
            data += chunk
    finally:
        os.close(fd)
    return data.decode().strip()


def _stat_fields(pid):
    """The fields of /proc/PID/stat after the command name: state, ppid, pgrp, session, ..."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()
    except OSError:
        return None


def _alive(pid):
    fields = _stat_fields(pid)
    return fields is not None and fields[0] != "Z"


def session_members(sid):
    """PIDs of the live processes in process session sid."""
    return [int(entry) for entry in os.listdir("/proc")
            if entry.isdigit() and (fields := _stat_fields(entry)) and fields[0] != "Z"
            and int(fields[3]) == sid]


def stop_pid(pid, grace=3.0):
    """SIGTERM, and SIGKILL if it is still alive after grace seconds (scaled by pace)."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + pace.scaled(grace)
        while time.monotonic() < deadline:
            if not _alive(pid):
                return
            time.sleep(0.02)


def _reap(pid):
    """Collects a stopped helper that was handed to us when its parent ended."""
    try:
        os.waitpid(pid, 0)
    except ChildProcessError:
        pass  # another process's child: its parent collects it


class Desktop:
    def __init__(self, root, size="1280x1024"):
        self.root = root
        self.size = size  # the screen's, in pixels
        self.env = None
        self._processes = []  # in start order
        self._bus = None
        self.log = None

    def start(self):
        # Helpers whose parents end are handed to this process rather than to PID 1 (which in a
        # container may never collect them), so that stop() can collect them itself.
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1)
        runtime = os.path.join(self.root, "runtime")
        home = os.path.join(self.root, "home")
        os.makedirs(runtime, mode=0o700)
        os.makedirs(home)
        self.log = open(os.path.join(self.root, "desktop.log"), "wb")

        env = {name: value for name, value in os.environ.items()
               if name not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER",
                               "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE",
                               "QT_QPA_PLATFORM", "QT_ACCESSIBILITY")}
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")

        # Without -noreset the server resets when its last client leaves, and loses the keymap.
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size + "x24",
                     "-nolisten", "tcp", "-noreset"], env, write_end)
        env["DISPLAY"] = ":" + _read_line(read_end, 20, "Xvfb")
        # On the default us map xdotool drops or lower-cases accented capitals.
        subprocess.run(["setxkbmap", "-layout", "hu"], env=env, check=True)

        # The accessibility bus and registry that this bus starts on demand are reparented away
        # from it; they stay in its process session, which is how they are found at the end.
        read_end, write_end = os.pipe()
        self._bus = self._spawn(["dbus-daemon", "--session", "--nofork",
                                 f"--address=unix:dir={runtime}",
                                 f"--print-address={write_end}"], env, write_end)
        env["DBUS_SESSION_BUS_ADDRESS"] = _read_line(read_end, 20, "dbus-daemon")

        self._spawn(["openbox", "--sm-disable"], env)
        poll(lambda: "window id" in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                capture_output=True, text=True).stdout, "openbox to manage the screen")
        self.env = env
        self._start_accessibility()

    def _start_accessibility(self):
        """Starts the accessibility bus and its registry, as a desktop session has them before
        any program starts: otherwise the first program of the run starts them, and its start
        alone includes theirs. Waits until the registry answers."""
        timeout = str(int(pace.scaled(DEFAULT_TIMEOUT) * 1000))
        reply = self.run("dbus-send", "--session", "--print-reply=literal",
                         f"--reply-timeout={timeout}", "--dest=org.a11y.Bus", "/org/a11y/bus",
                         "org.a11y.Bus.GetAddress").stdout
        self.run("dbus-send", f"--bus={reply.strip()}", "--print-reply",
                 f"--reply-timeout={timeout}", "--dest=org.a11y.atspi.Registry",
                 "/org/a11y/atspi/accessible/root", "org.freedesktop.DBus.Properties.Get",
                 "string:org.a11y.atspi.Accessible", "string:ChildCount")

    def _spawn(self, argv, env, pass_fd=None):
        process = subprocess.Popen(argv, env=env, pass_fds=() if pass_fd is None else (pass_fd,),
                                   stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                   start_new_session=True, preexec_fn=die_with_parent)
        if pass_fd is not None:
            os.close(pass_fd)
        self._processes.append(process)
        return process

    def stop(self):
        """Stops everything this desktop started, by PID: openbox, the bus's helpers, the bus,
        and the X server last."""
        for process in reversed(self._processes):
            if process is self._bus:
                for pid in session_members(process.pid):
                    if pid != process.pid:
                        stop_pid(pid)
                        _reap(pid)
            stop_pid(process.pid)
            process.wait()
        self._processes.clear()
        if self.log:
            self.log.close()

    def run(self, *argv, check=True):
        return subprocess.run([str(arg) for arg in argv], env=self.env, check=check,
                              capture_output=True, text=True)

    def xdotool(self, *args):
        # Only the line end goes: a window title may start with a space.
        return self.run("xdotool", *args).stdout.rstrip("\n")

    def move_pointer(self, x, y):
        # mousemove --sync waits for the pointer to move, and so hangs when it is already there.
        where = dict(item.split(":") for item in self.xdotool("getmouselocation").split())
        if (int(where["x"]), int(where["y"])) != (x, y):
            self.xdotool("mousemove", "--sync", x, y)
