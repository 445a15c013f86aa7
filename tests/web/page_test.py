"""The web page in a real browser against the command line: for a table of
pictures and options set on the page's form, the page's files, messages and
preview are the bytes and pixels the native dotpack writes for the command
line the page shows. The page is opened from file:// and from a server on
127.0.0.1, and must ask the network for nothing.

Usage: page_test.py PAGE_FOLDER NATIVE_DOTPACK [--screenshot FILE]
Exit status 77: skipped (no chromium, no page or no native dotpack)."""

import argparse
import base64
import functools
import http.server
import json
import os
import shlex
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import devtools  # noqa: E402
import png_file  # noqa: E402

SKIP = 77


def gradient(width, height):
    """Brightness rising left to right, a dark disc and a bright bar: thresholds and dithers differ on it."""
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            level = x * 255 // (width - 1)
            if (x - width // 3) ** 2 + (y - height // 2) ** 2 < (height // 3) ** 2:
                level //= 4
            if height // 5 <= y < height // 4:
                level = 250
            row += bytes((level, (level + y * 3) % 256, 255 - level))
        rows.append(bytes(row))
    return png_file.Image(width, height, 3, rows)


def transparent_logo(width, height):
    """An opaque dark frame and cross on a transparent ground."""
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            edge = x < 3 or y < 3 or x >= width - 3 or y >= height - 3 or abs(x - y * width // height) < 2
            row += bytes((20, 40, 60, 255)) if edge else bytes((200, 200, 200, (x * 7) % 120))
        rows.append(bytes(row))
    return png_file.Image(width, height, 4, rows)


def bmp(image):
    """A 24-bit BMP file of an RGB image, rows bottom-up and padded to 4 bytes."""
    stride = (image.width * 3 + 3) // 4 * 4
    rows = b"".join(bytes(b for x in range(image.width) for b in reversed(row[x * 3:x * 3 + 3])).ljust(stride, b"\0")
                    for row in reversed(image.rows))
    info = struct.pack("<IiiHHIIiiII", 40, image.width, image.height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info)) + info + rows


PICTURES = {
    "photo.png": png_file.encode(gradient(96, 48)),
    "photo.bmp": bmp(gradient(70, 50)),
    "logo-alpha.png": png_file.encode(transparent_logo(40, 30)),
}

# (picture, the form's fields, the arguments the page must show, through the browser's decoder)
CASES = [
    ("photo.png", {}, ["--size=128x64"], False),
    ("photo.png", {"dither": "atkinson", "for": "u8g2", "header": True},
     ["--dither=atkinson", "--size=128x64", "--for=u8g2", "--header"], False),
    ("photo.png", {"use-threshold": True, "threshold": "100", "invert": True, "fit": "cover", "format": "xbm"},
     ["--threshold=100", "--invert", "--size=128x64", "--fit=cover", "--format=xbm"], False),
    ("logo-alpha.png", {"size": "", "alpha": "mask", "for": "adafruit-gfx"}, ["--alpha-mask", "--for=adafruit-gfx"],
     False),
    ("photo.png", {"size": "64x32", "rotate": "90", "flip": "horizontal", "layout": "pages", "bit-order": "lsb",
                   "format": "bin", "dither": "floyd-steinberg"},
     ["--dither=floyd-steinberg", "--size=64x32", "--rotate=90", "--flip=horizontal", "--layout=pages",
      "--bit-order=lsb", "--format=bin"], False),
    ("photo.png", {"size": "64x64", "background": "white", "align": "top", "dither": "ordered", "format": "pbm"},
     ["--dither=ordered", "--size=64x64", "--align=top", "--background=white", "--format=pbm"], False),
    ("logo-alpha.png", {"alpha": "white", "storage": "progmem", "name": "splash", "c89": True, "for": "gxepd2"},
     ["--alpha-over=white", "--size=128x64", "--for=gxepd2", "--storage=progmem", "--name=splash", "--c89"], False),
    # BMP files through dotpack's own reader in the page.
    ("photo.bmp", {"dither": "atkinson", "size": "64x48", "format": "xbm"},
     ["--dither=atkinson", "--size=64x48", "--format=xbm"], False),
    # The browser's RGBA of an opaque PNG is the PNG's own: the same bytes through the other source.
    ("photo.png", {"dither": "floyd-steinberg", "size": "100x40", "fit": "stretch"},
     ["--dither=floyd-steinberg", "--size=100x40", "--fit=stretch"], True),
    # Failures: the page shows the command line's own sentence.
    ("photo.png", {"size": "0x0"}, ["--size=0x0"], False),
    ("photo.png", {"size": "128x64", "name": "9lives"}, ["--size=128x64", "--name=9lives"], False),
]
# The cases opened again through the local server.
SERVED_CASES = CASES[:3]


def set_form(browser, fields):
    script = ("(fields) => { document.getElementById('options').reset();"
              " for (const [id, v] of Object.entries(fields)) { const e = document.getElementById(id);"
              " if (e.type === 'checkbox') e.checked = v; else e.value = v; } }")
    browser.evaluate(f"({script})({json_text(fields)})")


def json_text(value):
    return json.dumps(value)


def open_and_wait(browser, name, through_browser):
    before = int(browser.evaluate("document.body.dataset.conversions || '0'"))
    data = base64.b64encode(PICTURES[name]).decode()
    browser.evaluate(f"dotpackPage.open({json_text(name)}, Uint8Array.from(atob('{data}'), c => c.charCodeAt(0)),"
                     f" {json_text(through_browser)})")
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        done = int(browser.evaluate("document.body.dataset.conversions || '0'"))
        if done > before and browser.evaluate("dotpackPage.idle()"):
            return
        time.sleep(0.02)
    raise AssertionError(f"{name}: the page never finished converting")


def page_result(browser):
    return browser.evaluate("""(() => {
      const r = dotpackPage.state.result;
      const hex = (bytes) => Array.from(bytes, b => b.toString(16).padStart(2, '0')).join('');
      return {status: r.status, stderr: r.stderr, stdout: hex(r.stdout),
              files: Object.fromEntries(r.files.map(f => [f.name, hex(f.bytes)])),
              message: document.getElementById('message').textContent,
              command: document.getElementById('command').textContent};
    })()""")


def preview_bits(browser):
    """The preview at zoom 1, white on black, as rows of 0 and 1."""
    return browser.evaluate("""(() => {
      document.getElementById('zoom').value = '1';
      document.getElementById('colours').value = 'white';
      document.getElementById('grid').checked = false;
      document.getElementById('zoom').dispatchEvent(new Event('change'));
      const canvas = document.getElementById('preview');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const rows = [];
      for (let y = 0; y < canvas.height; ++y) {
        let row = '';
        for (let x = 0; x < canvas.width; ++x) row += data[(y * canvas.width + x) * 4] > 127 ? '1' : '0';
        rows.push(row);
      }
      return rows;
    })()""")


def run_native(dotpack, name, arguments):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, name), "wb") as file:
            file.write(PICTURES[name])
        done = subprocess.run([dotpack, *arguments], cwd=folder, capture_output=True)
        files = {}
        for root, _, names in os.walk(folder):
            for written in names:
                path = os.path.join(root, written)
                relative = os.path.relpath(path, folder)
                if relative != name:
                    with open(path, "rb") as file:
                        files[relative] = file.read().hex()
        return {"status": done.returncode, "stderr": done.stderr.decode(), "stdout": done.stdout.hex(),
                "files": files}


def pbm_rows(hex_bytes):
    data = bytes.fromhex(hex_bytes)
    fields = data.split(maxsplit=3)
    width, height = int(fields[1]), int(fields[2])
    # One whitespace byte after the height, then the rows.
    start = data.index(fields[2], len(fields[0]) + len(fields[1])) + len(fields[2]) + 1
    stride = (width + 7) // 8
    return ["".join("1" if data[start + y * stride + x // 8] & (0x80 >> (x % 8)) else "0" for x in range(width))
            for y in range(height)]


def check_case(browser, dotpack, case, where):
    name, fields, expected, through_browser = case
    label = f"{where}: {name} {' '.join(expected)}{' (browser decoder)' if through_browser else ''}"
    set_form(browser, fields)
    open_and_wait(browser, name, through_browser)
    page = page_result(browser)
    failures = []
    shown = shlex.split(page["command"])
    if shown != ["dotpack", *expected, name]:
        failures.append(f"the page shows {page['command']!r}, not dotpack {' '.join(expected)} {name}")
    native = run_native(dotpack, name, [*expected, name])
    for key in ("status", "stderr", "stdout"):
        if page[key] != native[key]:
            failures.append(f"{key}: page {page[key]!r}, command line {native[key]!r}")
    if page["files"] != native["files"]:
        differing = sorted(set(page["files"]) ^ set(native["files"]) |
                           {f for f in page["files"] if page["files"][f] != native["files"].get(f)})
        failures.append(f"files differ: {differing}")
    if page["message"] != native["stderr"]:
        failures.append(f"the page says {page['message']!r}; the command line {native['stderr']!r}")
    if native["status"] == 0:
        pixel_options = [word for word in expected if word.split("=")[0] in (
            "--threshold", "--dither", "--alpha-mask", "--alpha-over", "--invert", "--size", "--fit", "--align",
            "--background", "--rotate", "--flip")]
        pbm = run_native(dotpack, name, [*pixel_options, "--format=pbm", "-o", "expected.pbm", name])
        if preview_bits(browser) != pbm_rows(pbm["files"]["expected.pbm"]):
            failures.append("the preview's pixels are not the command line's")
    return [f"{label}: {failure}" for failure in failures]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return server, thread


def requests_beyond(browser, allowed_prefixes):
    urls = [event["params"]["request"]["url"] for event in browser.events
            if event["method"] == "Network.requestWillBeSent"]
    return [url for url in urls if not url.startswith(tuple(allowed_prefixes))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page")
    parser.add_argument("dotpack")
    parser.add_argument("--screenshot")
    options = parser.parse_args()
    options.dotpack = os.path.abspath(options.dotpack)
    index = os.path.join(options.page, "index.html")
    for needed, what in ((index, "the web page (cmake --workflow --preset web)"),
                         (options.dotpack, "the native dotpack (cmake --workflow --preset linux)")):
        if not os.path.exists(needed):
            print(f"skipped: {needed} is missing; build {what} first")
            return SKIP
    try:
        browser = devtools.Browser()
    except devtools.BrowserMissing as missing:
        print(f"skipped: {missing}")
        return SKIP
    failures = []
    server = None
    try:
        browser.call("Network.enable")
        file_url = "file://" + urllib.parse.quote(os.path.abspath(index))
        browser.open(file_url)
        for case in CASES:
            failures += check_case(browser, options.dotpack, case, "file://")
        if options.screenshot:
            # The README's picture: the sample photograph as the README converts it.
            with open(os.path.join(os.path.dirname(__file__), "..", "..", "examples", "photo.png"), "rb") as file:
                PICTURES["examples-photo.png"] = file.read()
            set_form(browser, {"dither": "atkinson", "for": "u8g2", "header": True, "fit": "cover"})
            open_and_wait(browser, "examples-photo.png", False)
            browser.evaluate("document.getElementById('zoom').value = '4';"
                             "document.getElementById('grid').checked = true;"
                             "document.getElementById('zoom').dispatchEvent(new Event('change'))")
            browser.call("Emulation.setDeviceMetricsOverride", width=1200, height=800, deviceScaleFactor=1,
                         mobile=False)
            browser.screenshot(options.screenshot)
        server, _ = serve(os.path.abspath(options.page))
        served = f"http://127.0.0.1:{server.server_address[1]}/"
        browser.open(served + "index.html")
        for case in SERVED_CASES:
            failures += check_case(browser, options.dotpack, case, "server")
        # file:// for the page itself, blob: and data: for the worker and the downloads.
        failures += [f"the page asked the network for {url}"
                     for url in requests_beyond(browser, ["file://", served, "blob:", "data:"])]
    finally:
        browser.close()
        if server:
            server.shutdown()
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(CASES) + len(SERVED_CASES)} cases, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
