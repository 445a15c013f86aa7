#!/usr/bin/env python3
"""dotpack's --for targets against the compilers firmware is built with: the
C file and its header build with gcc and g++ (C and C++), arm-none-eabi-gcc and
avr-gcc; the array lands in .progmem.data on AVR for the targets whose call
reads flash, in .rodata or .data otherwise; --c89 builds with gcc -std=c89 and
sdcc; and each command of the tables in doc/dotpack.1 and the README runs and
writes the call the table gives.

    dotpack_targets_test.py DOTPACK SOURCE_DIR GROUP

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

DOTPACK = Path(sys.argv[1])
SOURCE = Path(sys.argv[2])
GROUP = sys.argv[3]
sys.path.insert(0, str(SOURCE / "tools"))
import png_file  # noqa: E402

SKIPPED = 77
ENGLISH = dict(os.environ, LC_ALL="C")
FLASH_TARGETS = ["adafruit-gfx", "adafruit-gfx-xbm", "u8g2", "framebuffer", "thingpulse-xbm", "thingpulse-fast",
                 "gxepd2"]
LVGL_TARGETS = ["lvgl8", "lvgl9"]
WIDTH, HEIGHT = 13, 11  # odd sizes: a partial byte a row, a partial page
STRICT_C = ["-std=c99", "-Wall", "-Wextra", "-Werror", "-pedantic-errors"]
STRICT_CXX = ["-std=c++20", "-Wall", "-Wextra", "-Werror"]

# The fields LVGL's headers give the image descriptors (LVGL 8 lv_img_buf.h,
# LVGL 9 lv_image_dsc.h, little-endian), enough to build and read them.
LVGL_HEADERS = {
    "lvgl8": """#include <stdint.h>
#define LV_IMG_CF_INDEXED_1BIT 7
typedef struct {
  uint32_t cf : 5;
  uint32_t always_zero : 3;
  uint32_t reserved : 2;
  uint32_t w : 11;
  uint32_t h : 11;
} lv_img_header_t;
typedef struct {
  lv_img_header_t header;
  uint32_t data_size;
  const uint8_t * data;
} lv_img_dsc_t;
#define PIC_STRIDE_OF(d) (((d).header.w + 7) / 8)
""",
    "lvgl9": """#include <stdint.h>
#define LV_IMAGE_HEADER_MAGIC 0x19
#define LV_COLOR_FORMAT_I1 0x07
typedef struct {
  uint32_t magic : 8;
  uint32_t cf : 8;
  uint32_t flags : 16;
  uint32_t w : 16;
  uint32_t h : 16;
  uint32_t stride : 16;
  uint32_t reserved_2 : 16;
} lv_image_header_t;
typedef struct {
  lv_image_header_t header;
  uint32_t data_size;
  const uint8_t * data;
  const void * reserved;
} lv_image_dsc_t;
#define PIC_STRIDE_OF(d) ((d).header.stride)
""",
}


def picture(path, width=WIDTH, height=HEIGHT):
    """A grey picture whose pixels are set in a pattern that no layout leaves unchanged."""
    rows = [bytes(255 if (x * 7 + y * 3) % 5 < 2 else 0 for x in range(width)) for y in range(height)]
    png_file.write(path, png_file.Image(width, height, 1, rows))


def user_program(target):
    """A program that prints what the header gives: the sizes and every byte the call reads."""
    if target in LVGL_TARGETS:
        return ('#include <stdio.h>\n#include "pic.h"\nint main(void) {\n  unsigned i;\n'
                '  printf("%d %d %u %u", PIC_WIDTH, PIC_HEIGHT, (unsigned)pic.header.w, (unsigned)pic.header.h);\n'
                '  printf(" %u %u", (unsigned)PIC_STRIDE_OF(pic), (unsigned)pic.data_size);\n'
                '  for (i = 0; i < pic.data_size; ++i) printf(" %02X", (unsigned)pic.data[i]);\n'
                '  printf("\\n");\n  return 0;\n}\n')
    return ('#include <stdio.h>\n#include "pic.h"\nint main(void) {\n  unsigned i;\n'
            '  printf("%d %d %u", PIC_WIDTH, PIC_HEIGHT, (unsigned)sizeof pic);\n'
            '  for (i = 0; i < sizeof pic; ++i) printf(" %02X", (unsigned)pic[i]);\n'
            '  printf("\\n");\n  return 0;\n}\n')


def troff_text(text):
    """A line of the manual page's source as it reads."""
    for escape, character in (("\\-", "-"), ("\\(aq", "'"), ("\\&", ""), ("\\:", ""), ("\\e", "\\")):
        text = text.replace(escape, character)
    return text


def manual_table():
    """The rows of the manual page's table of libraries: (library, command, call, on AVR)."""
    source = (SOURCE / "doc" / "dotpack.1").read_text()
    start = source.index(".TS\n")
    body = source[source.index(".\n", start) + 2:source.index(".TE\n", start)]
    body = re.sub(r"T\{\n(.*?)\nT\}", lambda m: m.group(1).replace("\n", " "), body, flags=re.S)
    rows = [troff_text(line).split("@") for line in body.splitlines() if "@" in line]
    return [row for row in rows if row[1].startswith("dotpack ")]


def readme_table():
    text = (SOURCE / "README.md").read_text()
    rows = []
    for line in text.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) == 4 and cells[1].startswith("`dotpack --for="):
            rows.append(cells)
    return rows


def code_spans(cell):
    return re.findall(r"`([^`]+)`", cell)


class Targets(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="dotpack-targets-"))
        self.addCleanup(shutil.rmtree, self.work)
        picture(self.work / "pic.png")
        for target, text in LVGL_HEADERS.items():
            (self.work / target).mkdir()
            (self.work / target / "lvgl.h").write_text(text)

    def need(self, *tools, package):
        for tool in tools:
            if shutil.which(tool) is None:
                self.skipTest(f"{tool} is not installed (Debian package {package})")

    def run_tool(self, *command):
        return subprocess.run([str(part) for part in command], cwd=self.work, capture_output=True, text=True,
                              env=ENGLISH)

    def build(self, *command):
        result = self.run_tool(*command)
        self.assertEqual((result.returncode, result.stderr), (0, ""), " ".join(map(str, command)))
        return result

    def dotpack(self, *options, image="pic.png"):
        result = self.run_tool(DOTPACK, *options, image)
        self.assertEqual((result.returncode, result.stderr), (0, ""), options)

    def includes(self, target):
        return ["-I", target] if target in LVGL_TARGETS else []

    def section_of(self, objdump, obj, symbol):
        table = self.build(objdump, "-t", obj).stdout
        match = re.search(rf"\s(\.[\w.]+)\s+[0-9a-fA-F]+\s+{re.escape(symbol)}$", table, re.M)
        self.assertIsNotNone(match, f"no {symbol} in\n{table}")
        return match.group(1)

    def test_Host(self):
        """Every target, with and without its header, as C and as C++; the header's program reads the bytes."""
        self.need("gcc", "g++", package="g++")
        for target in FLASH_TARGETS + LVGL_TARGETS:
            with self.subTest(target):
                include = self.includes(target)
                self.dotpack(f"--for={target}")
                self.build("gcc", *STRICT_C, *include, "-c", "pic.c", "-o", "alone.o")
                # LVGL 9's descriptors end in fields that differ between its releases, left out: C++ warns.
                cxx = STRICT_CXX + (["-Wno-missing-field-initializers"] if target == "lvgl9" else [])
                self.build("g++", *cxx, *include, "-x", "c++", "-c", "pic.c", "-o", "alone.o")
                self.dotpack(f"--for={target}", "--header")
                (self.work / "main.c").write_text(user_program(target))
                self.build("gcc", *STRICT_C, *include, "main.c", "pic.c", "-o", "c_user")
                self.build("g++", *cxx, *include, "-x", "c++", "main.c", "pic.c", "-o", "cxx_user")
                printed = self.build(self.work / "c_user").stdout
                self.assertEqual(self.build(self.work / "cxx_user").stdout, printed)
                # The bytes are those of --format=bin with the same choices.
                self.dotpack(f"--for={target}", "--format=bin", "-o", "raw.bin")
                raw = (self.work / "raw.bin").read_bytes()
                values = printed.split()
                if target in LVGL_TARGETS:
                    stride = (WIDTH + 7) // 8
                    self.assertEqual(values[:6], [str(WIDTH), str(HEIGHT), str(WIDTH), str(HEIGHT), str(stride),
                                                  str(8 + stride * HEIGHT)])
                    self.assertEqual(bytes(int(v, 16) for v in values[6:]), b"\0\0\0\xff\xff\xff\xff\xff" + raw)
                else:
                    self.assertEqual(values[:3], [str(WIDTH), str(HEIGHT), str(len(raw))])
                    self.assertEqual(bytes(int(v, 16) for v in values[3:]), raw)

    def test_CortexM(self):
        """const data is flash on a Cortex-M: every target's array in .rodata."""
        self.need("arm-none-eabi-gcc", "arm-none-eabi-objdump", package="gcc-arm-none-eabi")
        for target in FLASH_TARGETS + LVGL_TARGETS:
            for header in ([], ["--header"]):
                with self.subTest(target=target, header=header):
                    self.dotpack(f"--for={target}", *header)
                    self.build("arm-none-eabi-gcc", "-mcpu=cortex-m3", "-mthumb", "-Os", *STRICT_C,
                               *self.includes(target), "-c", "pic.c", "-o", "pic.o")
                    for symbol in (["pic_map", "pic"] if target in LVGL_TARGETS else ["pic"]):
                        self.assertEqual(self.section_of("arm-none-eabi-objdump", "pic.o", symbol), ".rodata")

    def test_Avr(self):
        """On AVR the calls that read through pgm_read_byte get their array in flash; const alone stays in RAM."""
        self.need("avr-gcc", "avr-objdump", "avr-nm", package="gcc-avr")
        if not Path("/usr/lib/avr/include/avr/pgmspace.h").is_file():
            self.skipTest("avr-libc is not installed (Debian package avr-libc)")
        atmega = ["avr-gcc", "-mmcu=atmega2560", "-Os", *STRICT_C]
        cases = [([f"--for={target}"], ".progmem.data") for target in FLASH_TARGETS]
        cases += [(["--storage=progmem"], ".progmem.data"), (["--storage=const"], ".rodata"),
                  (["--storage=plain"], ".data"), (["--for=adafruit-gfx", "--storage=plain"], ".data"),
                  (["--format=xbm", "--storage=progmem"], ".progmem.data")]
        for options, section in cases:
            for header in ([], ["--header"]):
                if "--format=xbm" in options and header:
                    continue
                with self.subTest(options=options, header=header):
                    xbm = "--format=xbm" in options
                    self.dotpack(*options, *header)
                    source = "pic.c"
                    if xbm:
                        # An X bitmap's array is static: read where it is included.
                        source = "uses_xbm.c"
                        (self.work / source).write_text(
                            '#include "pic.xbm"\n'
                            "int main(void) { return pgm_read_byte(&pic_bits[1]) + pic_width + pic_height; }\n")
                    self.build(*atmega, "-c", source, "-o", "pic.o")
                    symbol = "pic_bits" if xbm else "pic"
                    self.assertEqual(self.section_of("avr-objdump", "pic.o", symbol), section)
                    if section == ".progmem.data" and not xbm:
                        # Linked, the flash array is in the program's text and nm calls it read-only data.
                        (self.work / "main.c").write_text(
                            "#include <avr/pgmspace.h>\n"
                            f"extern const unsigned char {symbol}[];\n"
                            f"int main(void) {{ return pgm_read_byte(&{symbol}[1]); }}\n")
                        self.build(*atmega, "main.c", "pic.o", "-o", "firmware.elf")
                        kinds = {line.split()[-1]: line.split()[-2]
                                 for line in self.build("avr-nm", "firmware.elf").stdout.splitlines()}
                        self.assertIn(kinds[symbol], ("T", "t"), symbol)
        # What const says of itself.
        self.dotpack("--storage=const")
        self.assertIn("copied into RAM on AVR", (self.work / "pic.c").read_text())

    def test_Esp8266(self):
        """The ESP8266 core's own <pgmspace.h> is the one included there: built with a stand-in of it."""
        self.need("gcc", package="gcc")
        (self.work / "esp8266").mkdir()
        (self.work / "esp8266" / "pgmspace.h").write_text(
            '#define PROGMEM __attribute__((section(".irom.text")))\n')
        for target in FLASH_TARGETS:
            for header in ([], ["--header"]):
                with self.subTest(target=target, header=header):
                    self.dotpack(f"--for={target}", *header)
                    self.build("gcc", *STRICT_C, "-DESP8266", "-I", "esp8266", "-c", "pic.c", "-o", "pic.o")
                    self.assertEqual(self.section_of("objdump", "pic.o", "pic"), ".irom.text")

    def test_C89(self):
        """--c89 builds with gcc -std=c89 and with sdcc's C89, for every target whose call C89 can take."""
        self.need("gcc", package="gcc")
        self.dotpack()
        refused = self.run_tool("gcc", "-std=c89", "-pedantic-errors", "-c", "pic.c")
        self.assertIn("C++ style comments are not allowed in ISO C90", refused.stderr)
        for options in [[], ["--storage=const"], ["--storage=progmem"], ["--header"], ["--format=xbm"]] + \
                [[f"--for={target}"] for target in FLASH_TARGETS] + [[f"--for={t}", "--header"] for t in FLASH_TARGETS]:
            with self.subTest(options=options):
                source = "pic.xbm.c" if "--format=xbm" in options else "pic.c"
                self.dotpack("--c89", *options, "-o", source)
                self.build("gcc", "-std=c89", "-Wall", "-Wextra", "-Werror", "-Wno-unused", "-pedantic-errors", "-c",
                           source)
                if shutil.which("sdcc"):
                    self.build("sdcc", "-mmcs51", "--std-c89", "-c", source)

    def test_Mcs51Const(self):
        """const puts the array in the 8051's code memory (SDCC's CONST area), plain in its small RAM."""
        self.need("sdcc", package="sdcc")

        def area(rel_file, symbol):
            current = None
            for line in (self.work / rel_file).read_text().splitlines():
                fields = line.split()
                if fields[:1] == ["A"]:
                    current = fields[1]
                elif fields[:2] == ["S", symbol] and fields[2].startswith("Def"):
                    return current
            self.fail(f"{symbol} is not defined in {rel_file}")

        for storage, expected in (("const", "CONST"), ("progmem", "CONST"), ("plain", "DSEG")):
            with self.subTest(storage):
                self.dotpack("--c89", f"--storage={storage}")
                self.build("sdcc", "-mmcs51", "--std-c89", "-c", "pic.c")
                self.assertEqual(area("pic.rel", "_pic"), expected)

    def test_Frames(self):
        """A table of frames for every target builds with gcc and g++, and for the flash targets with avr-gcc
        into flash; each frame pic[i] holds the bytes of --format=bin for its picture; a GIF's delays too."""
        self.need("gcc", "g++", package="g++")
        second = self.work / "pic2.png"
        rows = [bytes(255 if (x * 5 + y) % 3 == 0 else 0 for x in range(WIDTH)) for y in range(HEIGHT)]
        png_file.write(second, png_file.Image(WIDTH, HEIGHT, 1, rows))
        avr = shutil.which("avr-gcc") and Path("/usr/lib/avr/include/avr/pgmspace.h").is_file()
        for target in FLASH_TARGETS + LVGL_TARGETS:
            with self.subTest(target):
                include = self.includes(target)
                lvgl = target in LVGL_TARGETS
                self.dotpack("--frames", f"--for={target}", "--header", "pic.png", image="pic2.png")
                frame = "pic[i].data[j]" if lvgl else "pic[i][j]"
                count = "pic[i].data_size" if lvgl else "sizeof pic[i]"
                (self.work / "main.c").write_text(
                    '#include <stdio.h>\n#include "pic.h"\nint main(void) {\n  unsigned i, j;\n'
                    '  printf("%d %d", PIC_FRAMES, PIC_FRAME_BYTES);\n'
                    f'  for (i = 0; i < PIC_FRAMES; ++i)\n    for (j = 0; j < {count}; ++j) '
                    f'printf(" %02X", (unsigned){frame});\n'
                    '  printf("\\n");\n  return 0;\n}\n')
                cxx = STRICT_CXX + (["-Wno-missing-field-initializers"] if target == "lvgl9" else [])
                self.build("gcc", *STRICT_C, *include, "main.c", "pic.c", "-o", "c_user")
                self.build("g++", *cxx, *include, "-x", "c++", "main.c", "pic.c", "-o", "cxx_user")
                printed = self.build(self.work / "c_user").stdout
                self.assertEqual(self.build(self.work / "cxx_user").stdout, printed)
                expected = b""
                for image in ("pic.png", "pic2.png"):
                    self.dotpack(f"--for={target}", "--format=bin", "-o", "raw.bin", image=image)
                    expected += (b"\0\0\0\xff\xff\xff\xff\xff" if lvgl else b"") + (self.work / "raw.bin").read_bytes()
                values = printed.split()
                self.assertEqual(values[:2], ["2", str(len(expected) // 2)])
                self.assertEqual(bytes(int(v, 16) for v in values[2:]), expected)
                if avr and not lvgl:
                    self.build("avr-gcc", "-mmcu=atmega2560", "-Os", *STRICT_C, "-c", "pic.c", "-o", "pic.o")
                    self.assertEqual(self.section_of("avr-objdump", "pic.o", "pic"), ".progmem.data")
        convert = shutil.which("convert")
        if convert is None:
            self.skipTest("ImageMagick's convert is not installed (Debian package imagemagick): no GIF delays built")
        self.build(convert, "-delay", "10", "pic.png", "-delay", "35", "pic2.png", "anim.gif")
        result = self.run_tool(DOTPACK, "--frames", "--for=u8g2", "--header", "anim.gif")
        if "this build reads" in result.stderr:
            self.skipTest("this build has no GIF reader")
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        (self.work / "main.c").write_text(
            '#include <stdio.h>\n#include "anim.h"\nint main(void) {\n'
            '  printf("%lu %lu %u\\n", anim_delays[0], anim_delays[1], (unsigned)sizeof anim[1]);\n  return 0;\n}\n')
        self.build("gcc", *STRICT_C, "main.c", "anim.c", "-o", "delays")
        self.assertEqual(self.build(self.work / "delays").stdout.split(),
                         ["100", "350", str((WIDTH + 7) // 8 * HEIGHT)])
        if avr:
            self.build("avr-gcc", "-mmcu=atmega2560", "-Os", *STRICT_C, "-c", "anim.c", "-o", "anim.o")

    def check_table(self, rows, where):
        self.assertGreaterEqual(len(rows), 9, f"the table of libraries in {where}")
        targets = set()
        for library, command, *calls in rows:
            with self.subTest(library=library, where=where):
                arguments = command.strip("`").split()
                self.assertEqual(arguments[0], "dotpack")
                targets.update(a.split("=", 1)[1] for a in arguments if a.startswith("--for="))
                images = [a for a in arguments if a.endswith(".png")]
                self.assertEqual(len(images), 1, command)
                picture(self.work / images[0], 20, 12)
                result = self.run_tool(DOTPACK, *arguments[1:])
                self.assertEqual((result.returncode, result.stderr), (0, ""), command)
                stem = images[0][:-4]
                written = "".join(path.read_text() for path in self.work.glob(f"{stem}.[ch]"))
                spans = [span for cell in calls for span in (code_spans(cell) if "`" in cell else [cell])
                         if span.endswith(");")]
                self.assertTrue(spans, f"no call in the row of {library}")
                for call in spans:
                    self.assertIn(call, written, command)
                for path in self.work.glob(f"{stem}.[ch]"):
                    path.unlink()
        self.assertEqual(targets, set(FLASH_TARGETS + LVGL_TARGETS), where)

    def test_Names(self):
        """dotpack's targets are those this test knows, and those dotsmith_add_bitmap's FOR takes."""
        refused = self.run_tool(DOTPACK, "--for=none", "pic.png")
        self.assertEqual(refused.returncode, 2)
        names = re.findall(r"'([a-z0-9-]+)'", refused.stderr.split("valid arguments:")[1].splitlines()[0])
        self.assertEqual(sorted(names), sorted(FLASH_TARGETS + LVGL_TARGETS))
        module = (SOURCE / "cmake" / "DotsmithAddBitmap.cmake").read_text()
        self.assertEqual(re.search(r"set\(choices_FOR ([^)]*)\)", module).group(1).split(), names)

    def test_ManualTable(self):
        self.check_table([[troff_text(cell).strip() for cell in row] for row in manual_table()], "doc/dotpack.1")

    def test_ReadmeTable(self):
        self.check_table(readme_table(), "README.md")


if __name__ == "__main__":
    test = f"Targets.test_{GROUP}"
    result = unittest.main(argv=[sys.argv[0], test], verbosity=2, exit=False).result
    if result.skipped and result.wasSuccessful():
        print(f"{test} skipped: {result.skipped[0][1]}")
        sys.exit(SKIPPED)
    sys.exit(0 if result.wasSuccessful() else 1)
