#!/usr/bin/env python3
"""The Debian package as a user meets it: unpacked into a fresh folder, its
Dotsmith converts a sample, its manual pages render, its dependencies cover
every shared library the programs load, its changelog names its version, and
lintian finds nothing to warn about.

    debian_package_test.py PACKAGE_DIR VERSION SOURCE_DIR GROUP [LOADED...]

LOADED: the sonames of the libraries Dotsmith loads itself when it needs
them (not at start-up, so not among the libraries it names). The
environment's DOTSMITH_WEB_PAGE names the page's folder the package was
built with, if any.
"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

PACKAGE_DIR = Path(sys.argv[1])
VERSION = sys.argv[2]
SOURCE = Path(sys.argv[3])
LOADED = sys.argv[5:]
sys.path.insert(0, str(SOURCE / "tools"))
import png_file  # noqa: E402

PROGRAMS = ("usr/bin/Dotsmith", "usr/bin/keyprobe", "usr/bin/dotpack")
MANUAL_PAGES = (
    "usr/share/man/man1/Dotsmith.1.gz",
    "usr/share/man/man1/keyprobe.1.gz",
    "usr/share/man/man1/dotpack.1.gz",
)
DOCUMENTS = tuple(f"usr/share/doc/dotsmith/{name}" for name in ("copyright", "changelog.gz", "README.md.gz"))
COMPLETIONS = ("usr/share/bash-completion/completions/dotpack",)
WEB_PAGE = os.environ.get("DOTSMITH_WEB_PAGE", "")
WEB_FILES = ("index.html", "page.css", "page.js", "worker.js")
SKIPPED = 77


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, check=True, **options)


def the_package():
    architecture = run("dpkg", "--print-architecture").stdout.strip()
    return PACKAGE_DIR / f"dotsmith_{VERSION}_{architecture}.deb"


class DebianPackage(unittest.TestCase):
    def setUp(self):
        self.package = the_package()
        self.assertTrue(self.package.is_file(), f"{self.package} was not built")
        self.root = Path(tempfile.mkdtemp(prefix="dotsmith-deb-"))
        self.addCleanup(shutil.rmtree, self.root)
        run("dpkg", "-x", self.package, self.root)

    def test_Contents(self):
        listed = {line.split()[-1].removeprefix("./") for line in run("dpkg", "-c", self.package).stdout.splitlines()}
        for name in PROGRAMS + MANUAL_PAGES + DOCUMENTS + COMPLETIONS:
            self.assertIn(name, listed)
            self.assertTrue((self.root / name).is_file(), name)
        for name in PROGRAMS:
            self.assertTrue(os.access(self.root / name, os.X_OK), name)

    def test_Dependencies(self):
        depends = run("dpkg-deb", "--field", self.package, "Depends").stdout
        declared = {item.split()[0] for item in depends.replace("|", ",").split(",") if item.strip()}
        # Every library a program names must come from a declared package; what
        # those libraries load in turn their own packages' dependencies bring.
        for program in PROGRAMS:
            needed = self.libraries_named(self.root / program)
            self.assertTrue(needed, program)
            loaded = run("ldd", self.root / program).stdout
            # The dynamic loader is listed by its path alone.
            found = {Path(path).name: path for path in re.findall(r"^\s*(/\S+) \(", loaded, re.M)}
            found.update(re.findall(r"^\s*(\S+) => (/\S+)", loaded, re.M))
            for name in needed:
                library = found.get(name)
                self.assertIsNotNone(library, f"{program} needs {name}, which the loader does not find")
                owner = self.owning_package(Path(library))
                self.assertIn(owner, declared, f"{program} loads {library} from {owner}")
        self.assertIn("zlib1g", declared)
        # Loaded by name later: not named by the program, so declared by hand.
        converter = self.root / PROGRAMS[0]
        named = self.libraries_named(converter)
        cached = run("ldconfig", "-p").stdout
        for soname in LOADED:
            self.assertNotIn(soname, named, "loaded at start-up")
            self.assertIn(soname.encode(), converter.read_bytes(), f"Dotsmith does not load {soname}")
            library = re.search(rf"^\s*{re.escape(soname)} \(.*x86-64.*\) => (/\S+)$", cached, re.M)
            self.assertIsNotNone(library, f"the system has no {soname}")
            owner = self.owning_package(Path(library.group(1)))
            self.assertIn(owner, declared, f"Dotsmith loads {library.group(1)} from {owner}")

    @staticmethod
    def libraries_named(program):
        return set(re.findall(r"\(NEEDED\).*\[(\S+)\]", run("readelf", "-d", program).stdout))

    @staticmethod
    def owning_package(library):
        # With /usr merged, the loader's path and dpkg's record may differ by the /usr prefix.
        resolved = library.resolve()
        candidates = {library, resolved}
        for path in list(candidates):
            text = str(path)
            candidates.add(Path(text.removeprefix("/usr")) if text.startswith("/usr/") else Path("/usr" + text))
        for path in candidates:
            found = subprocess.run(["dpkg-query", "-S", str(path)], capture_output=True, text=True)
            if found.returncode == 0:
                return found.stdout.split(":")[0]
        raise AssertionError(f"no package owns {library}")

    def test_InstalledConverter(self):
        work = self.root / "work"
        work.mkdir()
        # The 16x2 example of the manual page.
        set_pixels = {(0, 0), (1, 0), (7, 0)} | {(x, 1) for x in range(8)} | {(12, 1)}
        rows = [bytes(255 if (x, y) in set_pixels else 0 for x in range(16)) for y in range(2)]
        png_file.write(work / "logo.png", png_file.Image(16, 2, 1, rows))
        dotsmith = self.root / PROGRAMS[0]
        result = subprocess.run([dotsmith, "logo.png"], cwd=work, capture_output=True)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        self.assertEqual((work / "logo.c").read_bytes(),
                         b"// size: 16x2\r\nunsigned char logo[4] = {\r\n0xC1, 0x00, \r\n0xFF, 0x08, \r\n};\r\n")
        usage = subprocess.run([dotsmith], capture_output=True)
        self.assertEqual((usage.returncode, usage.stdout), (0, b"Usage: Dotsmith <filename.png>\r\n"))

    def test_InstalledKeyprobe(self):
        # A new session has no controlling terminal: no key to wait for, status 0.
        result = subprocess.run([self.root / PROGRAMS[1]], stdin=subprocess.DEVNULL, capture_output=True,
                                start_new_session=True, timeout=10)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))

    def test_ManualPages(self):
        for page in MANUAL_PAGES:
            environment = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
            result = subprocess.run(["man", "--warnings", "-l", self.root / page], capture_output=True, text=True,
                                    env=environment)
            self.assertEqual((result.returncode, result.stderr), (0, ""), page)
            title = Path(page).name.split(".")[0].upper()
            self.assertTrue(result.stdout.startswith(f"{title}(1)"), result.stdout[:200])
            self.assertIn("EXAMPLES", result.stdout)
            self.assertTrue(all(len(line) <= 80 for line in result.stdout.splitlines()), page)

    def test_Changelog(self):
        with gzip.open(self.root / DOCUMENTS[1], "rt") as changelog:
            latest = changelog.readline()
        self.assertTrue(latest.startswith(f"dotsmith ({VERSION}) "), latest)

    def test_WebPage(self):
        if not WEB_PAGE:
            self.skipTest("built without the web page (the web preset's build first, then -DDOTSMITH_WEB_PAGE)")
        for name in WEB_FILES:
            with self.subTest(name):
                shipped = self.root / "usr/share/dotsmith/web" / name
                self.assertTrue(shipped.is_file(), f"{shipped} is not in the package")
                self.assertEqual(shipped.read_bytes(), (Path(WEB_PAGE) / name).read_bytes())
                self.assertEqual(shipped.stat().st_mode & 0o777, 0o644)

    def test_Lintian(self):
        if shutil.which("lintian") is None:
            self.skipTest("lintian is not installed (Debian package lintian)")
        result = subprocess.run(["lintian", "--fail-on", "error,warning", self.package], capture_output=True,
                                text=True)
        complaints = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual((result.returncode, complaints), (0, []), result.stdout + result.stderr)


if __name__ == "__main__":
    test = f"DebianPackage.test_{sys.argv[4]}"
    result = unittest.main(argv=[sys.argv[0], test], verbosity=2, exit=False).result
    if result.skipped and result.wasSuccessful():
        print(f"{test} skipped: {result.skipped[0][1]}")
        sys.exit(SKIPPED)
    sys.exit(0 if result.wasSuccessful() else 1)
