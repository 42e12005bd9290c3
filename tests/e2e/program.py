"""The reader as one running process, seen through AT-SPI and driven with xdotool."""

import os
import signal
import subprocess
import time

import desktop as desktop_module
import pace
from desktop import die_with_parent, poll
from diagnosis import cpu_seconds, diagnose, x_windows

MAIN_TITLE = "Pelmaro összes költeménye:"
DETAIL_TITLE = " Találat:"
GRID_NAME = "Versek címei"
START_SEARCH = "Keresés indítása"
RESET_SEARCH = "Korábbi keresés törlése /alaphelyzet/"
NAVIGATOR = ["Első rekord", "Előző rekord", "Következő rekord", "Utolsó rekord"]


def enabled_buttons(first, prior, next_, last):
    """What Program.navigator() returns when those buttons are enabled."""
    return dict(zip(NAVIGATOR, (first, prior, next_, last)))


def _atspi():
    # Imported late: the library binds to the session bus named in the environment at first use,
    # which must be the desktop's private one.
    import pyatspi
    from gi.repository import Atspi
    return pyatspi, Atspi


def role(node):
    """The node's role by its number, spelled as the tests spell it ("push button"): at-spi's
    own names for a role change between releases (at-spi 2.56 says "button")."""
    return node.getRole().value_nick.replace("-", " ")


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def descendants(node, wanted, skip_tables=True):
    """Every node below node for which wanted(node) holds, depth first in tree order."""
    found = []
    stack = list(reversed(children(node)))
    while stack:
        current = stack.pop()
        if current is None:
            continue
        if wanted(current):
            found.append(current)
        # a table's cells are read through its Table interface, not walked
        if skip_tables and role(current) == "table":
            continue
        stack.extend(reversed(children(current)))
    return found


def one(node, wanted, what):
    found = descendants(node, wanted)
    assert len(found) == 1, f"expected one {what}, found {len(found)}"
    return found[0]


def named(role_name, name):
    return lambda node: role(node) == role_name and node.name == name


def showing(node):
    pyatspi, _ = _atspi()
    return node.getState().contains(pyatspi.STATE_SHOWING)


def focused(node):
    pyatspi, _ = _atspi()
    return node.getState().contains(pyatspi.STATE_FOCUSED)


def enabled(node):
    pyatspi, _ = _atspi()
    return node.getState().contains(pyatspi.STATE_ENABLED)


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    assert "Press" in names, f"{role(node)} {node.name!r} cannot be pressed: {names}"
    action.doAction(names.index("Press"))


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def extents(node):
    """x, y, width, height on the screen."""
    pyatspi, _ = _atspi()
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def centre(node):
    x, y, width, height = extents(node)
    return x + width // 2, y + height // 2


class Program:
    """One run of the executable in folder cwd."""

    def __init__(self, desktop, executable, cwd, log, path_prefix=None, preexec=None, env=None,
                 stderr=None):
        self.desktop = desktop
        self.executable = executable
        self.cwd = cwd
        environment = dict(desktop.env)
        if path_prefix:
            environment["PATH"] = path_prefix + os.pathsep + environment.get("PATH", "")
        environment.update(env or {})
        self.env = environment
        self.stderr = stderr  # where standard error goes instead of the log: a file or a pipe
        self.log_path = log  # the program's own output, outside the folder it works in
        self.preexec = preexec  # run in the child before the program: limits, a folder
        self.process = None
        self._app = None
        self._request = None  # the last request sent through the window manager, and when

    def start(self):
        def prepare():
            die_with_parent()
            if self.preexec:
                self.preexec()

        with open(self.log_path, "ab") as log:
            self.process = subprocess.Popen([self.executable], cwd=self.cwd, env=self.env,
                                            stdin=subprocess.DEVNULL, stdout=log,
                                            stderr=log if self.stderr is None else self.stderr,
                                            start_new_session=True, preexec_fn=prepare)
        desktop_module.witnesses.append(self.diagnosis)
        return self

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=10):
        bound = pace.scaled(timeout)
        try:
            return self.process.wait(bound)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program (pid {self.pid}) is still running after "
                                 f"{bound:.0f} s\n{desktop_module.explanation()}") from None

    def kill(self):
        if self.process and self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGKILL)
            self.process.wait()
        if self.diagnosis in desktop_module.witnesses:
            desktop_module.witnesses.remove(self.diagnosis)

    def diagnosis(self):
        """Whether the program lives, is busy, shows its windows and answers; for the message of
        a wait that ran out."""
        request = None
        if self._request:
            what, sent = self._request
            request = f"{what}, {time.monotonic() - sent:.1f} s ago"
        return diagnose(self, request)

    # --- AT-SPI -----------------------------------------------------------------------------

    def app(self):
        if self._app is None:
            pyatspi, Atspi = _atspi()

            def find():
                assert self.running(), f"the program exited with {self.process.returncode}"
                for app in children(pyatspi.Registry.getDesktop(0)):
                    if app is not None and app.get_process_id() == self.pid:
                        return app
            self._app = poll(find, "the program on the accessibility bus")
            # Names and states change all the time: always ask the program, never a cache.
            self._app.set_cache_mask(Atspi.Cache.NONE)
        return self._app

    def windows(self, role_name=None, title=None):
        """The program's windows; a title matches the window's own or its name's beginning (the
        detail window's name carries its poem after the caption)."""
        return [w for w in children(self.app())
                if w is not None and (role_name is None or role(w) == role_name)
                and (title is None or w.name == title or w.name.startswith(title + " "))]

    def window(self, role_name, title, timeout=10):
        return poll(lambda: next(iter(w for w in self.windows(role_name, title) if showing(w)),
                                 None),
                    f"{role_name} {title!r}", timeout)

    def main_window(self):
        return self.window("frame", MAIN_TITLE)

    def message_box(self, timeout=10):
        """The one message box showing: (title, text, button names, the box)."""
        box = poll(lambda: next(iter(w for w in children(self.app())
                                     if w is not None and role(w) in ("alert", "dialog")
                                     and w.name != DETAIL_TITLE and showing(w)), None),
                   "a message box", timeout)
        labels = [node.name for node in descendants(box, lambda n: role(n) == "label")]
        buttons = [node.name for node in descendants(box, lambda n: role(n) == "push button")]
        return box.name, labels, buttons, box

    def answer(self, box, button):
        press(one(box, named("push button", button), f"button {button!r}"))

    # --- the main window --------------------------------------------------------------------

    def grid(self):
        return one(self.main_window(), named("table", GRID_NAME), "title grid")

    def titles(self):
        table = self.grid().queryTable()
        return [table.getAccessibleAt(row, 0).name for row in range(table.nRows)]

    def current_row(self):
        rows = self.grid().queryTable().getSelectedRows()
        return rows[0] if len(rows) == 1 else rows

    def cell(self, row):
        return self.grid().queryTable().getAccessibleAt(row, 0)

    def tabs(self):
        return one(self.main_window(), lambda n: role(n) == "page tab list", "tab list")

    def current_page(self):
        return self.tabs().name

    def show_page(self, name):
        press(one(self.tabs(), named("page tab", name), f"tab {name!r}"))
        poll(lambda: self.current_page() == name, f"page {name!r}")

    def page_labels(self, page):
        """The labels and links on a page of the tab widget, in order; found by the page's tab
        position."""
        tabs = [tab.name for tab in children(self.tabs()) if role(tab) == "page tab"]
        stack = self.tabs().parent.getChildAtIndex(0)  # the pages, beside the tab list
        return [node for node in children(stack.getChildAtIndex(tabs.index(page)))
                if role(node) in ("label", "link")]

    def label(self, name):
        """A label or a link of the main window, by its text."""
        return one(self.main_window(), lambda n: role(n) in ("label", "link") and n.name == name,
                   f"label {name!r}")

    def button(self, name, window=None):
        return one(window or self.main_window(), named("push button", name), f"button {name!r}")

    def press_button(self, name, window=None):
        press(self.button(name, window))

    def search_box(self):
        return one(self.main_window(), lambda n: role(n) == "text", "search box")

    def hit_counter(self):
        """The label after "Keresés eredménye /találat/:"."""
        labels = descendants(self.main_window(), lambda n: role(n) == "label")
        names = [node.name for node in labels]
        return names[names.index("Keresés eredménye /találat/:") + 1]

    def type_search(self, phrase):
        """Types phrase on page Keresés in place of what the search box held, with the keyboard."""
        self.activate()
        self.show_page("Keresés")
        box = self.search_box()
        self.click(box)
        poll(lambda: focused(box), "the search box to take the keyboard")
        self.desktop.xdotool("key", "ctrl+a", "BackSpace")
        poll(lambda: text_of(box) == "", "an empty search box")
        if phrase:
            self.desktop.xdotool("type", "--delay", 20, phrase)
        poll(lambda: text_of(box) == phrase, f"{phrase!r} in the search box")
        return box

    def search(self, phrase):
        self.type_search(phrase)
        self.click(self.button(START_SEARCH))

    def listing(self):
        """What a search shows: the current page, the hit counter and the listed titles."""
        return self.current_page(), self.hit_counter(), self.titles()

    def status_panels(self):
        bar = one(self.main_window(), lambda n: role(n) == "status bar", "status bar")
        return [node.name for node in children(bar) if role(node) == "label"]

    def menu_item(self, *path):
        node = self.main_window()
        for name in path:
            node = one(node, named("menu item", name), f"menu item {name!r}")
        return node

    # --- the detail window -------------------------------------------------------------------

    def detail_window(self):
        return self.window("dialog", DETAIL_TITLE)

    def detail(self):
        """The title and the poem text the detail window shows."""
        window = self.detail_window()
        title = one(window, lambda n: role(n) == "label", "title label").name
        return title, text_of(one(window, lambda n: role(n) == "text", "poem text box"))

    def navigator(self):
        """Which of the navigator buttons are enabled."""
        window = self.detail_window()
        return {name: enabled(self.button(name, window)) for name in NAVIGATOR}

    def detail_closed(self):
        return not any(showing(w) for w in self.windows("dialog", DETAIL_TITLE))

    # --- X windows --------------------------------------------------------------------------

    def x_window(self, title):
        """The X window id of the program's visible top-level window with this exact title."""
        def find():
            found = self.desktop.run("xdotool", "search", "--all", "--onlyvisible", "--pid",
                                     str(self.pid), "--name", ".", check=False).stdout.split()
            for wid in found:
                if self.desktop.xdotool("getwindowname", wid) == title:
                    return wid
        return poll(find, f"X window {title!r}")

    def double_click(self, node):
        self.desktop.move_pointer(*centre(node))
        self.desktop.xdotool("click", "--repeat", 2, "--delay", 80, 1)

    def click(self, node):
        self.desktop.move_pointer(*centre(node))
        self.desktop.xdotool("click", 1)

    def hover(self, node):
        self.desktop.move_pointer(*centre(node))

    def activate(self, title=MAIN_TITLE):
        """Raises the window and gives it the keyboard, once openbox manages it; returns once
        openbox names it the active window, so that a key it acts on (Alt+F4) goes to it."""
        wid = self.x_window(title)
        poll(lambda: "_NET_WM_ACTION_CLOSE" in self.desktop.run(
                "xprop", "-id", wid, "_NET_WM_ALLOWED_ACTIONS", check=False).stdout,
             f"openbox to manage {title!r}")
        # xdotool's own wait for the window to become active gives up silently after a while.
        self.desktop.xdotool("windowactivate", "--sync", wid)
        poll(lambda: self.desktop.xdotool("getactivewindow") == wid,
             f"openbox to make {title!r} the active window")
        return wid

    def close_window(self, title):
        """Alt+F4 on the window, the way a person closes it; openbox turns it into a close. On a
        busy machine the key has been seen to come to nothing now and then (the program idle,
        its windows as they were, the window still the active one): then it is pressed once
        more, as a person would. A close that is only slow is never pressed twice: the program
        is busy with it, or its windows have changed."""
        wid = self.activate(title)
        before = x_windows(self.desktop, self.pid)
        for attempt in ("", " again"):
            self.desktop.xdotool("key", "--clearmodifiers", "alt+F4")
            self.sent(f"Alt+F4{attempt} to {wid} {title!r}, sent while it was the active window")
            if attempt or not self._came_to_nothing(before, wid):
                return

    def _came_to_nothing(self, before, wid):
        deadline = time.monotonic() + pace.scaled(3)
        while time.monotonic() < deadline:
            if not self.running() or x_windows(self.desktop, self.pid) != before:
                return False
            time.sleep(0.1)
        used = cpu_seconds(self.pid)
        time.sleep(1)
        later = cpu_seconds(self.pid)
        return (used is not None and later is not None and later - used < 0.02
                and x_windows(self.desktop, self.pid) == before
                and self.desktop.xdotool("getactivewindow") == wid)

    def sent(self, request):
        """Notes a request sent to the program from outside, for the diagnosis of a wait for
        what it should bring."""
        self._request = (request, time.monotonic())

    def screenshot(self, title, path):
        """Saves the window as a PNG once two shots in a row agree (it has finished painting).
        The clock in the status bar's right panel ticks every second, and on a busy machine two
        shots can lie a tick apart however quickly they follow each other: the clock is left out
        of the comparison, not out of the picture."""
        wid = self.x_window(title)
        shots = []

        def settled():
            shot = subprocess.run(["import", "-window", wid, "ppm:-"], env=self.desktop.env,
                                  capture_output=True, check=True).stdout
            shots.append(_without_clock(shot))
            return len(shots) > 1 and shots[-2] == shots[-1]
        poll(settled, f"a steady picture of {title!r}", timeout=30, interval=0.1)
        shot = subprocess.run(["import", "-window", wid, "ppm:-"], env=self.desktop.env,
                              capture_output=True, check=True).stdout
        subprocess.run(["convert", "ppm:-", path], input=shot, check=True)
        return path


CLOCK_HEIGHT = 19  # the status bar's panels, at the bottom of the main window
CLOCK_LEFT = 500  # where the clock's panel starts


def _without_clock(ppm):
    """A binary PPM's pixels with the status bar's clock panel blanked (the bottom-right corner
    of the main window; a window too small for it is taken whole)."""
    magic, size, depth, pixels = ppm.split(b"\n", 3)
    width, height = map(int, size.split())
    if magic != b"P6" or depth != b"255" or width <= CLOCK_LEFT or height <= CLOCK_HEIGHT:
        return ppm
    stride = width * 3
    rows = bytearray(pixels)
    for row in range(height - CLOCK_HEIGHT, height):
        start = row * stride + CLOCK_LEFT * 3
        rows[start:(row + 1) * stride] = bytes((width - CLOCK_LEFT) * 3)
    return bytes(rows)
