"""Times the web page in a headless chromium (tests/web/devtools.py):
  - the preview's update after a change of threshold, a 1024 x 1024 picture
    fitted to 128 x 64: from the slider's input event to the preview drawn,
    median of 50;
  - converting a 4096 x 4096 photograph with Floyd-Steinberg to 128 x 64 in
    the page's worker (from its bytes handed over to the files written: the
    first run, then the median of five after two more), against the native
    dotpack on the same file.

Usage: python3 bench/web_timing.py build/web/page build/linux/dotpack/dotpack"""

import base64
import os
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "web"))
sys.path.insert(0, os.path.join(here, "..", "tools"))
import devtools  # noqa: E402
import png_file  # noqa: E402


def photo(side):
    """Smooth shading with detail everywhere, as a photograph has: no run of equal bytes to compress away."""
    rows = []
    for y in range(side):
        row = bytearray(side * 3)
        for x in range(side):
            value = (x * 255 // side + ((x * 7919 + y * 104729) >> 3) % 23) & 0xFF
            row[x * 3:x * 3 + 3] = bytes((value, (value + y * 255 // side) >> 1, 255 - value))
        rows.append(bytes(row))
    return png_file.encode(png_file.Image(side, side, 3, rows))


def page_open(browser, name, data):
    encoded = base64.b64encode(data).decode()
    before = int(browser.evaluate("document.body.dataset.conversions || '0'"))
    browser.evaluate(f"dotpackPage.open([['{name}', Uint8Array.from(atob('{encoded}'), c => c.charCodeAt(0))]])")
    while int(browser.evaluate("document.body.dataset.conversions || '0'")) <= before or not browser.evaluate(
            "dotpackPage.idle()"):
        time.sleep(0.05)


def threshold_updates(browser, count):
    return browser.evaluate(f"""(async () => {{
      const slider = document.getElementById('threshold');
      const times = [];
      for (let i = 0; i < {count}; ++i) {{
        while (!dotpackPage.idle()) await new Promise(r => setTimeout(r, 5));
        const drawn = new Promise(r => {{ dotpackPage.onPreview = r; }});
        const started = performance.now();
        slider.value = String(60 + (i * 3) % 140);
        slider.dispatchEvent(new Event('input', {{bubbles: true}}));
        await drawn;
        times.push(performance.now() - started);
      }}
      dotpackPage.onPreview = null;
      return times;
    }})()""")


def worker_conversion(browser, arguments, name, data, runs):
    """The page's worker, warm from the conversions before: from the file's bytes handed over to the files
    written, for each run."""
    encoded = base64.b64encode(data).decode()
    return browser.evaluate(f"""(async () => {{
      const bytes = Uint8Array.from(atob('{encoded}'), c => c.charCodeAt(0));
      const worker = dotpackPage.worker;
      let id = 1000000;
      const reply = (message) => new Promise(resolve => {{
        const own = ++id;
        const listener = (e) => {{ if (e.data.id === own) {{ worker.removeEventListener('message', listener); resolve(e.data); }} }};
        worker.addEventListener('message', listener);
        worker.postMessage({{id: own, ...message}});
      }});
      const times = [];
      for (let i = 0; i < {runs}; ++i) {{
        const started = performance.now();
        await reply({{place: [{{name: '{name}', bytes}}]}});
        const done = await reply({{runs: [{arguments!r}]}});
        const elapsed = performance.now() - started;
        if (done.failure || done.results[0].status !== 0) throw new Error(JSON.stringify(done));
        times.push(elapsed);
      }}
      return times;
    }})()""")


def native_times(dotpack, arguments, name, data, runs, prefix=()):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, name), "wb") as file:
            file.write(data)
        times = []
        for _ in range(runs):
            started = time.perf_counter()
            subprocess.run([*prefix, dotpack, *arguments], cwd=folder, check=True, capture_output=True)
            times.append((time.perf_counter() - started) * 1000)
        return times


def main():
    page, dotpack = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    browser = devtools.Browser()
    try:
        browser.open("file://" + urllib.parse.quote(os.path.join(page, "index.html")))
        browser.evaluate("document.getElementById('size').value = '128x64'")
        page_open(browser, "square.png", photo(1024))
        updates = threshold_updates(browser, 50)
        print(f"threshold change, 1024 x 1024 to 128 x 64: median {statistics.median(updates):.1f} ms, "
              f"max {max(updates):.1f} ms over {len(updates)}")
        large = photo(4096)
        arguments = ["--size=128x64", "--dither=floyd-steinberg", "large.png"]
        # The browser compiles the hot code of WebAssembly anew over the first runs: the first is told apart.
        first, *warm = worker_conversion(browser, arguments, "large.png", large, 8)
        warm = warm[2:]
        native = native_times(dotpack, arguments, "large.png", large, 5)
        # The worker has one thread: a page from file:// cannot share memory between workers.
        one_core = native_times(dotpack, arguments, "large.png", large, 5, ["taskset", "-c", "0"])
        print(f"4096 x 4096 photograph ({len(large)} bytes) to 128 x 64, Floyd-Steinberg: "
              f"page's worker {first:.0f} ms the first time, then median {statistics.median(warm):.0f} ms; "
              f"native dotpack median {statistics.median(native):.0f} ms "
              f"(ratio {statistics.median(warm) / statistics.median(native):.2f}, first {first / statistics.median(native):.2f}), "
              f"on one core {statistics.median(one_core):.0f} ms")
    finally:
        browser.close()


if __name__ == "__main__":
    main()
