#!/usr/bin/env python3
"""The Windows zip as a user unpacks it: the three programs, the README and
the licence at its root, and the web page in web/, byte for byte the built
page, when the build was given one; nothing else.

    windows_zip_test.py ZIP SOURCE_DIR [WEB_PAGE_FOLDER]
"""

import sys
import zipfile
from pathlib import Path

PROGRAMS = ("Dotsmith.exe", "keyprobe.exe", "dotpack.exe")
WEB_FILES = ("index.html", "page.css", "page.js", "worker.js")


def main():
    archive, source = Path(sys.argv[1]), Path(sys.argv[2])
    page = Path(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] else None
    failures = []
    with zipfile.ZipFile(archive) as zip_file:
        names = {name for name in zip_file.namelist() if not name.endswith("/")}
        expected = {*PROGRAMS, "README.md", "LICENSE"}
        if page:
            expected |= {f"web/{name}" for name in WEB_FILES}
        if names != expected:
            failures.append(f"the zip holds {sorted(names)}, not {sorted(expected)}")
        for name in ("README.md", "LICENSE"):
            if name in names and zip_file.read(name) != (source / name).read_bytes():
                failures.append(f"{name} is not the source's")
        for name in PROGRAMS:
            if name in names and not zip_file.read(name).startswith(b"MZ"):
                failures.append(f"{name} is no Windows executable")
        for name in WEB_FILES if page else ():
            if f"web/{name}" in names and zip_file.read(f"web/{name}") != (page / name).read_bytes():
                failures.append(f"web/{name} is not the built page's {name}")
    for failure in failures:
        print("FAIL", failure)
    if not page:
        print("note: built without the web page; the zip holds the programs only")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
