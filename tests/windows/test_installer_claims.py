"""The installer and its uninstaller do what they say, in a Wine prefix of their own: nothing on
a Windows older than 10, into a folder given that cannot be one, or into a folder of other
files; the finish page starts the reader in the user's documents; while the reader runs nothing
is replaced or removed, silently with a failure (the entry's quiet command waits for it) and
interactively after a question to close it; an upgrade and a repair, once it has ended; an
installation into another folder moves it there; and a file in use that could not be written
or removed makes a failure that keeps the uninstaller. Then, from nothing installed, what neither
of them may remove or replace: a folder of the user's beside a folder whose name Windows'
command interpreter reads for more (the entry's quiet command runs through it), a folder made
again by hand where the entry's was, a folder that is no installation, a folder the user had
made, and a copy of the uninstaller left by an earlier uninstall. The tests run in this order
and build on each other."""

import contextlib
import os
import shutil
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))

import pace  # noqa: E402
from desktop import poll  # noqa: E402
from screen import dark, shoot  # noqa: E402
from test_installer import (MAIN_TITLE, PRODUCT, UNINSTALL_KEY, copy_written,  # noqa: E402
                            end_by_igen, install_dir, keys, quiet_uninstall, registry_values,
                            run_line, shortcut, window)
from wine import WINE  # noqa: E402

SETUP_TITLE = PRODUCT + " Telepítő"
UNINSTALL_TITLE = PRODUCT + " Eltávolító"
VERSION = os.environ.get("PELMARO_VERSION", "")
OLDER_VERSION = os.environ.get("PELMARO_OLDER_VERSION", "")
# What the tests write into the installed licence, to tell whether an installer replaced it.
STALE = "régi változat\n"
# Failed, as the installer and the uninstaller say it.
FAILED = 2


@pytest.fixture(scope="module")
def older_installer():
    path = os.environ.get("PELMARO_OLDER_INSTALLER", "")
    assert os.path.isfile(path), f"no installer of the version before at {path!r}"
    return path


def titled(desktop, title):
    """The visible windows of that title (an installer's page and its message boxes)."""
    return desktop.run("xdotool", "search", "--onlyvisible", "--name", f"^{title} ?$",
                       check=False).stdout.split()


def finish_page(shot):
    """The finish page is the one with the wizard's dark blue picture down its left side; no
    other page has any dark blue there."""
    strip = [shot.rgb(x, y) for y in range(20, 300, 4) for x in range(0, 150, 4)]
    navy = [pixel for pixel in strip if pixel[2] > 100 and max(pixel[:2]) < 40]
    return len(navy) > 0.3 * len(strip)


def page_shown(shot):
    """The window's page is there, with its text: the window is shown before its page is made
    and takes no key until then. The body between the header and the buttons is otherwise bare."""
    return sum(1 for y in range(70, 300, 2) for x in range(0, shot.width, 2)
               if dark(shot.rgb(x, y))) > 50


def run_interactively(wine, desktop, argv, title):
    """Starts an installer (or an uninstaller) and waits for its first page; returns the process
    and its window."""
    process = wine.start(*argv)
    page = poll(lambda: titled(desktop, title), f"the window {title!r}", timeout=30)[0]
    poll(lambda: page_shown(shoot(desktop.env, page)), f"the first page of {title!r}")
    return process, page


def message_box(desktop, title, page):
    """The message box the (un)installer shows over its page."""
    return poll(lambda: [found for found in titled(desktop, title) if found != page],
                f"a message of {title!r}", timeout=30)[0]


def give_up(desktop, title, page):
    """Once the message is answered, the page says the job failed; its one button closes it."""
    poll(lambda: titled(desktop, title) == [page], "the message to close")
    keys(desktop, page, "Return")


def uninstaller(wine, *options, folder=None):
    """The uninstaller run from a copy, as it runs itself, so that it can remove its own file;
    _?= (the last option) tells it where the program is (the installed folder unless `folder`
    says otherwise) and makes it wait until it is done."""
    runner = wine.unix_path("uninstall-runner.exe")
    shutil.copy(os.path.join(install_dir(wine), "uninstall.exe"), runner)
    return [wine.windows_path(runner), *options,
            "_?=" + wine.windows_path(folder or install_dir(wine))]


def licence(wine):
    with open(os.path.join(install_dir(wine), "LICENSE.txt"), encoding="utf-8") as file:
        return file.read()


def make_licence_stale(wine):
    with open(os.path.join(install_dir(wine), "LICENSE.txt"), "w", encoding="utf-8") as file:
        file.write(STALE)


def shipped_licence():
    with open(os.path.join(os.environ["PELMARO_DEPLOY"], "LICENSE.txt"), encoding="utf-8") as file:
        return file.read()


def installed_files(wine):
    folder = install_dir(wine)
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, _, names in os.walk(folder) for name in names)


def version(wine):
    return registry_values(wine, UNINSTALL_KEY).get("DisplayVersion", (None, None))[1]


@contextlib.contextmanager
def held(wine, path):
    """The file held open by a Windows program that lets nobody write or remove it."""
    holder = subprocess.Popen([WINE, os.environ["PELMARO_HOLD_FILE"], wine.windows_path(path)],
                              env=wine.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    try:
        assert holder.stdout.readline().strip() == "held"
        yield
    finally:
        holder.stdin.close()
        assert holder.wait(timeout=pace.scaled(30)) == 0


def test_refuses_a_windows_older_than_10(wine, installer):
    wine.set_windows_version("win81")
    try:
        result = wine.run(installer, "/S")
    finally:
        wine.set_windows_version("win10")
    assert result.returncode != 0
    assert not os.path.exists(install_dir(wine))
    assert not os.path.exists(shortcut(wine))
    assert not wine.registry_key_exists(UNINSTALL_KEY)


def nothing_installed(wine, folder=None):
    assert not os.path.exists(folder or install_dir(wine))
    assert not os.path.exists(shortcut(wine))
    assert not wine.registry_key_exists(UNINSTALL_KEY)


def files_in(folder):
    """Each file under a folder with its text."""
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as file:
                found[os.path.relpath(os.path.join(root, name), folder)] = file.read()
    return found


@pytest.mark.parametrize("given", ["a file", "a drive that is not there"])
def test_a_folder_given_that_cannot_be_one_fails_silently(wine, installer, given):
    """Silently, /D= with what cannot be a folder is a failure, not the default folder."""
    if given == "a file":
        path = wine.unix_path("notes.txt")
        with open(path, "w", encoding="utf-8") as file:
            file.write("jegyzet\n")
        folder = wine.windows_path(path)
    else:
        folder = "Q:\\Pelmaro"
    assert wine.run(installer, "/S", "/D=" + folder).returncode == FAILED
    nothing_installed(wine)
    if given == "a file":
        with open(path, encoding="utf-8") as file:
            assert file.read() == "jegyzet\n"
        os.remove(path)


def write_files(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as file:
            file.write(text)


# Folders that are no installation of the reader, with files of names the installer has: the
# user's own, and one whose files are only named as the reader and its uninstaller are.
NOT_INSTALLATIONS = {
    "someone else's files": {"LICENSE.txt": "a felhasználó licence\n", "qt.conf": "[Paths]\n",
                             "jegyzet.txt": "saját\n"},
    "files named as the reader's": {"pelmaro.exe": "nem program\n",
                                    "uninstall.exe": "nem eltávolító\n",
                                    "LICENSE.txt": "a felhasználó licence\n"},
}


@pytest.fixture(params=NOT_INSTALLATIONS)
def others_folder(wine, request):
    """A folder of someone else's files, among them one of a name the installer has: files of
    the user's, or files named as the reader's."""
    folder = wine.unix_path("Eszközök")
    write_files(folder, NOT_INSTALLATIONS[request.param])
    before = files_in(folder)
    yield folder
    assert files_in(folder) == before
    shutil.rmtree(folder)


def test_a_folder_of_other_files_is_refused_silently(wine, installer, others_folder):
    assert wine.run(installer, "/S", "/D=" + wine.windows_path(others_folder)).returncode == FAILED
    nothing_installed(wine)


def test_a_folder_of_other_files_is_refused_with_a_question(wine, desktop, installer,
                                                            others_folder):
    """Asked whether to choose another folder, the user says no: the installer ends, failed."""
    process, page = run_interactively(
        wine, desktop, [installer, "/D=" + wine.windows_path(others_folder)], SETUP_TITLE)
    keys(desktop, page, "Return")  # "Telepítés" on the folder page
    keys(desktop, message_box(desktop, SETUP_TITLE, page), "n")
    assert process.wait(timeout=pace.scaled(60)) == FAILED
    nothing_installed(wine)


def test_the_finish_page_starts_the_reader_in_documents(wine, desktop, older_installer):
    process, page = run_interactively(wine, desktop, [older_installer], SETUP_TITLE)
    keys(desktop, page, "Return")  # "Telepítés" on the folder page
    poll(lambda: finish_page(shoot(desktop.env, page)), "the finish page", timeout=60)
    keys(desktop, page, "Return")  # "Befejezés", with the reader's run ticked
    assert process.wait(timeout=pace.scaled(60)) == 0
    window(desktop, MAIN_TITLE)
    copy_written(wine.documents())
    assert not os.path.exists(os.path.join(install_dir(wine), "Pelmaro.db"))
    assert version(wine) == OLDER_VERSION


@pytest.mark.parametrize("which", ["upgrade", "repair"])
def test_installs_nothing_while_the_reader_runs(wine, installer, older_installer, which):
    assert wine.processes("pelmaro.exe")
    make_licence_stale(wine)
    files = installed_files(wine)
    result = wine.run(installer if which == "upgrade" else older_installer, "/S")
    assert result.returncode != 0
    assert (licence(wine), installed_files(wine)) == (STALE, files)
    assert version(wine) == OLDER_VERSION


def test_removes_nothing_while_the_reader_runs(wine):
    """The entry's quiet command waits for the uninstaller and says it failed."""
    files = installed_files(wine)
    result = quiet_uninstall(wine)
    assert result.returncode == FAILED
    assert installed_files(wine) == files
    assert os.path.isfile(shortcut(wine))
    assert wine.registry_key_exists(UNINSTALL_KEY)


def test_an_uninstall_given_up_while_the_reader_runs_removes_nothing(wine, desktop):
    files = installed_files(wine)
    process, page = run_interactively(wine, desktop, uninstaller(wine), UNINSTALL_TITLE)
    keys(desktop, page, "Return")  # "Eltávolítás" on the confirmation page
    keys(desktop, message_box(desktop, UNINSTALL_TITLE, page), "Escape")
    give_up(desktop, UNINSTALL_TITLE, page)
    assert process.wait(timeout=pace.scaled(60)) != 0
    assert installed_files(wine) == files
    assert os.path.isfile(shortcut(wine))
    assert wine.registry_key_exists(UNINSTALL_KEY)


def test_an_upgrade_goes_on_once_the_reader_is_closed(wine, desktop, installer):
    """Asked to close the reader, the user does, and tries again: the upgrade is made."""
    make_licence_stale(wine)
    process, page = run_interactively(wine, desktop, [installer], SETUP_TITLE)
    keys(desktop, page, "Return")
    box = message_box(desktop, SETUP_TITLE, page)
    end_by_igen(wine, desktop, window(desktop, MAIN_TITLE))
    keys(desktop, box, "Return")  # try again
    poll(lambda: finish_page(shoot(desktop.env, page)), "the finish page", timeout=60)
    keys(desktop, page, "Return")
    assert process.wait(timeout=pace.scaled(60)) == 0
    assert (version(wine), licence(wine)) == (VERSION, shipped_licence())
    end_by_igen(wine, desktop, window(desktop, MAIN_TITLE))


@pytest.mark.parametrize("which", ["downgrade", "upgrade", "repair"])
def test_installs_over_an_installed_version(wine, installer, older_installer, which):
    make_licence_stale(wine)
    result = wine.run(older_installer if which == "downgrade" else installer, "/S")
    assert result.returncode == 0, result.stderr
    wine.wait()
    assert version(wine) == (OLDER_VERSION if which == "downgrade" else VERSION)
    assert licence(wine) == shipped_licence()


def test_an_installation_into_another_folder_moves_it_there(wine, installer):
    """The entry always names the one installation there is: the first goes before the next."""
    first = install_dir(wine)
    other = wine.unix_path("Programok", "Pelmaro")
    for there, gone in [(other, first), (first, other)]:
        result = wine.run(installer, "/S", "/D=" + wine.windows_path(there))
        assert result.returncode == 0, result.stderr
        assert not os.path.exists(gone)
        assert os.path.isfile(os.path.join(there, "pelmaro.exe"))
        entry = registry_values(wine, UNINSTALL_KEY)
        assert entry["InstallLocation"][1] == wine.windows_path(there)
    os.rmdir(os.path.dirname(other))


def test_a_file_in_use_fails_the_install_and_keeps_the_uninstaller(wine, desktop, installer):
    folder = install_dir(wine)
    in_use = os.path.join(folder, "translations", "qtbase_hu.qm")
    with held(wine, in_use):
        assert wine.run(installer, "/S").returncode != 0
        # Through the pages: asked to try again or give up, the user gives up.
        process, page = run_interactively(wine, desktop, [installer], SETUP_TITLE)
        keys(desktop, page, "Return")
        keys(desktop, message_box(desktop, SETUP_TITLE, page), "Escape")
        give_up(desktop, SETUP_TITLE, page)
        assert process.wait(timeout=pace.scaled(60)) != 0
        assert wine.run(*uninstaller(wine, "/S")).returncode != 0
        assert os.path.isfile(in_use)
        assert os.path.isfile(os.path.join(folder, "uninstall.exe"))
        assert wine.registry_key_exists(UNINSTALL_KEY)
        assert not os.path.exists(os.path.join(folder, "pelmaro.exe"))
        assert not os.path.exists(shortcut(wine))
    # Once the file is free, the kept uninstaller finishes the job.
    result = wine.run(*uninstaller(wine, "/S"))
    assert result.returncode == 0, result.stderr
    assert not os.path.exists(folder)
    assert not wine.registry_key_exists(UNINSTALL_KEY)


# What follows starts and ends with nothing installed.

def user_folder(wine, *parts):
    return wine.unix_path("users", wine.user, *parts)


def forget_the_installation(wine):
    """Removes by hand the entry and the shortcut that an installation removed by hand leaves."""
    wine.run("reg", "delete", UNINSTALL_KEY, "/f")
    if os.path.exists(shortcut(wine)):
        os.remove(shortcut(wine))


def test_a_folder_made_again_where_the_entry_was_is_no_installation(wine, installer):
    """The entry's folder removed by hand and made again by the user, with files of the user's:
    the entry names it, but it holds no installation. A silent reinstall there fails, the entry's
    quiet command fails, and the uninstaller refuses it; none of them touches the files."""
    assert wine.run(installer, "/S").returncode == 0
    folder = install_dir(wine)
    kept = user_folder(wine, "korabbi-eltavolito.exe")
    shutil.copy(os.path.join(folder, "uninstall.exe"), kept)
    shutil.rmtree(folder)
    write_files(folder, {"LICENSE.txt": "a felhasználó licence\n", "jegyzet.txt": "saját\n"})
    before = files_in(folder)
    try:
        assert wine.run(installer, "/S").returncode == FAILED
        assert files_in(folder) == before
        assert quiet_uninstall(wine).returncode == FAILED
        assert files_in(folder) == before
        assert wine.run(kept, "/S", "_?=" + wine.windows_path(folder)).returncode == FAILED
        assert files_in(folder) == before
        # Nothing ran: the entry and the shortcut are there still.
        assert os.path.isfile(shortcut(wine))
        assert wine.registry_key_exists(UNINSTALL_KEY)
    finally:
        forget_the_installation(wine)
        shutil.rmtree(folder)
        os.remove(kept)


@pytest.mark.parametrize("kind", NOT_INSTALLATIONS)
def test_the_uninstaller_refuses_a_folder_that_is_no_installation(wine, installer, kind):
    """The uninstaller handed a folder that holds no uninstaller of the reader's (_?=, as a
    command cut short would hand it) removes nothing there, and nothing of the installation
    either: not the entry, not the shortcut."""
    assert wine.run(installer, "/S").returncode == 0
    folder = user_folder(wine, "Tools")
    write_files(folder, NOT_INSTALLATIONS[kind])
    before = files_in(folder)
    try:
        assert wine.run(*uninstaller(wine, "/S", folder=folder)).returncode == FAILED
        assert files_in(folder) == before
        assert os.path.isfile(os.path.join(install_dir(wine), "pelmaro.exe"))
        assert os.path.isfile(shortcut(wine))
        assert wine.registry_key_exists(UNINSTALL_KEY)
    finally:
        shutil.rmtree(folder)
    assert quiet_uninstall(wine).returncode == 0
    nothing_installed(wine)


def test_a_folder_the_user_made_stays(wine, installer):
    """Installed into an empty folder the user had made, repaired there, and uninstalled: the
    folder stays, empty. The uninstaller removes a folder only if the installer made it."""
    folder = user_folder(wine, "Programjaim")
    os.makedirs(folder)
    for _ in range(2):  # the install, then a repair
        result = wine.run(installer, "/S", "/D=" + wine.windows_path(folder))
        assert result.returncode == 0, result.stderr
    assert quiet_uninstall(wine).returncode == 0
    assert os.listdir(folder) == []
    assert not os.path.exists(shortcut(wine))
    assert not wine.registry_key_exists(UNINSTALL_KEY)
    os.rmdir(folder)


def temporary_folder(wine):
    """The user's %TEMP%, where the entry's quiet command puts its copy of the uninstaller."""
    shown = wine.run("cmd", "/c", "echo %TEMP%").stdout.strip()
    drive, _, rest = shown.partition("\\")
    assert drive.upper() == "C:", shown
    return wine.unix_path(*rest.split("\\"))


def z_path(path):
    """A path of this machine as Windows programs under Wine see it: Wine's Z: is the root."""
    return "Z:" + path.replace("/", "\\")


@pytest.fixture
def tools_beside(wine):
    """The user's own folder "Tools", with files of names the installer has: where a path
    "...\\Tools & Stuff" cut at its "&" leads."""
    folder = user_folder(wine, "Tools")
    write_files(folder, NOT_INSTALLATIONS["someone else's files"])
    before = files_in(folder)
    yield folder
    assert files_in(folder) == before
    shutil.rmtree(folder)


@pytest.mark.parametrize("name", ["Tools & Stuff", "Tools ^ 100% kész! (%OS%)"])
def test_the_quiet_command_uninstalls_a_folder_of_any_name(wine, installer, tools_beside, name):
    """The entry's quiet command runs through Windows' command interpreter, which reads "&",
    "^", "(", ")", "%" and "!" for more than a name, quoted or not: the uninstaller is to be
    handed the folder as it is, not cut at an "&" (it would remove the files of "Tools") nor
    with "%OS%" put in place of its value. The installer is given the folder on a command line
    of its own (NSIS reads no /D= in quotes)."""
    folder = user_folder(wine, name)
    result = run_line(wine, f'"{z_path(installer)}" /S /D={wine.windows_path(folder)}')
    assert result.returncode == 0, result.stderr
    assert os.path.isfile(os.path.join(folder, "uninstall.exe"))
    result = quiet_uninstall(wine)
    assert result.returncode == 0, result.stdout + result.stderr
    nothing_installed(wine, folder)


@pytest.mark.parametrize("case", ["the installed folder removed by hand",
                                  "the copy left read-only"])
def test_the_quiet_command_never_runs_a_copy_left_before(wine, installer, case):
    """The quiet command runs a copy of the uninstaller in %TEMP%, which an earlier uninstall
    left there (`mark_run.cpp` stands for it, and marks it if it runs). When the installed
    uninstaller cannot be copied, the command fails and runs nothing; a copy left read-only is
    removed first, not run."""
    assert wine.run(installer, "/S").returncode == 0
    stale = os.path.join(temporary_folder(wine), "pelmaro-uninstall.exe")
    mark = stale + ".ran"
    if os.path.exists(stale):
        os.chmod(stale, 0o644)
    shutil.copy(os.environ["PELMARO_MARK_RUN"], stale)
    gone = case == "the installed folder removed by hand"
    if gone:
        shutil.rmtree(install_dir(wine))
    else:
        os.chmod(stale, 0o444)
    try:
        result = quiet_uninstall(wine)
        assert not os.path.exists(mark)
        if gone:
            assert result.returncode == FAILED
            assert os.path.isfile(shortcut(wine))
            assert wine.registry_key_exists(UNINSTALL_KEY)
        else:
            assert result.returncode == 0, result.stdout + result.stderr
            nothing_installed(wine)
    finally:
        if gone:
            forget_the_installation(wine)
        for path in [stale, mark]:
            if os.path.exists(path):
                os.chmod(path, 0o644)
                os.remove(path)
