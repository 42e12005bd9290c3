"""Windows programs under Wine on the private desktop of the end-to-end tests: a prefix of the
run's own, quiet logs, no offers to install Mono or Gecko, nothing written into the Linux
desktop's menus."""

import glob
import os
import shutil
import subprocess
import time

import pace
from desktop import poll
from screen import listed, steady_shot

WINE = "/usr/lib/wine/wine64" if os.path.exists("/usr/lib/wine/wine64") else "wine64"
# Wine's own Tahoma (Debian's fonts-wine), which Windows has and Debian's Wine does not find
# where the package puts it; without it the window's texts fall back to a wider face.
TAHOMA = "/usr/share/wine/fonts/tahoma*.ttf"

MAIN_TITLE = "Pelmaro összes költeménye:"
DETAIL_TITLE = " Találat:"
QUESTION_TITLE = "Figyelem:"


class Wine:
    def __init__(self, desktop, prefix):
        self.prefix = prefix
        self.env = dict(desktop.env, WINEPREFIX=prefix, WINEDEBUG="-all", WINEARCH="win64",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.user = None

    def boot(self):
        subprocess.run([WINE, "wineboot", "-i"], env=self.env, check=True,
                       timeout=pace.scaled(300), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        self.wait()
        # Debian's Wine makes a prefix that says it is Windows 7; Qt 6, and so the installer,
        # ask for Windows 10 or later.
        self.set_windows_version("win10")
        for font in glob.glob(TAHOMA):
            shutil.copy(font, self.unix_path("windows", "Fonts"))
        users = os.path.join(self.prefix, "drive_c", "users")
        self.user = next(name for name in sorted(os.listdir(users)) if name != "Public")

    def set_windows_version(self, version):
        """The version of Windows the prefix tells its programs: win81, win10, ..."""
        subprocess.run([WINE, "winecfg", "-v", version], env=self.env, check=True,
                       timeout=pace.scaled(120),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def run(self, *argv, timeout=120):
        return subprocess.run([WINE, *argv], env=self.env, timeout=pace.scaled(timeout),
                              capture_output=True, text=True, errors="replace")

    def start(self, *argv, cwd=None):
        """Starts a Windows program; Wine makes `cwd` (a folder on a drive) its current one."""
        return subprocess.Popen([WINE, *argv], env=self.env, cwd=cwd, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait(self):
        """Until every Windows process of the prefix has ended."""
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=pace.scaled(120))

    def kill(self):
        """Ends the prefix's processes and waits for its server to end too. Wine finds a
        prefix's server by the folder's device and inode, which a new folder may be given as
        soon as this one is removed: a server still going then would take the new prefix for
        its own, and the new prefix's first start fails at once."""
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=pace.scaled(60))
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=pace.scaled(60))

    def unix_path(self, *windows_parts):
        """A path under the prefix's C: drive, e.g. unix_path("users", user, "Documents")."""
        return os.path.join(self.prefix, "drive_c", *windows_parts)

    def windows_path(self, unix_path):
        """The C: drive path of a file under the prefix's drive_c."""
        return "C:\\" + os.path.relpath(unix_path, self.unix_path()).replace("/", "\\")

    def registry_key_exists(self, key):
        return self.run("reg", "query", key).returncode == 0

    def documents(self):
        """The user's documents folder, where Wine may have linked it into the Linux home."""
        return os.path.realpath(self.unix_path("users", self.user, "Documents"))

    def processes(self, name):
        """PIDs of the prefix's running Windows processes whose program is `name` (e.g.
        pelmaro.exe). Other prefixes' processes, such as those of another test run on the
        machine, are not the prefix's: a process whose WINEPREFIX names another is left out."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as file:
                    argv = file.read().split(b"\0")
                with open(f"/proc/{entry}/environ", "rb") as file:
                    environment = file.read().split(b"\0")
            except OSError:
                continue
            if not any(arg.decode(errors="replace").replace("\\", "/").lower()
                       .endswith("/" + name) for arg in argv[:1]):
                continue
            prefixes = [variable for variable in environment
                        if variable.startswith(b"WINEPREFIX=")]
            if prefixes in ([], [b"WINEPREFIX=" + os.fsencode(self.prefix)]):
                found.append(int(entry))
        return found

    def wait_gone(self, name, timeout=30):
        poll(lambda: not self.processes(name), f"{name} to end", timeout=timeout)


# The program's windows, found by their titles on the desktop and driven with keys.

def window(desktop, title, timeout=30):
    found = poll(lambda: desktop.run("xdotool", "search", "--onlyvisible", "--name",
                                     "^" + title + "$", check=False).stdout.split(),
                 f"the window {title!r}", timeout=timeout)
    return found[0]


def no_window(desktop, title, timeout=15):
    poll(lambda: not desktop.run("xdotool", "search", "--onlyvisible", "--name",
                                 "^" + title + "$", check=False).stdout.split(),
         f"the window {title!r} to close", timeout=timeout)


def keys(desktop, target, *names):
    desktop.xdotool("windowactivate", "--sync", target)
    for name in names:
        desktop.xdotool("key", "--clearmodifiers", name)
        time.sleep(pace.scaled(0.3))


def end_by_igen(wine, desktop, main):
    """Closes the main window and answers the question "Igen"; waits until the program ends."""
    keys(desktop, main, "alt+F4")
    keys(desktop, window(desktop, QUESTION_TITLE), "i")
    wine.wait_gone("pelmaro.exe")


def tour(wine, desktop, program, folder, stop, phrase=None, poems=22, scale=1):
    """Runs the program (a path on this machine) in folder through its windows with keys, as a
    person would, and calls stop(name, window) once each window has finished painting: "lexikon"
    (the list of every title), "poem" (the fourth poem, every navigator button enabled) and
    "search" (the search page, after a search for phrase when one is given); then ends it by
    "Igen". `scale` is the screen's, 1.5 at 144 dpi."""
    wine.start("Z:" + program.replace("/", "\\"), cwd=folder)  # Wine's Z: is the root
    main = window(desktop, MAIN_TITLE)
    desktop.xdotool("windowactivate", "--sync", main)
    listed(desktop, main, poems, scale)
    stop("lexikon", main)

    keys(desktop, main, "Down", "Down", "Down", "Return")
    detail = window(desktop, DETAIL_TITLE)
    steady_shot(desktop.env, detail)
    stop("poem", detail)
    keys(desktop, detail, "Escape")
    no_window(desktop, DETAIL_TITLE)

    keys(desktop, main, "ctrl+Tab")
    if phrase:
        desktop.xdotool("type", "--delay", "60", phrase)
        keys(desktop, main, "Tab", "Return")  # the list shows what was found
        keys(desktop, main, "ctrl+Tab")
    steady_shot(desktop.env, main)
    stop("search", main)
    end_by_igen(wine, desktop, main)
