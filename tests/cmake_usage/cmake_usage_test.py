#!/usr/bin/env python3
"""examples/cmake-usage built against the just-built Dotsmith: the generated
array links into the program, a changed PNG is converted again, a damaged one
fails the build.

    cmake_usage_test.py DOTSMITH SOURCE_DIR C_COMPILER GENERATOR GROUP
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

DOTSMITH, SOURCE, C_COMPILER, GENERATOR = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3], sys.argv[4]
sys.path.insert(0, str(SOURCE / "tools"))
import png_file  # noqa: E402

WIDTH, HEIGHT = 21, 5  # a width that fills no whole byte
SKIPPED = 77


def as_text(image):
    """What show_logo prints for an image: '#' where a pixel is not black."""
    return "".join("".join("#" if any(image.pixel(x, y)[:3]) else "." for x in range(image.width)) + "\n"
                   for y in range(image.height))


def pattern(step):
    rows = [bytes(200 if (x * y + x) % step == 0 else 0 for x in range(WIDTH)) for y in range(HEIGHT)]
    return png_file.Image(WIDTH, HEIGHT, 1, rows)


class CMakeUsage(unittest.TestCase):
    def setUp(self):
        self.scratch = Path(tempfile.mkdtemp(prefix="dotsmith-cmake-usage-"))
        self.addCleanup(shutil.rmtree, self.scratch)
        self.build = self.scratch / "build"

    def configure(self, *definitions):
        subprocess.run(["cmake", "-S", SOURCE / "examples" / "cmake-usage", "-B", self.build, "-G", GENERATOR,
                        f"-DDOTSMITH={DOTSMITH}", f"-DCMAKE_C_COMPILER={C_COMPILER}", *definitions],
                       capture_output=True, check=True)

    def converted(self):
        """When the generated array was last written."""
        return (self.build / "logo.c").stat().st_mtime_ns

    def build_output(self, expect_success=True):
        result = subprocess.run(["cmake", "--build", self.build, "--verbose"], capture_output=True, text=True)
        self.assertEqual(result.returncode == 0, expect_success, result.stdout + result.stderr)
        return result.stdout + result.stderr

    def shown(self):
        return subprocess.run([self.build / "show_logo"], capture_output=True, text=True, check=True).stdout

    def test_SampleImage(self):
        # The default bitmap is the sample shipped in examples/.
        self.configure()
        self.build_output()
        self.assertEqual(self.shown(), as_text(png_file.read(SOURCE / "examples" / "logo.png")))
        self.assertFalse((SOURCE / "examples" / "cmake-usage" / "logo.c").exists())

    def test_RegeneratesWhenPngChanges(self):
        logo = self.scratch / "logo.png"
        png_file.write(logo, pattern(3))
        self.configure(f"-DLOGO_PNG={logo}", f"-DLOGO_WIDTH={WIDTH}", f"-DLOGO_HEIGHT={HEIGHT}")
        self.build_output()
        self.assertEqual(self.shown(), as_text(pattern(3)))

        first = self.converted()
        self.build_output()
        self.assertEqual(self.converted(), first)  # unchanged PNG: nothing to do

        png_file.write(logo, pattern(5))
        later = logo.stat().st_mtime + 2  # clear of the timestamp resolution
        os.utime(logo, (later, later))
        self.build_output()
        self.assertGreater(self.converted(), first)
        self.assertEqual(self.shown(), as_text(pattern(5)))

    def test_DamagedPngFailsTheBuild(self):
        logo = self.scratch / "logo.png"
        logo.write_bytes(b"not a PNG file")
        self.configure(f"-DLOGO_PNG={logo}")
        self.assertIn("EPNGInvalidFileHeader", self.build_output(expect_success=False))


if __name__ == "__main__":
    if GENERATOR == "Ninja" and not shutil.which("ninja"):
        print("skipped: ninja is not installed (ninja-build)")
        sys.exit(SKIPPED)
    unittest.main(argv=[sys.argv[0], f"CMakeUsage.test_{sys.argv[5]}"], verbosity=2)
