#!/usr/bin/env python3
"""The render helper draws back exactly the pixels Dotsmith was given, and the
README's pictures are what the tools make of examples/logo.png, and dotpack
of examples/photo.png and examples/transparent-logo.png, today.

    render_array_test.py DOTSMITH SOURCE_DIR GROUP DOTPACK
"""

import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

DOTSMITH = Path(sys.argv[1]).resolve()
SOURCE = Path(sys.argv[2]).resolve()
DOTPACK = Path(sys.argv[4]).resolve()
TOOLS = SOURCE / "tools"
sys.path.insert(0, str(TOOLS))
import png_file  # noqa: E402


def convert(png, directory):
    """Runs Dotsmith on `png` placed in `directory`; returns the .c path."""
    copy = directory / png.name
    if png != copy:
        shutil.copyfile(png, copy)
    result = subprocess.run([DOTSMITH, copy.name], cwd=directory, capture_output=True, check=True)
    if result.stdout:
        raise AssertionError(f"Dotsmith printed {result.stdout!r}")
    return copy.with_suffix(".c")


def render(array, target, scale):
    subprocess.run([sys.executable, TOOLS / "render_array", "--scale", str(scale), array, target], check=True)
    return png_file.read(target)


def is_set(pixel):
    return any(pixel[:3] if len(pixel) >= 3 else pixel[:1])


class Rendering(unittest.TestCase):
    def setUp(self):
        self.scratch = Path(tempfile.mkdtemp(prefix="dotsmith-render-"))
        self.addCleanup(shutil.rmtree, self.scratch)

    def assertDrawsBack(self, source, rendered, scale):
        """Every source pixel is a scale x scale square: white if not black, else black."""
        self.assertEqual((rendered.width, rendered.height), (source.width * scale, source.height * scale))
        self.assertEqual(rendered.channels, 1)
        for y in range(rendered.height):
            for x in range(rendered.width):
                expected = 255 if is_set(source.pixel(x // scale, y // scale)) else 0
                self.assertEqual(rendered.pixel(x, y), (expected,), f"pixel ({x}, {y})")

    def test_Fixture(self):
        # 21 columns: the last value of a row holds 5 pixels and 3 unused bits.
        # Grey 1 is not black; only 0 is.
        width, height = 21, 5
        rows = [bytes((x * 7 + y * 3) % 5 * (1 if x % 3 else 60) for x in range(width)) for y in range(height)]
        source = png_file.Image(width, height, 1, rows)
        png_file.write(self.scratch / "pattern.png", source)
        array = convert(self.scratch / "pattern.png", self.scratch)
        self.assertDrawsBack(source, render(array, self.scratch / "rendered.png", 3), 3)

    def test_SampleImage(self):
        sample = SOURCE / "examples" / "logo.png"
        array = convert(sample, self.scratch)
        self.assertDrawsBack(png_file.read(sample), render(array, self.scratch / "rendered.png", 4), 4)

    def test_CommittedPictures(self):
        # The README shows these; they must match what the tools make now.
        array = convert(SOURCE / "examples" / "logo.png", self.scratch)
        fresh = render(array, self.scratch / "rendered.png", 4)
        self.assertEqual(png_file.read(SOURCE / "doc" / "logo-rendered.png"), fresh)
        subprocess.run([sys.executable, TOOLS / "scale_png", "--scale", "4", SOURCE / "examples" / "logo.png",
                        self.scratch / "input.png"], check=True)
        self.assertEqual(png_file.read(SOURCE / "doc" / "logo-input.png"), png_file.read(self.scratch / "input.png"))

    def test_FittedPictures(self):
        # The README's large photograph and transparent logo, each fitted to 128 x 64.
        for image, options, picture in (("photo.png", ["--fit=cover", "--dither=atkinson"], "fit-photo.png"),
                                        ("transparent-logo.png", ["--alpha-mask"], "fit-logo.png")):
            with self.subTest(image):
                array = self.scratch / (image + ".c")
                subprocess.run([DOTPACK, "--size=128x64", *options, "-o", array, SOURCE / "examples" / image],
                               check=True)
                fresh = render(array, self.scratch / picture, 4)
                self.assertEqual((fresh.width, fresh.height), (512, 256))
                self.assertEqual(png_file.read(SOURCE / "doc" / picture), fresh)

    def test_RejectsWhatIsNotAGeneratedArray(self):
        broken = self.scratch / "broken.c"
        broken.write_bytes(b"// size: 16x2\r\nunsigned char logo[4] = {\r\n0xC1, 0x00, \r\n};\r\n")
        result = subprocess.run([sys.executable, TOOLS / "render_array", broken, self.scratch / "out.png"],
                                capture_output=True, text=True)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("declared 4, found 2", result.stderr)
        self.assertFalse((self.scratch / "out.png").exists())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], f"Rendering.test_{sys.argv[3]}"], verbosity=2)
