#!/usr/bin/env python3
"""Projects that use find_package(Dotsmith) and dotsmith_add_bitmap, with
Dotsmith from the unpacked Debian package, fetched with FetchContent from a
local clone of this source tree (its working tree as it stands), or added
with add_subdirectory.

    cmake_package_test.py SOURCE_DIR C_COMPILER GENERATOR GROUP clone|subdirectory [PACKAGE_DIR VERSION]
    cmake_package_test.py SOURCE_DIR C_COMPILER GENERATOR GROUP deb PACKAGE_DIR VERSION

With a clone, the package serves as the build machine's installed tools.

Exit status 77 means skipped: a tool the group needs is missing.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE, C_COMPILER, GENERATOR, GROUP, ORIGIN = Path(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(SOURCE / "tools"))
import png_file  # noqa: E402

SKIPPED = 77


def run(*command, **options):
    return subprocess.run([str(part) for part in command], capture_output=True, text=True, check=True, **options)


def pattern(width, height, step):
    rows = [bytes(180 if (x * y + x) % step == 0 else 0 for x in range(width)) for y in range(height)]
    return png_file.Image(width, height, 1, rows)


def as_text(image, invert=False):
    """What show_logo prints: '#' where a pixel is not black (or, inverted, where it is)."""
    return "".join("".join("#" if any(image.pixel(x, y)) != invert else "." for x in range(image.width)) + "\n"
                   for y in range(image.height))


def local_clone(scratch):
    """A clone of the source tree holding its working tree, uncommitted changes and new files included."""
    clone = scratch / "dotsmith-clone"
    run("git", "clone", "--quiet", SOURCE, clone)
    diff = subprocess.run(["git", "-C", SOURCE, "diff", "HEAD", "--binary"], capture_output=True, check=True).stdout
    if diff:
        subprocess.run(["git", "-C", clone, "apply", "--binary", "-"], input=diff, capture_output=True, check=True)
    untracked = run("git", "-C", SOURCE, "ls-files", "--others", "--exclude-standard", "-z").stdout
    for name in filter(None, untracked.split("\0")):
        (clone / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(SOURCE / name, clone / name)
    run("git", "-C", clone, "add", "--all")
    run("git", "-C", clone, "-c", "user.name=test", "-c", "user.email=test@localhost", "commit", "--quiet",
        "--allow-empty", "-m", "working tree")
    return clone, run("git", "-C", clone, "rev-parse", "HEAD").stdout.strip()


def unpacked_package(scratch):
    """The prefix of the Debian package unpacked, as it is when installed."""
    package_dir, version = Path(sys.argv[6]), sys.argv[7]
    architecture = run("dpkg", "--print-architecture").stdout.strip()
    root = scratch / "root"
    run("dpkg", "-x", package_dir / f"dotsmith_{version}_{architecture}.deb", root)
    return root / "usr"


def dotsmith_definitions(scratch):
    """The cache definitions that make a project find this Dotsmith."""
    if ORIGIN == "clone":
        clone, commit = local_clone(scratch)
        return [f"-DDOTSMITH_REPOSITORY={clone}", f"-DDOTSMITH_TAG={commit}"]
    if ORIGIN == "subdirectory":
        return [f"-DDOTSMITH_SOURCE_DIR={SOURCE}"]
    return [f"-DCMAKE_PREFIX_PATH={unpacked_package(scratch)}"]


class CMakePackage(unittest.TestCase):
    def setUp(self):
        self.scratch = Path(tempfile.mkdtemp(prefix="dotsmith-cmake-package-"))
        self.addCleanup(shutil.rmtree, self.scratch)
        self.build = self.scratch / "build"
        self.dotsmith = dotsmith_definitions(self.scratch)

    def configure(self, project, *definitions, expect_success=True):
        # The firmware's compiler comes from its toolchain file; the host program's is the build's own.
        compiler = [] if project == "cortex_m_project" else [f"-DCMAKE_C_COMPILER={C_COMPILER}"]
        result = subprocess.run(["cmake", "-S", HERE / project, "-B", self.build, "-G", GENERATOR,
                                 *compiler, *self.dotsmith, *definitions], capture_output=True, text=True)
        self.assertEqual(result.returncode == 0, expect_success, result.stdout + result.stderr)
        return result.stdout + result.stderr

    def build_log(self, expect_success=True):
        result = subprocess.run(["cmake", "--build", self.build, "--parallel", "4"], capture_output=True, text=True)
        self.assertEqual(result.returncode == 0, expect_success, result.stdout + result.stderr)
        return result.stdout + result.stderr

    def shown(self):
        return run(self.build / "show_logo").stdout

    def products(self):
        """Modification times of the generated files and the program."""
        files = [self.build / "dotsmith_bitmaps" / "show_logo" / name for name in ("logo.c", "logo.h")]
        return {file.name: file.stat().st_mtime_ns for file in files + [self.build / "show_logo"]}

    def assertNothingRebuilt(self):
        before = self.products()
        log = self.build_log()
        self.assertEqual(self.products(), before, log)
        if GENERATOR == "Ninja":
            self.assertIn("no work to do", log)

    def dateAfterProducts(self, image):
        """Dates a changed image after everything the builds so far made, however long
        they took, and clear of the timestamp resolution."""
        later = max([image.stat().st_mtime_ns, *self.products().values()]) / 1e9 + 2
        os.utime(image, (later, later))

    def test_Rebuilds(self):
        logo = self.scratch / "logo.png"
        first, second = pattern(21, 5, 3), pattern(21, 5, 4)  # a width that fills no whole byte
        png_file.write(logo, first)
        self.configure("bitmap_project", f"-DLOGO_PNG={logo}")
        self.build_log()
        self.assertEqual(self.shown(), as_text(first))

        self.assertNothingRebuilt()
        self.configure("bitmap_project")  # configured again, nothing changed
        self.assertNothingRebuilt()

        png_file.write(logo, second)
        self.dateAfterProducts(logo)
        self.build_log()
        self.assertEqual(self.shown(), as_text(second))

        self.configure("bitmap_project", "-DLOGO_OPTIONS=INVERT")  # only the options change
        self.build_log()
        self.assertEqual(self.shown(), as_text(second, invert=True))

        logo.write_bytes(b"\x89PNG\n\x1a\n damaged on its way")  # a PNG signature, as a text transfer leaves it
        self.dateAfterProducts(logo)
        failure = re.compile(f"^dotpack: {re.escape(str(logo))}: .+ \\(EPNGInvalidFileHeader\\)$", re.M)
        self.assertRegex(self.build_log(expect_success=False), failure)
        self.assertRegex(self.build_log(expect_success=False), failure)  # the failure is no product

    def test_ForLibrary(self):
        logo = self.scratch / "logo.png"
        image = pattern(13, 11, 3)
        png_file.write(logo, image)
        # GxEPD2's rows are those show_logo reads; the host has no flash, so PROGMEM is empty there.
        self.configure("bitmap_project", f"-DLOGO_PNG={logo}", "-DLOGO_OPTIONS=FOR;gxepd2")
        self.build_log()
        self.assertEqual(self.shown(), as_text(image))
        call = "display.drawInvertedBitmap(x, y, logo, LOGO_WIDTH, LOGO_HEIGHT, GxEPD_BLACK);"
        for name in ("logo.c", "logo.h"):
            text = (self.build / "dotsmith_bitmaps" / "show_logo" / name).read_text()
            self.assertIn(call, text, name)
            self.assertIn("PROGMEM", text, name)
        self.build = self.scratch / "build-unknown"
        log = self.configure("bitmap_project", f"-DLOGO_PNG={logo}", "-DLOGO_OPTIONS=FOR;gfx", expect_success=False)
        self.assertRegex(log, r"dotsmith_add_bitmap: FOR gfx is none of:\s+adafruit-gfx;")

    def test_Frames(self):
        images = [self.scratch / f"step{i}.png" for i in range(3)]
        pictures = [pattern(11, 6, step) for step in (3, 4, 5)]
        for path, image in zip(images, pictures):
            png_file.write(path, image)
        listed = ";".join(map(str, images))
        self.configure("frames_project", f"-DFRAMES_PNGS={listed}")
        self.build_log()
        self.assertEqual(run(self.build / "show_frames").stdout, "".join(as_text(p) + "\n" for p in pictures))
        # A frame that changes converts the table again.
        pictures[2] = pattern(11, 6, 2)
        png_file.write(images[2], pictures[2])
        table = self.build / "dotsmith_bitmaps" / "show_frames" / "walk.c"
        later = table.stat().st_mtime_ns / 1e9 + 2
        os.utime(images[2], (later, later))
        self.build_log()
        self.assertEqual(run(self.build / "show_frames").stdout, "".join(as_text(p) + "\n" for p in pictures))
        # The command is dotpack's --frames of the images in order.
        self.assertIn(f"--frames --name walk --header -o {table} {' '.join(map(str, images))}",
                      (self.build / "CMakeFiles" / "show_frames.dir" / "build.make").read_text())
        for keywords, message in (("HEADER", "IMAGES needs FRAMES"), ("FRAMES;FORMAT;xbm", "FRAMES needs FORMAT c")):
            with self.subTest(keywords):
                self.build = self.scratch / f"build-{len(keywords)}"
                log = self.configure("frames_project", f"-DFRAMES_PNGS={listed}", f"-DFRAMES_KEYWORDS={keywords}",
                                     expect_success=False)
                self.assertIn(f"dotsmith_add_bitmap: {message}", log)

    def test_VersionChecked(self):
        for wanted, accepted in (("0.2", True), ("0.3", False)):
            self.build = self.scratch / f"build-{wanted}"
            log = self.configure("bitmap_project", f"-DDOTSMITH_VERSION_WANTED={wanted}", "-DLOGO_PNG=unused.png",
                                 expect_success=accepted)
        # The package's own version file was read, and it refused.
        self.assertRegex(log, r'compatible with requested version\s+"0\.3"')
        self.assertRegex(log, r"(DotsmithConfig|dotsmith-config)\.cmake, version: \d+\.\d+\.\d+")

    def test_OptionsReachDotpack(self):
        # A transparent logo: clear around, a light 24 x 12 box with a half-transparent rim.
        rows = []
        for y in range(24):
            row = b""
            for x in range(48):
                inside = 12 <= x < 36 and 6 <= y < 18
                row += bytes((200, 200, 200, 100 if x == 12 or y == 6 else 255) if inside else (0, 0, 0, 0))
            rows.append(row)
        logo = self.scratch / "logo.png"
        png_file.write(logo, png_file.Image(48, 24, 4, rows))
        shutil.copyfile(logo, self.scratch / "preview.png")
        for black in ("loud", "quiet"):
            png_file.write(self.scratch / f"{black}.png", png_file.Image(8, 8, 1, [bytes(8)] * 8))
        # Keywords, the dotpack options they stand for, the output's extension.
        cases = [
            ("SIZE 32x16", ["--size=32x16"], "c"),
            ("SIZE 32x32 FIT cover ALIGN left", ["--size=32x32", "--fit=cover", "--align=left"], "c"),
            ("SIZE 20x20 FIT none ALIGN top-left", ["--size=20x20", "--fit=none", "--align=top-left"], "c"),
            ("SIZE 64x64 BACKGROUND white THRESHOLD 1", ["--size=64x64", "--background=white", "--threshold=1"], "c"),
            ("SIZE 16x16 FIT stretch", ["--size=16x16", "--fit=stretch"], "c"),
            ("ROTATE 90", ["--rotate=90"], "c"),
            ("ROTATE 180 FLIP vertical", ["--rotate=180", "--flip=vertical"], "c"),
            ("FLIP horizontal", ["--flip=horizontal"], "c"),
            ("ALPHA_OVER white THRESHOLD 100", ["--alpha-over=white", "--threshold=100"], "c"),
            ("ALPHA_OVER black", ["--alpha-over=black"], "c"),
            ("ALPHA_MASK", ["--alpha-mask"], "c"),
            ("ALPHA_MASK 90 INVERT", ["--alpha-mask=90", "--invert"], "c"),
            ("DITHER atkinson ALPHA_OVER black", ["--dither=atkinson", "--alpha-over=black"], "c"),
            ("LAYOUT pages", ["--layout=pages"], "c"),
            ("BIT_ORDER lsb", ["--bit-order=lsb"], "c"),
            ("STORAGE progmem HEADER", ["--storage=progmem", "--header"], "c"),
            ("FORMAT xbm ALPHA_MASK", ["--format=xbm", "--alpha-mask"], "xbm"),
            ("FORMAT bin ALPHA_MASK", ["--format=bin", "--alpha-mask"], "bin"),
            ("FORMAT pbm ALPHA_MASK", ["--format=pbm", "--alpha-mask"], "pbm"),
        ]
        lines = [f"case{i} {logo} {keywords}" for i, (keywords, _, _) in enumerate(cases)]
        lines += [f"loud {self.scratch / 'loud.png'}", f"quiet {self.scratch / 'quiet.png'} QUIET",
                  f"preview {self.scratch / 'preview.png'} ALPHA_MASK PREVIEW"]
        cases_file = self.scratch / "cases.txt"
        cases_file.write_text("\n".join(lines) + "\n")
        self.configure("options_project", f"-DCASES_FILE={cases_file}")
        log = self.build_log()
        dotpack = (self.build / "dotpack_path.txt").read_text()
        made = self.build / "dotsmith_bitmaps" / "bitmaps"
        expected = self.scratch / "expected"
        expected.mkdir()
        for i, (keywords, options, extension) in enumerate(cases):
            with self.subTest(keywords):
                name = f"case{i}"
                named = ["--name", name] if extension in ("c", "xbm") else []
                run(dotpack, *options, *named, "-o", expected / f"{name}.{extension}", logo)
                self.assertEqual((made / f"{name}.{extension}").read_bytes(),
                                 (expected / f"{name}.{extension}").read_bytes())
                if "--header" in options:
                    self.assertEqual((made / f"{name}.h").read_bytes(), (expected / f"{name}.h").read_bytes())
        # dotpack's warnings reach the build's log unless QUIET; the preview too.
        self.assertIn(f"dotpack: {self.scratch / 'loud.png'}: warning: no bit is set", log)
        self.assertNotIn("quiet.png: warning", log)
        self.assertIn("\u2588", log)

        # A wrong value fails the configuration, naming the keyword.
        for keywords, message in (("SIZE 0x16", "SIZE 0x16 is not WIDTHxHEIGHT"), ("FIT squash", "FIT squash is none of"),
                                  ("ROTATE 45", "ROTATE 45 is none of"), ("ALIGN middle", "ALIGN middle is none of"),
                                  ("ALPHA_MASK 256", "ALPHA_MASK 256 is not a number"),
                                  ("FORMAT bin HEADER", "HEADER needs FORMAT c")):
            with self.subTest(keywords):
                cases_file.write_text(f"bad {logo} {keywords}\n")
                self.assertIn(f"dotsmith_add_bitmap: {message}",
                              self.configure("options_project", expect_success=False))

    def build_firmware(self, *definitions):
        splash, icon = self.scratch / "splash.png", self.scratch / "icon.png"
        png_file.write(splash, pattern(128, 64, 5))
        png_file.write(icon, pattern(16, 16, 3))
        self.configure("cortex_m_project", f"-DCMAKE_TOOLCHAIN_FILE={HERE / 'cortex_m_project' / 'cortex-m.cmake'}",
                       f"-DSPLASH_PNG={splash}", f"-DICON_PNG={icon}", *definitions)
        return self.build_log()

    def test_HostToolFound(self):
        # A dotpack of this version installed on the build machine: the sources are not built for it.
        dotpack = unpacked_package(self.scratch) / "bin" / "dotpack"
        log = self.build_firmware(f"-DDOTSMITH_HOST_DOTPACK={dotpack}")
        rules = (self.build / "CMakeFiles" / "firmware.dir" / "build.make").read_text()
        self.assertRegex(rules, f"\t{re.escape(str(dotpack))} .*--name splash")
        self.assertFalse(list(self.build.glob("_deps/*/host-build")), log)
        self.assertTrue((self.build / "firmware").is_file())

    def test_CortexM(self):
        objdump, size = shutil.which("arm-none-eabi-objdump"), shutil.which("arm-none-eabi-size")
        self.build_firmware()
        firmware = self.build / "firmware"
        print(run(size, firmware).stdout, end="")
        symbols = {}
        for line in run(objdump, "-t", firmware).stdout.splitlines():
            fields = line.split()
            if fields and fields[-1] in ("splash", "icon"):
                print(line)
                symbols[fields[-1]] = (fields[-3], int(fields[-2], 16))
        self.assertEqual(symbols, {"splash": (".rodata", 128 // 8 * 64), "icon": (".data", 16 // 8 * 16)})


def missing_tool():
    """Why the group cannot run here, if it cannot."""
    if GENERATOR == "Ninja" and not shutil.which("ninja"):
        return "ninja is not installed (ninja-build)"
    if GROUP in ("CortexM", "HostToolFound") and not all(shutil.which(f"arm-none-eabi-{tool}") for tool in ("gcc", "objdump", "size")):
        return "arm-none-eabi-gcc and its binutils are not installed (gcc-arm-none-eabi, libnewlib-arm-none-eabi)"
    if ORIGIN == "clone" and not (SOURCE / ".git").exists():
        return f"{SOURCE} is not a git checkout"
    return None


if __name__ == "__main__":
    reason = missing_tool()
    if reason:
        print(f"skipped: {reason}")
        sys.exit(SKIPPED)
    unittest.main(argv=[sys.argv[0], f"CMakePackage.test_{GROUP}"], verbosity=2)
