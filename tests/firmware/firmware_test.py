#!/usr/bin/env python3
"""doc/dotsmith.md's "Using the array in firmware" against real compilers: the
wrappers in examples/firmware place the array where the section says, and the
pitfalls it lists fail with the messages it quotes.

    firmware_test.py DOTSMITH SOURCE_DIR GROUP

A group whose compiler or tool is not installed prints why and exits 77, which
CTest counts as skipped.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

DOTSMITH = Path(sys.argv[1])
SOURCE = Path(sys.argv[2])
GROUP = sys.argv[3]
sys.path.insert(0, str(SOURCE / "tools"))
import png_file  # noqa: E402

EXAMPLES = SOURCE / "examples" / "firmware"
SAMPLE = SOURCE / "examples" / "logo.png"  # 128 x 64: logo[1024]
SKIPPED = 77
# Compiler messages in plain ASCII quotes, as the page quotes them.
ENGLISH = dict(os.environ, LC_ALL="C")


def readme_section():
    text = (SOURCE / "doc" / "dotsmith.md").read_text()
    start = text.index("## Using the array in firmware")
    end = text.find("\n## ", start + 1)
    return text[start:end if end >= 0 else len(text)]


def code_blocks(text, language):
    return re.findall(rf"^```{language}\n(.*?)^```", text, re.M | re.S)


def table_cell(cell):
    """A table cell's text without its code span's backticks."""
    cell = cell.strip()
    match = re.fullmatch(r"(`+) ?(.*?) ?\1", cell)
    return match.group(2) if match else cell


class Firmware(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="dotsmith-firmware-"))
        self.addCleanup(shutil.rmtree, self.work)

    def need(self, *tools, package):
        for tool in tools:
            if shutil.which(tool) is None:
                self.skipTest(f"{tool} is not installed (Debian package {package})")

    def convert(self, name, image=SAMPLE):
        png = self.work / name
        if image != png:
            shutil.copyfile(image, png)
        result = subprocess.run([DOTSMITH, png.name], cwd=self.work, capture_output=True)
        self.assertEqual((result.returncode, result.stdout), (0, b""), name)
        return png.with_suffix(".c")

    def example(self, name):
        shutil.copyfile(EXAMPLES / name, self.work / name)
        return name

    def run_tool(self, *command):
        return subprocess.run(command, cwd=self.work, capture_output=True, text=True, env=ENGLISH)

    def build(self, *command):
        result = self.run_tool(*command)
        self.assertEqual(result.returncode, 0, f"{' '.join(command)}\n{result.stderr}")
        return result

    def placement(self, readelf, elf_file, symbol="logo"):
        """(section name, whether it is writable, size, binding) of a symbol."""
        sections = {}
        for line in self.build(readelf, "-SW", elf_file).stdout.splitlines():
            match = re.match(r"\s*\[\s*(\d+)\]\s+(\S+)\s+\S+\s+\S+\s+\S+\s+\S+\s+\S+\s+([A-Z]*)\s", line)
            if match:
                sections[match.group(1)] = (match.group(2), "W" in match.group(3))
        for line in self.build(readelf, "-sW", elf_file).stdout.splitlines():
            fields = line.split()
            if len(fields) == 8 and fields[7] == symbol:
                name, writable = sections[fields[6]]
                return name, writable, int(fields[2], 0), fields[4]
        self.fail(f"no symbol {symbol} in {elf_file}")

    def test_CortexMFlash(self):
        self.need("arm-none-eabi-gcc", "arm-none-eabi-readelf", package="gcc-arm-none-eabi")
        self.convert("logo.png")
        cortex_m = ("arm-none-eabi-gcc", "-mcpu=cortex-m3", "-mthumb", "-Os", "-std=c99", "-Wall", "-Wextra",
                    "-pedantic-errors")
        self.build(*cortex_m, "-c", "logo.c", "-o", "as_written.o")
        self.assertEqual(self.placement("arm-none-eabi-readelf", "as_written.o"), (".data", True, 1024, "GLOBAL"))
        self.build(*cortex_m, "-c", self.example("logo_flash.c"), "-o", "logo_flash.o")
        self.assertEqual(self.placement("arm-none-eabi-readelf", "logo_flash.o"), (".rodata", False, 1024, "GLOBAL"))
        # Linked into a program, the array stays out of every section that is copied into RAM.
        (self.work / "main.c").write_text("extern const unsigned char logo[1024];\n"
                                          "int main(void) { return logo[1023]; }\n")
        if self.run_tool("arm-none-eabi-gcc", "-print-file-name=libc.a").stdout.strip() == "libc.a":
            self.skipTest("newlib for arm-none-eabi is not installed (Debian package libnewlib-arm-none-eabi)")
        self.build(*cortex_m, "--specs=nosys.specs", "main.c", "logo_flash.o", "-o", "firmware.elf")
        section, writable, _, _ = self.placement("arm-none-eabi-readelf", "firmware.elf")
        self.assertFalse(writable, section)

    def test_AvrProgmem(self):
        self.need("avr-gcc", package="gcc-avr")
        self.need("avr-readelf", package="binutils-avr")
        if not Path(self.run_tool("avr-gcc", "-print-file-name=include/avr/pgmspace.h").stdout.strip()).is_file() \
                and not Path("/usr/lib/avr/include/avr/pgmspace.h").is_file():
            self.skipTest("avr-libc is not installed (Debian package avr-libc)")
        self.convert("logo.png")
        atmega = ("avr-gcc", "-mmcu=atmega328p", "-Os", "-std=c99", "-Wall", "-Wextra")
        (self.work / "main.c").write_text("#include <avr/pgmspace.h>\n"
                                          "extern const unsigned char logo[1024];\n"
                                          "int main(void) { return pgm_read_byte(&logo[1023]); }\n")
        # const alone: .rodata, which an AVR links into RAM.
        self.build(*atmega, "-c", self.example("logo_flash.c"), "-o", "logo_flash.o")
        self.assertEqual(self.placement("avr-readelf", "logo_flash.o")[0], ".rodata")
        self.build(*atmega, "main.c", "logo_flash.o", "-o", "const_only.elf")
        self.assertEqual(self.placement("avr-readelf", "const_only.elf")[:2], (".data", True))
        # PROGMEM: flash.
        self.build(*atmega, "-c", self.example("logo_progmem.c"), "-o", "logo_progmem.o")
        section, writable, size, binding = self.placement("avr-readelf", "logo_progmem.o")
        self.assertTrue(section.startswith(".progmem"), section)
        self.assertEqual((writable, size, binding), (False, 1024, "GLOBAL"))
        self.build(*atmega, "main.c", "logo_progmem.o", "-o", "progmem.elf")
        self.assertEqual(self.placement("avr-readelf", "progmem.elf")[:2], (".text", False))

    def test_Mcs51Code(self):
        self.need("sdcc", package="sdcc")
        self.convert("logo.png")

        def area_of_logo(rel_file):
            # A relocatable file lists each area ("A NAME size HEX ...") before its symbols.
            area = None
            for line in (self.work / rel_file).read_text().splitlines():
                fields = line.split()
                if fields[:1] == ["A"]:
                    area = (fields[1], int(fields[3], 16))
                elif fields[:2] == ["S", "_logo"] and fields[2].startswith("Def"):
                    return area
            self.fail(f"_logo is not defined in {rel_file}")

        self.build("sdcc", "-mmcs51", "-c", "logo.c")
        self.assertEqual(area_of_logo("logo.rel"), ("DSEG", 1024))  # internal RAM: 128 or 256 bytes
        self.build("sdcc", "-mmcs51", "-c", self.example("logo_code.c"))
        self.assertEqual(area_of_logo("logo_code.rel"), ("CONST", 1024))  # code memory

    def test_CppNeedsExtern(self):
        self.need("g++", package="g++")
        self.convert("logo.png")
        wrapper = (EXAMPLES / "logo_flash.c").read_text()
        (self.work / "logo_flash.cpp").write_text(wrapper)
        (self.work / "without_extern.cpp").write_text(
            "".join(line for line in wrapper.splitlines(keepends=True) if not line.startswith("extern")))
        (self.work / "main.cpp").write_text("extern const unsigned char logo[1024];\n"
                                            "int main() { return logo[1023]; }\n")
        self.build("g++", "-c", "logo_flash.cpp", "without_extern.cpp")
        self.assertEqual(self.placement("readelf", "logo_flash.o"), (".rodata", False, 1024, "GLOBAL"))
        self.build("g++", "main.cpp", "logo_flash.o", "-o", "program")
        unlinked = self.run_tool("g++", "main.cpp", "without_extern.o", "-o", "program")
        self.assertNotEqual(unlinked.returncode, 0)
        self.assertIn("undefined reference to `logo'", unlinked.stderr)
        self.assertIn("undefined reference to `logo'", readme_section())

    def test_SizeIsChecked(self):
        self.need("gcc", package="gcc")
        # A 16 x 16 image gives logo[32]; the wrapper still declares 1024 bytes.
        png_file.write(self.work / "small.png", png_file.Image(16, 16, 1, [bytes(16)] * 16))
        self.convert("logo.png", image=self.work / "small.png")
        result = self.run_tool("gcc", "-c", self.example("logo_flash.c"))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("error: conflicting types for 'logo'", result.stderr)
        self.assertIn("error: conflicting types for 'logo'", readme_section())

    def test_NamesThatBreak(self):
        self.need("gcc", package="gcc")
        rows = re.findall(r"^\| *`([^`|]+\.png)` *\|[^|\n]*\|([^|\n]+)\|\s*$", readme_section(), re.M)
        self.assertGreaterEqual(len(rows), 5, "the table of names that break")
        (self.work / "program.c").write_text("int main(void) { return 0; }\n")
        self.build("gcc", "-std=c99", "-c", "program.c")
        for png_name, cell in [("logo.png", "")] + rows:
            with self.subTest(png_name):
                generated = self.convert(png_name)
                compiled = self.run_tool("gcc", "-std=c99", "-Wall", "-c", generated.name, "-o", "array.o")
                linked = compiled.returncode == 0 and self.run_tool("gcc", "program.o", "array.o", "-o", "program")
                messages = compiled.stderr + (linked.stderr if linked else "")
                if png_name == "logo.png":
                    self.assertEqual((compiled.returncode, linked.returncode, messages), (0, 0, ""))
                else:
                    self.assertTrue(compiled.returncode != 0 or linked.returncode != 0, png_name)
                    self.assertIn(table_cell(cell), messages)

    def test_C89(self):
        self.need("gcc", package="gcc")
        self.convert("logo.png")
        c89 = self.run_tool("gcc", "-std=c89", "-c", "logo.c")
        self.assertNotEqual(c89.returncode, 0)
        self.assertIn("1:1: error: C++ style comments are not allowed in ISO C90", c89.stderr)
        for standard in ("c99", "c11", "c17"):
            self.build("gcc", f"-std={standard}", "-Wall", "-Wextra", "-pedantic-errors", "-c", "logo.c")

    def test_ReadmeShowsTheExamples(self):
        blocks = code_blocks(readme_section(), "c")
        examples = sorted(EXAMPLES.glob("*.c"))
        self.assertEqual(len(examples), 3)
        for example in examples:
            self.assertIn(example.read_text(), blocks, example.name)

    def test_PreparingAnImage(self):
        self.need("convert", package="imagemagick")
        recipe = [line for block in code_blocks(readme_section(), "sh") for line in block.splitlines()
                  if line.startswith("convert ")]
        self.assertEqual(len(recipe), 1, "one convert line in the section")
        arguments = recipe[0].split()
        self.assertEqual((arguments[1], arguments[-1]), ("drawing.png", "logo.png"))
        # RGBA: opaque white, transparent white, half-transparent white, an anti-aliased
        # dark edge, light grey, black, yellow, dark red.
        pixels = [(255, 255, 255, 255), (255, 255, 255, 0), (255, 255, 255, 64), (40, 40, 40, 255),
                  (200, 200, 200, 255), (0, 0, 0, 255), (255, 255, 0, 255), (120, 0, 0, 255)]
        png_file.write(self.work / "drawing.png", png_file.Image(8, 1, 4, [bytes(sum(pixels, ()))]))

        def bits(c_file):
            return f"{int(re.findall(r'0x([0-9A-F]{2})', c_file.read_text())[0], 16):08b}"

        # As drawn, every pixel that is not exactly black is set, alpha ignored.
        self.assertEqual(bits(self.convert("logo.png", image=self.work / "drawing.png")), "11111011")
        (self.work / "logo.png").unlink()
        self.build(*arguments)
        self.assertEqual(bits(self.convert("logo.png", image=self.work / "logo.png")), "10001010")


if __name__ == "__main__":
    test = f"Firmware.test_{GROUP}"
    result = unittest.main(argv=[sys.argv[0], test], verbosity=2, exit=False).result
    if result.skipped and result.wasSuccessful():
        print(f"{test} skipped: {result.skipped[0][1]}")
        sys.exit(SKIPPED)
    sys.exit(0 if result.wasSuccessful() else 1)
