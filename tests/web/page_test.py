"""The web page in a real browser against the command line: for a table of
pictures and options set on the page's form, the page's files, messages and
preview are the bytes and pixels the native dotpack writes for the command
line the page shows. The page is opened from file:// and from a server on
127.0.0.1, and must ask the network for nothing.

Usage: page_test.py GROUP PAGE_FOLDER NATIVE_DOTPACK [--screenshot FILE]
Exit status 77: skipped (no chromium, no page or no native dotpack)."""

import argparse
import base64
import functools
import http.server
import json
import os
import shlex
import shutil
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


def imagemagick():
    """ImageMagick's convert, which writes the GIF, WebP and JPEG files the browser decodes; None where missing."""
    return shutil.which("convert")


def converted(sources, arguments, suffix):
    """PNG pictures made into one file of another format by ImageMagick."""
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for index, data in enumerate(sources):
            paths.append(os.path.join(folder, f"in{index}.png"))
            with open(paths[-1], "wb") as file:
                file.write(data)
        out = os.path.join(folder, "out" + suffix)
        subprocess.run([imagemagick(), *arguments[0], *paths, *arguments[1], out], check=True, capture_output=True)
        with open(out, "rb") as file:
            return file.read()


PICTURES = {
    "photo.png": png_file.encode(gradient(96, 48)),
    "photo.bmp": bmp(gradient(70, 50)),
    "logo-alpha.png": png_file.encode(transparent_logo(40, 30)),
    "wide.png": png_file.encode(gradient(120, 40)),
}
# Cut within its image data: the reader's own failure.
PICTURES["cut.png"] = PICTURES["photo.png"][:len(PICTURES["photo.png"]) // 2]


def browser_decoded_pictures():
    """An animation and stills that the page hands to the browser's decoders."""
    still = gradient(60, 30)
    upside_down = png_file.Image(still.width, still.height, still.channels, still.rows[::-1])
    frames = [png_file.encode(picture) for picture in (still, transparent_logo(60, 30), upside_down)]
    return {
        "anim.gif": converted(frames, (["-delay", "20", "-dispose", "background"], ["-loop", "0"]), ".gif"),
        "photo.webp": converted([PICTURES["photo.png"]], ([], ["-define", "webp:lossless=true"]), ".webp"),
        "photo.jpg": converted([PICTURES["photo.png"]], ([], ["-quality", "92", "-sampling-factor", "1x1"]), ".jpg"),
    }


TYPES = {".png": "image/png", ".bmp": "image/bmp", ".gif": "image/gif", ".webp": "image/webp", ".jpg": "image/jpeg"}

# (pictures, the form's fields, the arguments the page must show, through the browser's decoder)
TABLE = [
    (["photo.png"], {}, ["--size=128x64"], False),
    (["photo.png"], {"dither": "atkinson", "for": "u8g2", "header": True},
     ["--dither=atkinson", "--size=128x64", "--for=u8g2", "--header"], False),
    (["photo.png"], {"use-threshold": True, "threshold": "100", "invert": True, "fit": "cover", "format": "xbm"},
     ["--threshold=100", "--invert", "--size=128x64", "--fit=cover", "--format=xbm"], False),
    (["logo-alpha.png"], {"size": "", "alpha": "mask", "for": "adafruit-gfx"}, ["--alpha-mask", "--for=adafruit-gfx"],
     False),
    (["logo-alpha.png"], {"size": "", "alpha": "mask", "mask-level": "40", "terminal": True},
     ["--alpha-mask=40", "--preview"], False),
    (["photo.png"], {"size": "64x32", "rotate": "90", "flip": "horizontal", "layout": "pages", "bit-order": "lsb",
                     "format": "bin", "dither": "floyd-steinberg"},
     ["--dither=floyd-steinberg", "--size=64x32", "--rotate=90", "--flip=horizontal", "--layout=pages",
      "--bit-order=lsb", "--format=bin"], False),
    (["photo.png"], {"size": "64x64", "background": "white", "align": "top", "dither": "ordered", "format": "pbm"},
     ["--dither=ordered", "--size=64x64", "--align=top", "--background=white", "--format=pbm"], False),
    (["logo-alpha.png"], {"alpha": "white", "storage": "progmem", "name": "splash", "c89": True, "for": "gxepd2"},
     ["--alpha-over=white", "--size=128x64", "--for=gxepd2", "--storage=progmem", "--name=splash", "--c89"], False),
    # Warnings shown, then asked away.
    (["logo-alpha.png", "photo.png"], {"size": ""}, [], False),
    (["logo-alpha.png", "photo.png"], {"size": "", "quiet": True, "output": "out/"}, ["--quiet", "--output=out/"],
     False),
    # One table of several pictures' frames, drawn on the terminal.
    (["photo.png", "wide.png", "logo-alpha.png"], {"size": "48x24", "dither": "atkinson", "frames": True,
                                                   "terminal": True, "output": "walk.c"},
     ["--dither=atkinson", "--size=48x24", "--frames", "--preview", "--output=walk.c"], False),
    # BMP files through dotpack's own reader in the page.
    (["photo.bmp"], {"dither": "atkinson", "size": "64x48", "format": "xbm"},
     ["--dither=atkinson", "--size=64x48", "--format=xbm"], False),
    # The browser's RGBA of an opaque PNG is the PNG's own: the same bytes through the other source.
    (["photo.png"], {"dither": "floyd-steinberg", "size": "100x40", "fit": "stretch"},
     ["--dither=floyd-steinberg", "--size=100x40", "--fit=stretch"], True),
    # Failures: the page shows the command line's own sentence.
    (["photo.png"], {"size": "0x0"}, ["--size=0x0"], False),
    (["photo.png"], {"size": "128x64", "name": "9lives"}, ["--size=128x64", "--name=9lives"], False),
    (["photo.png", "wide.png"], {"size": "", "frames": True}, ["--frames"], False),
    (["cut.png", "photo.png"], {"dither": "atkinson"}, ["--dither=atkinson", "--size=128x64"], False),
]
# The cases opened again through the local server.
SERVED = TABLE[:3]

# Pictures of other formats, decoded by the browser on the page and by Debian's decoders on the command line.
BROWSER_DECODED = [
    (["anim.gif"], {"size": "64x32", "frames": True, "dither": "atkinson"},
     ["--dither=atkinson", "--size=64x32", "--frames"], False),
    (["anim.gif"], {"size": "", "alpha": "mask", "format": "xbm"}, ["--alpha-mask", "--format=xbm"], False),
    (["photo.webp"], {"dither": "floyd-steinberg", "for": "u8g2"}, ["--dither=floyd-steinberg", "--size=128x64",
                                                                      "--for=u8g2"], False),
]
# A JPEG decoder rounds as it likes: the page's bytes are the command line's for the browser's pixels, and those
# are within a level of libjpeg-turbo's.
JPEG_CASE = (["photo.jpg"], {"use-threshold": True, "threshold": "120", "size": "96x48", "format": "pbm"},
             ["--threshold=120", "--size=96x48", "--format=pbm"])


def set_form(browser, fields):
    script = ("(fields) => { document.getElementById('options').reset();"
              " for (const [id, v] of Object.entries(fields)) { const e = document.getElementById(id);"
              " if (e.type === 'checkbox') e.checked = v; else e.value = v; } }")
    browser.evaluate(f"({script})({json_text(fields)})")


def json_text(value):
    return json.dumps(value)


def wait_for_conversion(browser, before, what):
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        done = int(browser.evaluate("document.body.dataset.conversions || '0'"))
        if done > before and browser.evaluate("dotpackPage.idle()"):
            return
        time.sleep(0.02)
    raise AssertionError(f"{what}: the page never finished converting")


def conversions(browser):
    return int(browser.evaluate("document.body.dataset.conversions || '0'"))


def open_and_wait(browser, names, through_browser):
    """Opens pictures through the page's own entry for scripts."""
    before = conversions(browser)
    given = [[name, base64.b64encode(PICTURES[name]).decode(), TYPES[os.path.splitext(name)[1]]] for name in names]
    browser.evaluate(f"dotpackPage.open({json_text(given)}.map(([name, data, type]) =>"
                     " [name, Uint8Array.from(atob(data), c => c.charCodeAt(0)), type]),"
                     f" {json_text(through_browser)})")
    wait_for_conversion(browser, before, " ".join(names))


def page_result(browser):
    return browser.evaluate("""(() => {
      const r = dotpackPage.state.result;
      const hex = (bytes) => Array.from(bytes, b => b.toString(16).padStart(2, '0')).join('');
      return {status: r.status, stderr: r.stderr, stdout: hex(r.stdout),
              files: Object.fromEntries(r.files.map(f => [f.name, hex(f.bytes)])),
              message: document.getElementById('message').textContent,
              command: document.getElementById('command').textContent,
              text: document.getElementById('text').textContent};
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


def run_native(dotpack, names, arguments):
    """dotpack's status, messages, standard output and files, run in a folder holding the pictures."""
    with tempfile.TemporaryDirectory() as folder:
        for name in names:
            with open(os.path.join(folder, name), "wb") as file:
                file.write(PICTURES[name])
        done = subprocess.run([dotpack, *arguments], cwd=folder, capture_output=True)
        files = {}
        for root, _, written in os.walk(folder):
            for each in written:
                path = os.path.join(root, each)
                relative = os.path.relpath(path, folder)
                if relative not in names:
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


PIXEL_OPTIONS = ("--threshold", "--dither", "--alpha-mask", "--alpha-over", "--invert", "--size", "--fit", "--align",
                 "--background", "--rotate", "--flip")


def against_native(browser, dotpack, names, expected, label):
    """What the page shows for the pictures it converted last, against the command line it shows."""
    page = page_result(browser)
    failures = []
    shown = shlex.split(page["command"])
    if shown != ["dotpack", *expected, *names]:
        failures.append(f"the page shows {page['command']!r}, not dotpack {' '.join([*expected, *names])}")
    native = run_native(dotpack, names, [*expected, *names])
    for key in ("status", "stderr", "stdout"):
        if page[key] != native[key]:
            failures.append(f"{key}: page {page[key]!r}, command line {native[key]!r}")
    if page["files"] != native["files"]:
        differing = sorted(set(page["files"]) ^ set(native["files"]) |
                           {f for f in page["files"] if page["files"][f] != native["files"].get(f)})
        failures.append(f"files differ: {differing}")
    # The text to copy: each C or X bitmap file whole, as the command line wrote it.
    for name, data in sorted(native["files"].items()):
        if not name.endswith((".bin", ".pbm")) and bytes.fromhex(data).decode() not in page["text"]:
            failures.append(f"the page's text lacks {name} as the command line wrote it")
    if page["message"] != native["stderr"]:
        failures.append(f"the page says {page['message']!r}; the command line {native['stderr']!r}")
    if native["status"] == 0:
        # The preview shows the first picture, or its first frame.
        pixel_options = [word for word in expected if word.split("=")[0] in PIXEL_OPTIONS]
        pbm = run_native(dotpack, names[:1], [*pixel_options, "--format=pbm", "-o", "expected.pbm", names[0]])
        if preview_bits(browser) != pbm_rows(pbm["files"]["expected.pbm"]):
            failures.append("the preview's pixels are not the command line's")
    return [f"{label}: {failure}" for failure in failures]


def check_case(browser, dotpack, case, where):
    names, fields, expected, through_browser = case
    label = f"{where}: {' '.join(names)} {' '.join(expected)}{' (browser decoder)' if through_browser else ''}"
    set_form(browser, fields)
    open_and_wait(browser, names, through_browser)
    return against_native(browser, dotpack, names, expected, label)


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


def open_page(browser, page):
    browser.open("file://" + urllib.parse.quote(os.path.abspath(os.path.join(page, "index.html"))))


def table_group(browser, dotpack, page, _):
    """Every case from file://, the first again from a server; no request beyond the page's own."""
    failures = []
    open_page(browser, page)
    for case in TABLE:
        failures += check_case(browser, dotpack, case, "file://")
    server, _ = serve(os.path.abspath(page))
    try:
        served = f"http://127.0.0.1:{server.server_address[1]}/"
        browser.open(served + "index.html")
        for case in SERVED:
            failures += check_case(browser, dotpack, case, "server")
    finally:
        server.shutdown()
    # file:// and the server for the page itself, blob: and data: for the worker and the downloads.
    return failures + [f"the page asked the network for {url}"
                       for url in requests_beyond(browser, ["file://", served, "blob:", "data:"])]


def centre_of(browser, selector):
    box = browser.evaluate(f"(() => {{ const r = document.querySelector({json_text(selector)})"
                           ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
    return box[0], box[1]


def click(browser, selector):
    x, y = centre_of(browser, selector)
    for kind in ("mousePressed", "mouseReleased"):
        browser.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)


def written_pictures(folder, names):
    paths = []
    for name in names:
        paths.append(os.path.join(folder, name))
        with open(paths[-1], "wb") as file:
            file.write(PICTURES[name])
    return paths


def downloaded(folder, names, deadline):
    """The downloads once every one is whole, by name."""
    while time.monotonic() < deadline:
        present = set(os.listdir(folder))
        if set(names) <= present and not any(name.endswith(".crdownload") for name in present):
            break
        time.sleep(0.05)
    files = {}
    for name in names:
        if os.path.exists(os.path.join(folder, name)):
            with open(os.path.join(folder, name), "rb") as file:
                files[name] = file.read().hex()
    return files


def inputs_group(browser, dotpack, page, _):
    """The ways a user hands the page pictures (the file chooser, a drop, a paste) and takes the files away."""
    failures = []
    open_page(browser, page)
    with tempfile.TemporaryDirectory() as folder:
        names = ["photo.png", "logo-alpha.png"]
        paths = written_pictures(folder, names)
        # The file chooser, two pictures at once.
        set_form(browser, {"dither": "atkinson", "header": True})
        before = conversions(browser)
        document = browser.call("DOM.getDocument")["root"]["nodeId"]
        chooser = browser.call("DOM.querySelector", nodeId=document, selector="#file")["nodeId"]
        browser.call("DOM.setFileInputFiles", files=paths, nodeId=chooser)
        wait_for_conversion(browser, before, "the file chooser")
        failures += against_native(browser, dotpack, names, ["--dither=atkinson", "--size=128x64", "--header"],
                                   "file chooser")

        # A picture dragged from the desktop onto the drop zone.
        set_form(browser, {"size": "64x32", "format": "xbm"})
        before = conversions(browser)
        x, y = centre_of(browser, "#drop")
        data = {"items": [], "files": [paths[1]], "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            browser.call("Input.dispatchDragEvent", type=kind, x=x, y=y, data=data)
        wait_for_conversion(browser, before, "the drop")
        failures += against_native(browser, dotpack, names[1:], ["--size=64x32", "--format=xbm"], "drop")

        # A picture pasted: the clipboard's file, under the name the clipboard gives it.
        set_form(browser, {"use-threshold": True, "threshold": "90"})
        before = conversions(browser)
        data = base64.b64encode(PICTURES["photo.png"]).decode()
        browser.evaluate("(() => { const clip = new DataTransfer();"
                         f" clip.items.add(new File([Uint8Array.from(atob('{data}'), c => c.charCodeAt(0))],"
                         " 'photo.png', {type: 'image/png'}));"
                         " document.dispatchEvent(new ClipboardEvent('paste', {clipboardData: clip})); })()")
        wait_for_conversion(browser, before, "the paste")
        failures += against_native(browser, dotpack, names[:1], ["--threshold=90", "--size=128x64"], "paste")

        # Every file the page offers, downloaded by a click on its link: the command line's files.
        set_form(browser, {"for": "u8g2", "header": True, "dither": "floyd-steinberg"})
        open_and_wait(browser, names[:1], False)
        into = os.path.join(folder, "downloads")
        os.mkdir(into)
        browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=into)
        links = browser.evaluate("Array.from(document.querySelectorAll('#downloads a'), a => a.download)")
        for index in range(len(links)):
            click(browser, f"#downloads a:nth-child({index + 1})")
        native = run_native(dotpack, names[:1], ["--dither=floyd-steinberg", "--size=128x64", "--for=u8g2",
                                                  "--header", names[0]])["files"]
        got = downloaded(into, sorted(native), time.monotonic() + 30)
        if got != native:
            failures.append(f"downloads: {sorted(got)} of {sorted(native)} as the command line wrote them"
                            f" (links: {links})")
    return failures


def browser_decoders_group(browser, dotpack, page, _):
    """GIF (every frame), WebP and JPEG files through the browser's decoders, against Debian's on the command line."""
    PICTURES.update(browser_decoded_pictures())
    failures = []
    open_page(browser, page)
    for case in BROWSER_DECODED:
        failures += check_case(browser, dotpack, case, "browser decoder")

    names, fields, expected = JPEG_CASE
    set_form(browser, fields)
    open_and_wait(browser, names, False)
    picture = browser.evaluate("(() => { const p = dotpackPage.state.pictures[0];"
                               " return [p.width, p.height, btoa(String.fromCharCode(...p.frames[0].rgba))]; })()")
    width, height, rgba = picture[0], picture[1], base64.b64decode(picture[2])
    with tempfile.TemporaryDirectory() as folder:
        jpeg = os.path.join(folder, names[0])
        with open(jpeg, "wb") as file:
            file.write(PICTURES[names[0]])
        reference = subprocess.run([imagemagick(), jpeg, "-depth", "8", "rgb:-"], check=True,
                                   capture_output=True).stdout
    furthest = max((abs(rgba[i // 3 * 4 + i % 3] - reference[i]) for i in range(len(reference))), default=None)
    if len(rgba) != width * height * 4 or len(reference) != width * height * 3 or furthest > 1:
        failures.append(f"{names[0]}: the browser's {width} x {height} pixels are not libjpeg-turbo's"
                        f" (furthest {furthest} levels)")
    # The same pixels as a file the command line reads by its content.
    rows = [rgba[y * width * 4:(y + 1) * width * 4] for y in range(height)]
    PICTURES[names[0]] = png_file.encode(png_file.Image(width, height, 4, rows))
    return failures + against_native(browser, dotpack, names, expected, "browser decoder: photo.jpg")


def screenshot_group(browser, dotpack, page, options):
    """The README's picture: the sample photograph as the README converts it, the display zoomed with its grid."""
    open_page(browser, page)
    with open(os.path.join(os.path.dirname(__file__), "..", "..", "examples", "photo.png"), "rb") as file:
        PICTURES["photo.png"] = file.read()
    set_form(browser, {"dither": "atkinson", "for": "u8g2", "header": True, "fit": "cover"})
    open_and_wait(browser, ["photo.png"], False)
    browser.evaluate("document.getElementById('zoom').value = '4';"
                     "document.getElementById('grid').checked = true;"
                     "document.getElementById('zoom').dispatchEvent(new Event('change'))")
    browser.call("Emulation.setDeviceMetricsOverride", width=1200, height=800, deviceScaleFactor=1, mobile=False)
    browser.screenshot(options.screenshot)
    # The shot shows the display: white and black squares where the canvas is.
    shot = png_file.read(options.screenshot)
    x, y = (int(v) for v in centre_of(browser, "#preview"))
    around = {shot.pixel(x + dx, y + dy)[:3] for dx in range(-40, 40, 3) for dy in range(-20, 20, 3)}
    failures = []
    if (shot.width, shot.height) != (1200, 800):
        failures.append(f"screenshot: {shot.width} x {shot.height}, not 1200 x 800")
    if not {(0, 0, 0), (255, 255, 255)} <= around:
        failures.append(f"screenshot: no display at the preview's place ({sorted(around)[:6]})")
    return failures


GROUPS = {"table": table_group, "inputs": inputs_group, "browser-decoders": browser_decoders_group,
          "screenshot": screenshot_group}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("group", choices=sorted(GROUPS))
    parser.add_argument("page")
    parser.add_argument("dotpack")
    parser.add_argument("--screenshot", default="web-page.png", help="where the screenshot group writes the page")
    options = parser.parse_args()
    options.dotpack = os.path.abspath(options.dotpack)
    for needed, what in ((os.path.join(options.page, "index.html"), "the web page (cmake --workflow --preset web)"),
                         (options.dotpack, "the native dotpack (cmake --workflow --preset linux)")):
        if not os.path.exists(needed):
            print(f"skipped: {needed} is missing; build {what} first")
            return SKIP
    if options.group == "browser-decoders" and not imagemagick():
        print("skipped: no ImageMagick convert to write the GIF, WebP and JPEG files (apt-get install imagemagick)")
        return SKIP
    try:
        browser = devtools.Browser()
    except devtools.BrowserMissing as missing:
        print(f"skipped: {missing}")
        return SKIP
    try:
        browser.call("Network.enable")
        failures = GROUPS[options.group](browser, options.dotpack, options.page, options)
    finally:
        browser.close()
    for failure in failures:
        print("FAIL", failure)
    print(f"{options.group}: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
