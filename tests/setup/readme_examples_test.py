#!/usr/bin/env python3
"""The README's commands after "Try it", run as a reader would run them: each
`sh` block in a scratch copy of examples/ against the dotpack and Dotsmith just
built, checked to succeed and to write the files its `# writes ...` comment
names; the install line, the CMake package's lines and the recipes' C and CMake
parts built with the compilers installed here (gcc, avr-gcc, arm-none-eabi-gcc).

    readme_examples_test.py DOTPACK DOTSMITH SOURCE_DIR BUILD_DIR VERSION GROUP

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

DOTPACK, DOTSMITH, SOURCE, BUILD = (Path(argument).absolute() for argument in sys.argv[1:5])
VERSION, GROUP = sys.argv[5], sys.argv[6]

SKIPPED = 77
ENGLISH = dict(os.environ, LC_ALL="C")
HALF_BLOCKS = set("▀▄█")

# Blocks that are not run, by their first line, and why; what of them can be
# checked here is checked in test_Commands.
NOT_RUN = {
    "tools/package": "builds the whole project again and installs into the system; tools/check-fresh-debian "
                     "runs it on a fresh Debian 12, and the debian_package tests build the same .deb with cpack",
}


def readme():
    return (SOURCE / "README.md").read_text()


def section(heading):
    """The text under a heading ("## X" or "### X"), up to the next heading of its level or above."""
    text = readme()
    level = heading.split()[0]
    start = text.index(f"\n{heading}\n")
    ends = [match.start() for match in re.finditer(r"^#{2,%d} " % len(level), text[start + 1:], re.M)][1:]
    return text[start:start + 1 + ends[0]] if ends else text[start:]


def code_blocks(text, language):
    return [block for block in re.findall(rf"^```{language}\n(.*?)^```", text, re.M | re.S)]


def later_shell_blocks():
    """The README's sh blocks after the two of "Try it", which readme_commands_test checks."""
    blocks = code_blocks(readme(), "sh")
    try_it = code_blocks(section("## Try it"), "sh")
    assert blocks[:2] == try_it and len(try_it) == 2, "the first two sh blocks are those of Try it"
    return blocks[2:]


def written_files(block):
    """The files a block's comments say it writes: "# ... writes A, B and C"."""
    files = []
    for comment in re.findall(r"#([^\n]*)", block):
        match = re.search(r"\bwrites (.+)$", comment)
        if match:
            files += [name.strip().strip("`") for name in re.split(r",| and ", match.group(1)) if name.strip()]
    return files


def draw_call(text, library_call):
    """The one draw call of a recipe's prose that starts with library_call, e.g. "display.drawBitmap(" """
    calls = re.findall(rf"`({re.escape(library_call)}[^`]*\);)`", text)
    assert len(calls) == 1, f"one {library_call} call in the recipe: {calls}"
    return calls[0]


class Readme(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="dotsmith-readme-"))
        self.addCleanup(shutil.rmtree, self.work)
        self.home = self.work / "home"
        self.home.mkdir()
        programs = self.work / "programs"
        programs.mkdir()
        for program in (DOTPACK, DOTSMITH):
            (programs / program.name).symlink_to(program)
        self.environment = dict(ENGLISH, HOME=str(self.home), PATH=f"{programs}{os.pathsep}{os.environ['PATH']}")

    def need(self, *tools, package):
        for tool in tools:
            if shutil.which(tool) is None:
                self.skipTest(f"{tool} is not installed (Debian package {package})")

    def run_in(self, folder, *command, **options):
        return subprocess.run([str(part) for part in command], cwd=folder, capture_output=True, text=True,
                              env=self.environment, **options)

    def build(self, folder, *command):
        result = self.run_in(folder, *command)
        self.assertEqual(result.returncode, 0, f"{' '.join(map(str, command))}\n{result.stdout}\n{result.stderr}")
        return result

    def scratch_copy(self, name):
        """A folder holding a copy of examples/, as the README's commands expect."""
        folder = self.work / name
        shutil.copytree(SOURCE / "examples", folder / "examples")
        return folder

    def run_block(self, block, name):
        """Runs one sh block in its own scratch copy; checks it succeeds and writes what it says."""
        folder = self.scratch_copy(name)
        files = written_files(block)
        self.assertTrue(files, f"the block says what it writes:\n{block}")
        for file in files:
            self.assertFalse((folder / file).exists(), f"{file} is there before the block runs")
        result = self.run_in(folder, "bash", "-e", "-o", "pipefail", "-c", block)
        self.assertEqual(result.returncode, 0, f"{block}\n{result.stderr}")
        for file in files:
            path = folder / file
            self.assertTrue(path.is_file() and path.stat().st_size > 0, f"{block}\ndid not write {file}")
        if "draws it on the terminal" in block:
            self.assertTrue(HALF_BLOCKS & set(result.stdout), f"{block}\ndrew nothing")
        return folder

    def installed_prefix(self):
        """Runs the README's install line for a build without a package, against this build."""
        lines = re.findall(r"`(cmake --install build/programs --prefix [^`]+)`", section("## Install"))
        self.assertEqual(len(lines), 1, "one cmake --install line in Install")
        # This build stands in for build/programs: the same install rules, with the tests besides.
        self.build(self.work, "bash", "-c", lines[0].replace("build/programs", str(BUILD), 1))
        prefix = self.home / ".local"
        for installed in ("bin/dotpack", "bin/Dotsmith", "bin/keyprobe", "lib/cmake/Dotsmith/DotsmithConfig.cmake"):
            self.assertTrue((prefix / installed).is_file(), installed)
        return prefix

    def configure_and_build(self, project, prefix, *definitions):
        self.build(project, "cmake", "-S", ".", "-B", "build", "-G", "Unix Makefiles",
                   f"-DCMAKE_PREFIX_PATH={prefix}", *definitions)
        self.build(project, "cmake", "--build", "build")
        return project / "build"

    def assert_in_header(self, header, call):
        """The call the README shows is the one the header writes, at x, y."""
        self.assertIn(re.sub(r"\(0, 0, ", "(x, y, ", call), header.read_text())

    def placement(self, readelf, folder, elf_file, symbol):
        """(section name, whether it is writable) of a symbol."""
        sections = {}
        for line in self.build(folder, readelf, "-SW", elf_file).stdout.splitlines():
            match = re.match(r"\s*\[\s*(\d+)\]\s+(\S+)\s+\S+\s+\S+\s+\S+\s+\S+\s+\S+\s+([A-Z]*)\s", line)
            if match:
                sections[match.group(1)] = (match.group(2), "W" in match.group(3))
        for line in self.build(folder, readelf, "-sW", elf_file).stdout.splitlines():
            fields = line.split()
            if len(fields) == 8 and fields[7] == symbol:
                return sections[fields[6]]
        self.fail(f"no symbol {symbol} in {elf_file}")

    def need_avr(self):
        self.need("avr-gcc", "avr-g++", package="gcc-avr")
        self.need("avr-readelf", package="binutils-avr")
        if not Path("/usr/lib/avr/include/avr/pgmspace.h").is_file():
            self.skipTest("avr-libc is not installed (Debian package avr-libc)")

    def need_arm_newlib(self):
        self.need("arm-none-eabi-gcc", "arm-none-eabi-readelf", package="gcc-arm-none-eabi")
        library = self.run_in(self.work, "arm-none-eabi-gcc", "-print-file-name=libc.a").stdout.strip()
        if library == "libc.a":
            self.skipTest("newlib for arm-none-eabi is not installed (Debian package libnewlib-arm-none-eabi)")

    def test_Commands(self):
        blocks = later_shell_blocks()
        self.assertGreaterEqual(len(blocks), 4, "the README's examples and recipes")
        for number, block in enumerate(blocks):
            first_line = block.splitlines()[0]
            with self.subTest(first_line):
                if first_line in NOT_RUN:
                    print(f"not run: {first_line}: {NOT_RUN[first_line]}")
                    # The file names it gives are this version's.
                    for name in re.findall(r"dotsmith[_-]([0-9.]+)_amd64\.deb", block):
                        self.assertEqual(name, VERSION, block)
                    # ...and the fresh-machine check runs it word for word.
                    check = (SOURCE / "tools" / "check-fresh-debian").read_text()
                    self.assertIn(" && ".join(block.strip().splitlines()),
                                  re.findall(r"^command[0-9]+='(.*)'$", check, re.M))
                    continue
                self.run_block(block, f"block{number}")
        # The packages the Install section names are this version's too.
        package_names = r"dotsmith[_-]([0-9][0-9.]*[0-9])[_-](?:amd64\.deb|win32\.zip)"
        for version in re.findall(package_names, section("## Install")):
            self.assertEqual(version, VERSION)

    def test_CMakePackage(self):
        self.need("gcc", package="gcc")
        self.need("make", package="make")
        prefix = self.installed_prefix()
        lines = code_blocks(section("## The CMake package"), "cmake")
        self.assertEqual(len(lines), 1)
        project = self.work / "project"
        (project / "assets").mkdir(parents=True)
        shutil.copyfile(SOURCE / "examples" / "logo.png", project / "assets" / "logo.png")
        (project / "CMakeLists.txt").write_text("cmake_minimum_required(VERSION 3.25)\nproject(firmware C)\n"
                                                + lines[0])
        (project / "main.c").write_text(
            '#include <stdio.h>\n#include "logo.h"\n'
            'int main(void) {\n'
            '  printf("%d %d %d %u\\n", LOGO_WIDTH, LOGO_HEIGHT, LOGO_STRIDE, (unsigned)sizeof logo);\n'
            '  return 0;\n}\n')
        build = self.configure_and_build(project, prefix)
        self.assertEqual(self.build(build, build / "firmware").stdout, "128 64 16 1024\n")
        header = next(build.rglob("logo.h"))
        self.assertIn("u8g2.drawXBMP(x, y, LOGO_WIDTH, LOGO_HEIGHT, logo);", header.read_text())

    def test_Arduino(self):
        self.need_avr()
        recipe = section("### Arduino IDE: convert once, commit the header")
        blocks = code_blocks(recipe, "sh")
        self.assertEqual(len(blocks), 1)
        folder = self.run_block(blocks[0], "arduino")
        sketch = folder / "MySketch"
        self.assert_in_header(sketch / "logo.h", draw_call(recipe, "display.drawBitmap("))
        # The header serves the sketch's C++; the array stays in the ATmega328P's flash.
        (sketch / "sketch.cpp").write_text('#include "logo.h"\n'
                                           'const unsigned char *bitmap() { return logo; }\n'
                                           'int area() { return LOGO_WIDTH * LOGO_HEIGHT; }\n')
        atmega = ("-mmcu=atmega328p", "-Os", "-Wall", "-Wextra", "-Werror")
        self.build(sketch, "avr-g++", *atmega, "-c", "sketch.cpp")
        self.build(sketch, "avr-gcc", *atmega, "-std=c99", "-c", "logo.c")
        section_name, writable = self.placement("avr-readelf", sketch, "logo.o", "logo")
        self.assertTrue(section_name.startswith(".progmem") and not writable, section_name)

    def test_PlatformIO(self):
        self.need_avr()
        self.need("arm-none-eabi-gcc", "arm-none-eabi-readelf", package="gcc-arm-none-eabi")
        self.need("g++", package="g++")
        recipe = section("### PlatformIO")
        blocks = code_blocks(recipe, "sh")
        self.assertEqual(len(blocks), 1)
        source = self.run_block(blocks[0], "platformio") / "src"
        self.assert_in_header(source / "splash.h", draw_call(recipe, "u8g2.drawXBMP("))
        (source / "main.cpp").write_text('#include "splash.h"\n'
                                         'int main() { return splash[SPLASH_STRIDE * SPLASH_HEIGHT - 1]; }\n')
        self.build(source, "g++", "-std=c++17", "-Wall", "-Wextra", "-Werror", "-c", "main.cpp")
        for compiler, readelf, flags, expected in (
                ("avr-gcc", "avr-readelf", ["-mmcu=atmega328p"], ".progmem"),
                ("arm-none-eabi-gcc", "arm-none-eabi-readelf", ["-mcpu=cortex-m4", "-mthumb"], ".rodata")):
            with self.subTest(compiler):
                self.build(source, compiler, *flags, "-Os", "-std=c99", "-Wall", "-Werror", "-c", "splash.c",
                           "-o", f"{compiler}.o")
                section_name, writable = self.placement(readelf, source, f"{compiler}.o", "splash")
                self.assertTrue(section_name.startswith(expected) and not writable, section_name)

    def test_EspIdf(self):
        self.need("gcc", package="gcc")
        self.need("make", package="make")
        prefix = self.installed_prefix()
        blocks = code_blocks(section("### ESP-IDF: the CMake package in a component"), "cmake")
        self.assertEqual(len(blocks), 1)
        register = 'idf_component_register(SRCS "main.c" INCLUDE_DIRS ".")\n'
        self.assertTrue(blocks[0].startswith(register), blocks[0])
        # ESP-IDF is not here: a static library takes the component's place.
        component = blocks[0].replace(register, "add_library(main STATIC main.c)\nset(COMPONENT_LIB main)\n")
        project = self.work / "project"
        (project / "main").mkdir(parents=True)
        (project / "CMakeLists.txt").write_text("cmake_minimum_required(VERSION 3.25)\nproject(app C)\n"
                                                "add_subdirectory(main)\n"
                                                "add_executable(app app.c)\ntarget_link_libraries(app main)\n")
        (project / "app.c").write_text("int picture_bytes(void);\nint main(void) { return picture_bytes() != 1024; }\n")
        (project / "main" / "CMakeLists.txt").write_text(component)
        (project / "main" / "main.c").write_text('#include "logo.h"\n'
                                                 'int picture_bytes(void) { return (int)sizeof logo; }\n')
        shutil.copyfile(SOURCE / "examples" / "logo.png", project / "main" / "logo.png")
        # A root path that holds nothing, as a toolchain's: NO_CMAKE_FIND_ROOT_PATH looks past it.
        (self.work / "board-root").mkdir()
        build = self.configure_and_build(project, prefix, "-DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY",
                                         f"-DCMAKE_FIND_ROOT_PATH={self.work / 'board-root'}")
        self.build(build, build / "app")

    def test_Stm32(self):
        self.need_arm_newlib()
        self.need("make", package="make")
        prefix = self.installed_prefix()
        blocks = code_blocks(section("### STM32 and other CMake projects with arm-none-eabi-gcc"), "cmake")
        self.assertEqual(len(blocks), 1)
        project = self.work / "project"
        (project / "assets").mkdir(parents=True)
        shutil.copyfile(SOURCE / "examples" / "logo.png", project / "assets" / "logo.png")
        (project / "CMakeLists.txt").write_text("cmake_minimum_required(VERSION 3.25)\nproject(firmware C)\n"
                                                "add_executable(${CMAKE_PROJECT_NAME} main.c)\n" + blocks[0])
        (project / "main.c").write_text('#include "logo.h"\n'
                                        'int main(void) { return logo[LOGO_STRIDE * LOGO_HEIGHT - 1]; }\n')
        (self.work / "board-root").mkdir()
        toolchain = self.work / "cortex-m3.cmake"
        toolchain.write_text("set(CMAKE_SYSTEM_NAME Generic)\nset(CMAKE_SYSTEM_PROCESSOR arm)\n"
                             "set(CMAKE_C_COMPILER arm-none-eabi-gcc)\n"
                             'set(CMAKE_C_FLAGS_INIT "-mcpu=cortex-m3 -mthumb")\n'
                             'set(CMAKE_EXE_LINKER_FLAGS_INIT "-specs=nosys.specs")\n'
                             f"set(CMAKE_FIND_ROOT_PATH {self.work / 'board-root'})\n"
                             "set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)\n"
                             "set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)\n")
        build = self.configure_and_build(project, prefix, f"-DCMAKE_TOOLCHAIN_FILE={toolchain}")
        section_name, writable = self.placement("arm-none-eabi-readelf", build, "firmware", "logo")
        self.assertEqual((section_name, writable), (".rodata", False))


if __name__ == "__main__":
    test = f"Readme.test_{GROUP}"
    result = unittest.main(argv=[sys.argv[0], test], verbosity=2, exit=False).result
    if result.skipped and result.wasSuccessful():
        print(f"{test} skipped: {result.skipped[0][1]}")
        sys.exit(SKIPPED)
    sys.exit(0 if result.wasSuccessful() else 1)
