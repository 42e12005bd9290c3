"""Orca, the screen reader, on the test desktop, with a speech server that speaks nowhere.

What Orca would have said is read back from its debug log: every utterance is a line
`SPEECH OUTPUT: '…'` there. A step takes a mark before it acts and then polls for the words it
expects among the utterances after the mark.
"""

import fcntl
import json
import os
import re
import socket
import subprocess
import tempfile
import time

import pace
from desktop import die_with_parent, poll, stop_pid

SPEECHD_CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "speechd")
SPEECH_TIMEOUT = 15.0
# Between keys pressed in a row, as a person types: Orca speaks about a key once the focus event
# it brings has arrived, and keys sent faster overtake the events of the ones before. (After the
# last key a step waits for what Orca says instead.)
KEY_PAUSE = 0.6

# Orca refuses to start while another Orca of the same user runs, and --replace kills every
# other one (found by name, on any display). Test runs that share a machine and a user take
# turns through this lock.
LOCK_PATH = os.path.join(tempfile.gettempdir(), f"pelmaro-e2e-orca-{os.getuid()}.lock")
LOCK_TIMEOUT = 300.0

# Orca's voice settings and the language of its own words ("table", "button" …) for each of the
# languages the tests run it in.
LANGUAGES = {
    "en": {"lang": "en", "dialect": "US", "messages": "en"},
    "hu": {"lang": "hu", "dialect": "HU", "messages": "hu"},
}

# Orca's debug log starts each record with a time stamp and indents the record's further lines.
_RECORD = re.compile(r"^\d\d:\d\d:\d\d\.\d{6} - ", re.M)
_CONTINUATION = "\n" + " " * 18
# After the closing quote: the voice, when not the default one, and the voice's settings (a list
# of them for text read in review).
_SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\w+)?(?:None|\{.*\}|\[.*\])?\s*$", re.S)

# Loaded by Orca from its preferences folder at start-up: the debug log is written a line at a
# time, so that what was spoken is in the file by the time it is polled for.
_CUSTOMIZATIONS = """\
import orca.debug
if orca.debug.debugFile:
    orca.debug.debugFile.reconfigure(line_buffering=True)
"""


def _settings(language):
    """Orca's user-settings.conf with the default voice in the given language."""
    voice = LANGUAGES[language]
    family = {"name": None, "lang": voice["lang"], "dialect": voice["dialect"], "variant": None}
    # Every voice Orca asks for: without a "hyperlink" voice it cannot speak a link at all.
    voices = {kind: {"established": False, "family": family}
              for kind in ("default", "uppercase", "hyperlink", "system")}
    profile = {"profile": ["Default", "default"], "pronunciations": {}, "keybindings": {},
               "voices": voices}
    return {"general": {"startingProfile": ["Default", "default"], "firstStart": False,
                        "enableBraille": False},
            "profiles": {"default": profile}, "pronunciations": {}, "keybindings": {}}


def utterances(log_text):
    """The utterances in (a part of) Orca's debug log, in order."""
    spoken = []
    for record in _RECORD.split(log_text):
        if "SPEECH OUTPUT: '" not in record:
            continue
        match = _SPEECH.search(record.rstrip("\n").replace(_CONTINUATION, "\n"))
        if match:
            spoken.append(match.group(1))
    return spoken


class ScreenReader:
    """A silent speech server and Orca, both children of the test, stopped by PID."""

    def __init__(self, desktop, folder, language="en"):
        self.desktop = desktop
        self.folder = str(folder)
        self.language = language
        self.log_path = os.path.join(self.folder, "orca-debug.log")
        self._lock = None
        self._speechd = None
        self._orca = None
        self._output = None

    # --- starting and stopping --------------------------------------------------------------

    def start(self):
        self._take_turn()
        os.makedirs(self.folder, exist_ok=True)
        self._output = open(os.path.join(self.folder, "screenreader.out"), "wb")
        env = dict(self.desktop.env)
        env.pop("SPEECHD_ADDRESS", None)

        # The socket goes to $XDG_RUNTIME_DIR/speech-dispatcher/, the test desktop's own folder,
        # where Orca looks for it. Orca starts only once the server answers there: finding none,
        # its client would start a server of the system's settings on its own.
        path = os.path.join(env["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        self._speechd = self._spawn(["speech-dispatcher", "-C", SPEECHD_CONFIG, "-s"], env)
        poll(lambda: self._check_running(self._speechd, "speech-dispatcher")
             and _listening(path), "the speech server to listen", timeout=20)

        prefs = os.path.join(self.folder, "orca-prefs")
        os.makedirs(prefs)
        with open(os.path.join(prefs, "user-settings.conf"), "w") as file:
            json.dump(_settings(self.language), file, indent=4)
        with open(os.path.join(prefs, "orca-customizations.py"), "w") as file:
            file.write(_CUSTOMIZATIONS)
        env["LANGUAGE"] = LANGUAGES[self.language]["messages"]
        self._orca = self._spawn(["orca", "--replace", "-u", prefs,
                                  "--debug-file", self.log_path], env)
        # Its first words ("Screen reader on.") say that it listens to the desktop.
        poll(lambda: self._check_running(self._orca, "orca") and self.spoken(0),
             "Orca's first words", timeout=30)
        return self

    def _take_turn(self):
        self._lock = open(LOCK_PATH, "a")
        bound = pace.scaled(LOCK_TIMEOUT)  # the other run is as slow as this one
        deadline = time.monotonic() + bound
        while True:
            try:
                fcntl.flock(self._lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return
            except BlockingIOError:
                if time.monotonic() > deadline:
                    raise AssertionError(f"another test run held {LOCK_PATH} for "
                                         f"{bound:.0f} s") from None
                time.sleep(0.2)

    def _spawn(self, argv, env):
        return subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=self._output,
                                stderr=self._output, start_new_session=True,
                                preexec_fn=die_with_parent)

    def _check_running(self, process, name):
        assert process.poll() is None, \
            f"{name} exited with {process.returncode}; see {self._output.name}"
        return True

    def stop(self):
        """Orca first, then the speech server, each by its PID; safe to call more than once."""
        for process in (self._orca, self._speechd):
            if process is not None:
                stop_pid(process.pid)
                process.wait()
        self._orca = self._speechd = None
        if self._output:
            self._output.close()
            self._output = None
        if self._lock:
            self._lock.close()  # releases the turn
            self._lock = None

    # --- keys and what was said ------------------------------------------------------------

    def press(self, *keys):
        """Presses the keys one after another (xdotool's names, "ctrl+Tab"); returns the mark
        taken before the first."""
        mark = self.mark()
        for number, key in enumerate(keys):
            if number:
                time.sleep(pace.scaled(KEY_PAUSE))
            self.desktop.xdotool("key", "--clearmodifiers", key)
        return mark

    def mark(self):
        """A place in the log: what is spoken after it is what a step brought."""
        try:
            return os.path.getsize(self.log_path)
        except FileNotFoundError:
            return 0

    def spoken(self, since):
        with open(self.log_path, "rb") as file:
            file.seek(since)
            text = file.read().decode("utf-8", errors="replace")
        # Only whole lines: the last one may still be on its way.
        return utterances(text[:text.rfind("\n") + 1])

    def hear(self, since, *expected, timeout=SPEECH_TIMEOUT):
        """Waits until, after the mark, an utterance has held each of the expected texts (or
        matched each expected compiled pattern), in that order, and returns the utterances."""
        try:
            return poll(lambda: self.said(since, *expected), f"Orca to say {expected!r}",
                        timeout=timeout, interval=0.1)
        except AssertionError as error:
            raise AssertionError(f"Orca did not say {expected!r}; it said "
                                 f"{self.spoken(since)!r}\n{error}") from None

    def said(self, since, *expected):
        """What Orca has said since the mark if an utterance has held each of the expected
        texts in turn, else None; a look, no wait."""
        spoken = self.spoken(since)
        at = 0
        for want in expected:
            while at < len(spoken) and not _holds(spoken[at], want):
                at += 1
            if at == len(spoken):
                return None
        return spoken or True

    def next_words(self, since):
        """Waits until Orca has said something after the mark; returns all it said since."""
        return poll(lambda: self.spoken(since), "Orca to say anything", timeout=SPEECH_TIMEOUT,
                    interval=0.1)


def _listening(path):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
        try:
            client.connect(path)
        except OSError:
            return False
    return True


def _holds(utterance, want):
    return want.search(utterance) if isinstance(want, re.Pattern) else want in utterance
