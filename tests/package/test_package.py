"""The Debian package: built by scripts/package.sh, checked by lintian and the desktop's
validators, installed with apt, run from /usr/bin under a private desktop, and purged.

CTest runs this folder as the test `package` (normal build only) with the build's settings in
the environment. Installing needs root, or sudo without a password; without either, the install
is skipped. A pelmaro package installed before the test is never touched: the test fails.
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import pytest

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))

from desktop import Desktop, poll  # noqa: E402
from program import MAIN_TITLE, Program  # noqa: E402

ENV = os.environ
BUILD_DIR = ENV.get("PELMARO_BUILD_DIR", os.path.join(SOURCE_DIR, "build"))
WORK_DIR = ENV.get("PELMARO_PACKAGE_DIR", os.path.join(BUILD_DIR, "tests", "package"))
MAKER = ["NAME", "ADDRESS", "PHONE", "EMAIL", "WEB1", "WEB2", "WEB3", "PLAY_ID", "ADVERT"]
PACKAGE = "pelmaro"
EXIT_QUESTION = ("Figyelem:", ["Biztosan be kívánja fejezni a program használatát ?"],
                 ["Igen", "Nem"])


def run(*argv, **kwargs):
    kwargs.setdefault("check", True)
    return subprocess.run([str(arg) for arg in argv], capture_output=True, text=True, **kwargs)


def as_root(*argv, **kwargs):
    prefix = [] if os.geteuid() == 0 else ["sudo", "-n"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    return run(*prefix, *argv, env=env, **kwargs)


def apt(*argv, check=True):
    result = as_root("apt-get", "-y", "-q", *argv, check=False)
    assert result.returncode == 0 or not check, \
        f"apt-get {' '.join(argv)} failed:\n{result.stdout}{result.stderr}"
    return result


def may_be_root():
    return os.geteuid() == 0 or run("sudo", "-n", "true", check=False).returncode == 0


def on_machine(name):
    """dpkg's status of the package when any of it is on the machine (even only its
    configuration files), else None."""
    result = run("dpkg-query", "-W", "-f=${db:Status-Abbrev}", name, check=False)
    status = result.stdout.strip()
    return status if result.returncode == 0 and status[1:2] not in ("", "n") else None


def maker_settings():
    return {name: ENV[f"PELMARO_MAKER_{name}"] for name in MAKER
            if f"PELMARO_MAKER_{name}" in ENV}


@pytest.fixture(scope="session")
def built():
    """The package, built into a folder of the test's own; its .deb and its files unpacked."""
    out = os.path.join(WORK_DIR, "deb")
    shutil.rmtree(out, ignore_errors=True)
    settings = [f"-DPELMARO_MAKER_{name}={value}" for name, value in maker_settings().items()]
    result = subprocess.run(["bash", os.path.join(SOURCE_DIR, "scripts", "package.sh"),
                             *settings], env=dict(ENV, PELMARO_DEB_DIR=out),
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    with open(os.path.join(WORK_DIR, "package-build.log"), "w") as log:
        log.write(result.stdout)
    assert result.returncode == 0, "package.sh failed:\n" + result.stdout[-6000:]
    arch = run("dpkg", "--print-architecture").stdout.strip()
    deb = os.path.join(out, f"{PACKAGE}_{ENV.get('PELMARO_VERSION', '*')}_{arch}.deb")
    debs = glob.glob(deb)
    assert len(debs) == 1, f"expected one {deb}, found {debs}"
    unpacked = os.path.join(out, "unpacked")
    run("dpkg-deb", "-x", debs[0], unpacked)
    return debs[0], unpacked


def field(deb, name):
    return run("dpkg-deb", "-f", deb, name).stdout.strip()


def files_under(root):
    return sorted(os.path.relpath(os.path.join(folder, name), root)
                  for folder, _, names in os.walk(root) for name in names)


def copyright_paragraphs(text):
    """The paragraphs of a machine-readable copyright file, as {field: value}; a value's
    continuation lines follow its first line, a lone "." standing for an empty line."""
    paragraphs = []
    for block in re.split(r"\n[ \t]*\n", text.strip()):
        fields, name = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t"):
                fields[name] += "\n" + ("" if line.strip() == "." else line.strip())
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        paragraphs.append(fields)
    return paragraphs


def test_package_metadata_lints_and_validates(built):
    deb, unpacked = built
    maker = maker_settings()
    assert field(deb, "Version") == ENV["PELMARO_VERSION"]
    assert field(deb, "Maintainer") == f"{maker['NAME']} <{maker['EMAIL']}>"
    assert field(deb, "Homepage") == maker["WEB1"]
    depends = field(deb, "Depends")
    for needed in ("libqt6widgets6", "libsqlite3-0", "qt6-qpa-plugins", "qt6-translations-l10n"):
        assert re.search(rf"(^|, ){re.escape(needed)}\b", depends), f"{needed} not in {depends}"

    # Every file under the MIT licence, whose text is the one in LICENSE, held by the maker.
    with open(os.path.join(unpacked, "usr", "share", "doc", PACKAGE, "copyright"),
              encoding="utf-8") as copyright_file:
        header, *paragraphs = copyright_paragraphs(copyright_file.read())
    assert header["Format"] == \
        "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    assert header["Upstream-Contact"] == field(deb, "Maintainer")
    files = [(paragraph["Files"], paragraph["Copyright"], paragraph["License"])
             for paragraph in paragraphs if "Files" in paragraph]
    assert files == [("*", f"2026 {maker['NAME']}", "Expat")]
    texts = [paragraph["License"].split("\n", 1) for paragraph in paragraphs
             if "Files" not in paragraph]
    with open(os.path.join(SOURCE_DIR, "LICENSE"), encoding="utf-8") as licence:
        terms = licence.read().split("\n\n", 2)[2]
    assert [(name, text.split()) for name, text in texts] == [("Expat", terms.split())]

    changes = deb[:-len(".deb")] + ".changes"
    lint = run("lintian", "--fail-on", "error,warning", "--display-info", changes, check=False)
    assert lint.returncode == 0, "lintian:\n" + lint.stdout + lint.stderr

    share = os.path.join(unpacked, "usr", "share")
    entry = run("desktop-file-validate", os.path.join(share, "applications", "pelmaro.desktop"),
                check=False)
    assert (entry.returncode, entry.stdout + entry.stderr) == (0, "")
    metainfo = os.path.join(share, "metainfo", f"{ENV['PELMARO_APP_ID']}.metainfo.xml")
    page = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo, check=False)
    assert page.returncode == 0, page.stdout + page.stderr
    component = ElementTree.parse(metainfo).getroot()
    assert component.findtext("project_license") == "MIT"
    # A new version needs its release notes on the software centre's page.
    newest = component.find("releases/release")
    assert newest.get("version") == ENV["PELMARO_VERSION"]

    for size in (16, 24, 32, 48, 64, 128, 256):
        png = os.path.join(share, "icons", "hicolor", f"{size}x{size}", "apps", "pelmaro.png")
        assert run("identify", "-format", "%w %h", png).stdout == f"{size} {size}"
    assert os.path.isfile(os.path.join(share, "icons", "hicolor", "scalable", "apps",
                                       "pelmaro.svg"))


def test_package_puts_down_what_cmake_install_does(built, tmp_path):
    _, unpacked = built
    prefix = tmp_path / "usr"
    run("cmake", "--install", BUILD_DIR, "--prefix", prefix)
    # In the package the licence is the copyright file.
    installed = sorted(re.sub(r"^(usr/share/doc/pelmaro/)LICENSE$", r"\1copyright", "usr/" + path)
                       for path in files_under(prefix))
    packaged = [re.sub(r"\.gz$", "", path) for path in files_under(unpacked)
                # debhelper's own: the changelog and lintian's overrides
                if path != "usr/share/doc/pelmaro/changelog.gz"
                and not path.startswith("usr/share/lintian/")]
    assert packaged == installed


def mapped_files(pid, skip_under):
    """The regular files a running process has mapped, outside the given folders."""
    files = set()
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            parts = line.split(None, 5)
            path = parts[5].strip() if len(parts) == 6 else ""
            if not path.startswith("/") or path.endswith(" (deleted)") \
                    or path.startswith(("/dev/", "/memfd:", "/SYSV")):
                continue
            if not any(path.startswith(folder + os.sep) for folder in skip_under):
                files.add(path)
    return sorted(files)


def owner(path):
    """The package that installed path, tried under the names usrmerge gives it too."""
    names = [path, os.path.realpath(path)]
    for name in list(names):
        match = re.match(r"^/usr(/(?:lib|lib64|bin|sbin)/.*)$", name)
        names.append(match.group(1) if match else "/usr" + name)
    for name in names:
        result = run("dpkg-query", "-S", name, check=False)
        if result.returncode == 0:
            # "pkg:arch, other: /path"; a diverted file's line starts with "diversion by"
            for line in result.stdout.splitlines():
                if not line.startswith("diversion "):
                    return line.rsplit(": ", 1)[0].split(", ")[0].split(":")[0]
    return None


# Files made on the machine after installing, by their packages' scripts: owned by none.
GENERATED = [r"^/usr/lib/locale/locale-archive$", r"^/var/cache/fontconfig/",
             r"^/usr/lib/[^/]+/gconv/gconv-modules\.cache$"]


def depends_closure(root_package):
    """Every installed package that root_package depends on, directly or not, with Depends and
    Pre-Depends; every installed alternative and provider counts, and so do the essential
    packages, which no package needs to name."""
    listing = run("dpkg-query", "-W", "-f=${Package}\t${db:Status-Abbrev}\t${Essential}\t"
                  "${Provides}\t${Depends}, ${Pre-Depends}\n")
    depends, providers, essential = {}, {}, []
    for line in listing.stdout.splitlines():
        name, status, is_essential, provides, needs = line.split("\t")
        if not status.startswith("ii"):
            continue
        if is_essential == "yes":
            essential.append(name)
        depends[name] = [[re.split(r"[\s(:]", alternative.strip())[0]
                          for alternative in group.split("|")]
                         for group in needs.split(",") if group.strip()]
        for virtual in provides.split(","):
            if virtual.strip():
                providers.setdefault(re.split(r"[\s(]", virtual.strip())[0], []).append(name)
    closure, todo = set(), [root_package, *essential]
    while todo:
        name = todo.pop()
        if name in closure:
            continue
        closure.add(name)
        for group in depends.get(name, []):
            for wanted in group:
                todo.extend(([wanted] if wanted in depends else []) + providers.get(wanted, []))
    return closure


@pytest.fixture
def fresh_system(built):
    """Fails unless the package can be installed without touching anything already there."""
    if not may_be_root():
        pytest.skip("installing the package needs root or sudo without a password")
    status = on_machine(PACKAGE)
    if status:
        pytest.fail(f"a {PACKAGE} package is already on this machine (dpkg status {status!r}); "
                    f"the test leaves it alone. Remove it (apt purge {PACKAGE}) and run again.")
    deb, _ = built
    listing = run("dpkg-deb", "-c", deb).stdout.splitlines()
    paths = [os.path.normpath(line.split(None, 5)[5].split(" -> ")[0].lstrip("."))
             for line in listing]
    clashes = [path for path in paths if os.path.lexists(path) and not os.path.isdir(path)]
    assert not clashes, f"these files are already on this machine, owned by no package " \
                        f"the test may remove: {clashes}"
    return deb, [path for path in paths if not os.path.lexists(path)]


def test_install_run_and_purge(fresh_system):
    deb, new_paths = fresh_system
    root = tempfile.mkdtemp(prefix="pelmaro-package-")
    screen = None
    try:
        apt("install", "--no-install-recommends", deb)
        assert on_machine(PACKAGE) == "ii"
        assert os.access("/usr/bin/pelmaro", os.X_OK)
        # man finds the English page in any language, and the Hungarian one when asked.
        for language, page in ((["-L", "en"], "man1"), (["-L", "hu"], "hu/man1"), ([], "man1")):
            found = run("man", *language, "-w", PACKAGE,
                        env={"PATH": os.environ["PATH"], "LC_ALL": "C.UTF-8"})
            assert found.stdout.strip() == f"/usr/share/man/{page}/{PACKAGE}.1.gz"

        screen = Desktop(root)
        screen.start()
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[name] = screen.env[name]
        folder = os.path.join(root, "run")
        os.mkdir(folder)
        reader = Program(screen, "/usr/bin/pelmaro", folder, os.path.join(root, "run.log"))
        try:
            reader.start()
            reader.main_window()
            assert len(reader.titles()) == 22
            assert os.listdir(folder) == ["Pelmaro.db"]

            closure = depends_closure(PACKAGE)
            outside = {}
            for path in mapped_files(reader.pid, skip_under=[root]):
                package = owner(path)
                if package is None:
                    if not any(re.search(pattern, path) for pattern in GENERATED):
                        outside[path] = "no package"
                elif package not in closure:
                    outside[path] = package
            assert not outside, f"the running program uses files from outside its " \
                                f"dependencies: {outside}"

            reader.close_window(MAIN_TITLE)
            title, labels, buttons, box = reader.message_box()
            assert (title, labels, buttons) == EXIT_QUESTION
            reader.answer(box, "Igen")
            assert reader.wait_exit() == 0
            assert os.listdir(folder) == []
        finally:
            reader.kill()
        screen.stop()
        screen = None

        apt("purge", PACKAGE)
        assert on_machine(PACKAGE) is None
        left = [path for path in new_paths if os.path.lexists(path)]
        assert not left, f"left behind by apt purge: {left}"
    finally:
        if screen:
            screen.stop()
        if on_machine(PACKAGE):
            apt("purge", PACKAGE, check=False)
        shutil.rmtree(root, ignore_errors=True)
