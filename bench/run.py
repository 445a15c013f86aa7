#!/usr/bin/env python3
"""Times Dotsmith, the libspng reference pipeline and ImageMagick side by side
on the benchmark images, checks that Dotsmith's output equals the
reference's byte for byte, and prints a Markdown table.

Each tool runs as a whole process; the runs of Dotsmith and the reference
alternate so that they share the machine's state, and ImageMagick's follow.
Times are medians, of wall time and of CPU time (user and system, all
threads); peak memory is the maximum resident set size reported by
/usr/bin/time -v on one more run. With --baseline, a second Dotsmith build
(an earlier version) takes its turn beside Dotsmith and the reference, and
a table of the two side by side follows."""

import argparse
import os
import re
import statistics
import struct
import subprocess
import sys
import time
from pathlib import Path

BENCH = Path(__file__).resolve().parent
ROOT = BENCH.parent
MIB = 1 << 20

# Name, width, height. ImageMagick needs about 16 bytes a pixel: it is
# skipped where that exceeds the machine's memory.
IMAGES = [
    ("photo", 8192, 8192),
    ("photo-16k", 16384, 16384),
    ("photo-adam7", 8192, 8192),
    ("rgba16", 4096, 4096),
    ("lineart", 16384, 16384),
    ("black", 65528, 65535),
    ("black-max", 65535, 65535),
    ("display", 128, 64),
]

MAGICK_POLICY = """<?xml version="1.0" encoding="UTF-8"?>
<policymap>
  <policy domain="resource" name="memory" value="20GiB"/>
  <policy domain="resource" name="map" value="20GiB"/>
  <policy domain="resource" name="width" value="128KP"/>
  <policy domain="resource" name="height" value="128KP"/>
  <policy domain="resource" name="area" value="8GP"/>
  <policy domain="resource" name="disk" value="40GiB"/>
</policymap>
"""


# dotpack's rows: its default options, and dithering into display pages.
DOTPACK_RUNS = {
    "dotpack": [],
    "dotpack-fs-pages": ["--dither=floyd-steinberg", "--layout=pages"],
}


# dotpack's colour options, each reading the file once straight into RGBA rows,
# timed in turn with Dotsmith on the same file: both on --colour-images, the
# threshold alone on --threshold-images (where the peak is the point).
DOTPACK_COLOUR_RUNS = {
    "dotpack-threshold": ["--threshold=128"],
    "dotpack-fs": ["--dither=floyd-steinberg"],
}
COLOUR_IMAGES = ["photo", "photo-16k"]
THRESHOLD_IMAGES = ["black-max"]


# dotpack fitting a picture to a 128 x 64 display with dithering, beside
# ImageMagick doing the same job, on one photo as PNG and as JPEG (made from
# the PNG by ImageMagick at quality 90); then the largest PNG fitted, with and
# without dithering, where the peak is the point.
FIT_OPTIONS = ["--size=128x64", "--dither=floyd-steinberg"]
FIT_PHOTO = ("photo-4096", 4096, 4096)
FIT_MEMORY_IMAGE = ("black-max", 65535, 65535)
FIT_MEMORY_RUNS = {"fit": ["--size=128x64"], "fit-fs": FIT_OPTIONS}


def magick_fit_command(magick, source, output):
    return [magick, source, "-resize", "128x64", "-background", "black", "-gravity", "center",
            "-extent", "128x64", "-dither", "FloydSteinberg", "-monochrome", f"pbm:{output}"]


def timed_in_turn(tools, runs):
    """Medians of wall and CPU time, the tools taking turns, each going first in turn; then each one's peak."""
    names = list(tools)
    times = {name: [] for name in names}
    cpu = {name: [] for name in names}
    for run in range(runs):
        for name in names[run % len(names):] + names[:run % len(names)]:
            command, env, output = tools[name]
            output.unlink(missing_ok=True)
            wall, used = run_once(command, env)
            times[name].append(wall)
            cpu[name].append(used)
    peaks = {name: peak_memory(command, env) for name, (command, env, _) in tools.items()}
    for _, _, output in tools.values():
        output.unlink(missing_ok=True)
    return ({name: statistics.median(values) for name, values in times.items()},
            {name: statistics.median(values) for name, values in cpu.items()}, peaks)


def run_fit(args, magick, magick_env):
    """The fitting rows: dotpack against ImageMagick on a photo as PNG and JPEG, and the largest PNG's peaks."""
    name, width, height = FIT_PHOTO
    png = args.folder / f"{name}.png"
    jpeg = args.folder / f"{name}.jpg"
    if not png.exists():
        subprocess.run([args.tools / "generate_images", args.folder, name], check=True)
    if not jpeg.exists():
        subprocess.run([magick, png, "-quality", "90", jpeg], env=magick_env, check=True)
    tools = {}
    for kind, source in (("PNG", png), ("JPEG", jpeg)):
        tools[f"dotpack {kind}"] = ([args.dotpack, *FIT_OPTIONS, "-o", source.with_suffix(".fit.c"), source], None,
                                    source.with_suffix(".fit.c"))
        tools[f"ImageMagick {kind}"] = (magick_fit_command(magick, source, source.with_suffix(".fit.pbm")), magick_env,
                                        source.with_suffix(".fit.pbm"))
    medians, cpu, peaks = timed_in_turn(tools, args.runs)
    print(f"\n| {name} {width}x{height} to 128x64, Floyd-Steinberg | dotpack s | dotpack CPU s | ImageMagick s "
          "| ImageMagick CPU s | dotpack/ImageMagick | dotpack peak MiB | ImageMagick peak MiB |")
    print("|---|---|---|---|---|---|---|---|")
    for kind, source in (("PNG", png), ("JPEG", jpeg)):
        d, m = medians[f"dotpack {kind}"], medians[f"ImageMagick {kind}"]
        print(f"| {kind} ({source.stat().st_size / MIB:.1f} MiB) | {d:.4f} | {cpu[f'dotpack {kind}']:.4f} | {m:.4f} "
              f"| {cpu[f'ImageMagick {kind}']:.4f} | {d / m:.2f} | {peaks[f'dotpack {kind}'] / MIB:.1f} "
              f"| {peaks[f'ImageMagick {kind}'] / MIB:.1f} |")

    name, width, height = FIT_MEMORY_IMAGE
    png = args.folder / f"{name}.png"
    if not png.exists():
        subprocess.run([args.tools / "generate_images", args.folder, name], check=True)
    output = png.with_suffix(".fit.c")
    tools = {tool: ([args.dotpack, *options, "-o", output, png], None, output)
             for tool, options in FIT_MEMORY_RUNS.items()}
    medians, cpu, peaks = timed_in_turn(tools, max(1, args.runs // 2))
    print(f"\n| {name} {width}x{height} to 128x64 | s | CPU s | peak MiB |")
    print("|---|---|---|---|")
    for tool, options in FIT_MEMORY_RUNS.items():
        print(f"| `{' '.join(options)}` | {medians[tool]:.4f} | {cpu[tool]:.4f} | {peaks[tool] / MIB:.1f} |")


def print_colour_table(rows):
    """dotpack's colour options beside Dotsmith: times, their ratio, CPU and peaks."""
    print("\n| image | Dotsmith s | threshold s | threshold/Dotsmith | Floyd-Steinberg s | FS/Dotsmith "
          "| Dotsmith CPU s | threshold CPU s | FS CPU s | Dotsmith peak MiB | threshold peak MiB | FS peak MiB |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for name, width, height, medians, peaks in rows:
        if "dotpack-threshold" not in medians:
            continue
        d, t = medians["dotsmith"], medians["dotpack-threshold"]
        if "dotpack-fs" in medians:
            f = medians["dotpack-fs"]
            fs = (f"{f:.4f}", f"{f / d:.2f}", f"{medians['dotpack-fs cpu']:.4f}", f"{peaks['dotpack-fs'] / MIB:.1f}")
        else:
            fs = ("-", "-", "-", "-")
        print(f"| {name} {width}x{height} | {d:.4f} | {t:.4f} | {t / d:.2f} | {fs[0]} | {fs[1]} "
              f"| {medians['dotsmith cpu']:.4f} | {medians['dotpack-threshold cpu']:.4f} | {fs[2]} "
              f"| {peaks['dotsmith'] / MIB:.1f} | {peaks['dotpack-threshold'] / MIB:.1f} | {fs[3]} |")


def print_dotpack_table(rows):
    """dotpack beside Dotsmith: times, peaks, and the peak against dotpack's
    bound of W x H / 8 + 32 MiB."""
    print("\n| image | Dotsmith s | dotpack s | dotpack/Dotsmith | dotpack FS pages s | FS pages/Dotsmith "
          "| Dotsmith peak MiB | dotpack peak MiB | FS pages peak MiB | FS pages peak / (W*H/8 + 32 MiB) |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for name, width, height, medians, peaks in rows:
        d, p, f = medians["dotsmith"], medians["dotpack"], medians["dotpack-fs-pages"]
        bound = width * height / 8 + 32 * MIB
        print(f"| {name} {width}x{height} | {d:.4f} | {p:.4f} | {p / d:.2f} | {f:.4f} | {f / d:.2f} "
              f"| {peaks['dotsmith'] / MIB:.1f} | {peaks['dotpack'] / MIB:.1f} | {peaks['dotpack-fs-pages'] / MIB:.1f} "
              f"| {peaks['dotpack-fs-pages'] / bound:.2f} |")


def run_once(command, env=None):
    """Wall time and CPU time (user and system) in seconds of one whole-process run."""
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"failed ({process.returncode}): {' '.join(map(str, command))}")
    return elapsed, usage.ru_utime + usage.ru_stime


def peak_memory(command, env=None):
    """Maximum resident set size in bytes, as /usr/bin/time -v reports it."""
    result = subprocess.run(["/usr/bin/time", "-v", *command], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=True)
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr).group(1)) * 1024


def magick_program():
    for candidate in ("/usr/bin/magick", "/usr/bin/convert"):
        if os.access(candidate, os.X_OK):
            return candidate
    sys.exit("ImageMagick is not installed (apt-get install imagemagick)")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--folder", type=Path, default=BENCH / "out")
    parser.add_argument("--dotsmith", type=Path, default=ROOT / "build/linux/dotsmith/Dotsmith")
    parser.add_argument("--baseline", type=Path, help="an earlier Dotsmith build to time beside it")
    parser.add_argument("--tools", type=Path, default=ROOT / "build/bench", help="the bench project's build folder")
    parser.add_argument("--runs", type=int, default=5, help="timed runs of each tool per image (at least 5)")
    parser.add_argument("--small-runs", type=int, default=51, help="timed runs for images under a megapixel")
    parser.add_argument("--images", nargs="*", default=[name for name, _, _ in IMAGES])
    parser.add_argument("--no-magick", action="store_true")
    parser.add_argument("--dotpack", type=Path, default=ROOT / "build/linux/dotpack/dotpack")
    parser.add_argument("--no-dotpack", action="store_true")
    parser.add_argument("--colour-images", nargs="*", default=COLOUR_IMAGES,
                        help="images on which dotpack's colour options take turns with Dotsmith")
    parser.add_argument("--threshold-images", nargs="*", default=THRESHOLD_IMAGES,
                        help="images on which dotpack's threshold alone takes turns with Dotsmith")
    parser.add_argument("--no-reference", action="store_true",
                        help="leave out the reference (and the check of Dotsmith's output against it)")
    parser.add_argument("--fit", action="store_true",
                        help="only the fitting rows: a photo as PNG and JPEG against ImageMagick, the largest PNG's peak")
    parser.add_argument("--files", nargs="*", type=Path, default=[],
                        help="real PNG files to time as well (after the chosen generated images)")
    args = parser.parse_args()

    args.folder.mkdir(parents=True, exist_ok=True)
    policy = args.folder / "magick-policy"
    policy.mkdir(exist_ok=True)
    (policy / "policy.xml").write_text(MAGICK_POLICY)
    # Debian's policy caps ImageMagick at 256 MiB and 16K pixels a side; lift that.
    magick_env = dict(os.environ, MAGICK_CONFIGURE_PATH=str(policy))
    magick = magick_program()
    memory = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES")
    if args.fit:
        run_fit(args, magick, magick_env)
        return

    # Generated images, then the real files, each as (name, width, height, PNG path).
    work = [(name, width, height, args.folder / f"{name}.png") for name, width, height in IMAGES if name in args.images]
    for index, real in enumerate(args.files):
        # The copy keeps Dotsmith's output, written beside its input, in the scratch folder.
        copy = args.folder / f"file{index}-{real.name}"
        data = real.read_bytes()
        copy.write_bytes(data)
        width, height = struct.unpack(">II", data[16:24])  # from the header chunk
        work.append((real.stem, width, height, copy))

    rows = []
    for name, width, height, png in work:
        if not png.exists():
            subprocess.run([args.tools / "generate_images", args.folder, name], check=True)
        ours, theirs, xbm = png.with_suffix(".c"), png.with_suffix(".ref.c"), png.with_suffix(".xbm")
        # Each tool with its command, environment and output file.
        tools = {"dotsmith": ([args.dotsmith, png], None, ours)}
        if not args.no_reference:
            tools["reference"] = ([args.tools / "reference", png, theirs], None, theirs)
        if args.baseline:
            # Its output lands beside its input: a link in a folder of its own keeps the name.
            before = args.folder / "baseline" / png.name
            before.parent.mkdir(exist_ok=True)
            if not before.exists():
                before.symlink_to(png.resolve())
            tools["baseline"] = ([args.baseline, before], None, before.with_suffix(".c"))
        if not args.no_dotpack:
            # dotpack by default (Dotsmith's bits, the same C layout) and with its heaviest options.
            packed = png.with_suffix(".dotpack.c")
            for tool, options in DOTPACK_RUNS.items():
                tools[tool] = ([args.dotpack, *options, "-o", packed, png], None, packed)
        coloured = png.with_suffix(".colour.c")
        for tool, options in DOTPACK_COLOUR_RUNS.items():
            if name in args.colour_images or (tool == "dotpack-threshold" and name in args.threshold_images):
                tools[tool] = ([args.dotpack, *options, "-o", coloured, png], None, coloured)
        pixels = width * height
        if not args.no_magick and 16 * pixels < memory // 2:
            tools["magick"] = ([magick, png, "-threshold", "0", xbm], magick_env, xbm)
        runs = args.runs if pixels >= 1_000_000 else max(args.runs, args.small_runs)
        times = {tool: [] for tool in tools}
        cpu = {tool: [] for tool in tools}
        # Dotsmith and the reference (and the baseline) take turns, each going
        # first in turn; ImageMagick's runs follow as a series of their own,
        # since a process started right after one of its runs pays for what it
        # left behind.
        turn = [tool for tool in ["dotsmith", "reference", "baseline", *DOTPACK_COLOUR_RUNS] if tool in tools]
        order = [tool for run in range(runs) for tool in turn[run % len(turn):] + turn[:run % len(turn)]]
        order += [tool for _ in range(runs) for tool in DOTPACK_RUNS if tool in tools]
        order += ["magick"] * runs if "magick" in tools else []
        for tool in order:
            command, env, output = tools[tool]
            # A fresh file each run: no run pays for the last one's writeback.
            output.unlink(missing_ok=True)
            wall, used = run_once(command, env)
            times[tool].append(wall)
            cpu[tool].append(used)
        peaks = {tool: peak_memory(command, env) for tool, (command, env, _) in tools.items()}
        same = args.no_reference or subprocess.run(["cmp", "-s", ours, theirs]).returncode == 0
        if args.baseline:
            same = same and subprocess.run(["cmp", "-s", tools["baseline"][2], theirs]).returncode == 0
        for output in (ours, theirs, xbm, *(tool[2] for tool in tools.values())):
            output.unlink(missing_ok=True)
        if not same:
            sys.exit(f"{name}: Dotsmith's output differs from the reference's")
        medians = {tool: statistics.median(values) for tool, values in times.items()}
        medians.update({f"{tool} cpu": statistics.median(values) for tool, values in cpu.items()})
        rows.append((name, width, height, medians, peaks))
        print(f"{name}: done", file=sys.stderr, flush=True)

    if not args.no_reference:
        print_reference_table(rows)
    if args.baseline:
        print_baseline_table(rows)
    if not args.no_reference:
        print("\nAll outputs of Dotsmith and the reference were byte-identical.")
    if not args.no_dotpack:
        print_dotpack_table(rows)
    print_colour_table(rows)


def print_reference_table(rows):
    print("| image | Dotsmith s | Dotsmith CPU s | reference s | ImageMagick s | Dotsmith/ref | Dotsmith/IM "
          "| Dotsmith peak MiB | B/px | peak / (W*H/8 + 16 MiB) | reference peak MiB | ImageMagick peak MiB |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for name, width, height, medians, peaks in rows:
        d, r, m = medians["dotsmith"], medians["reference"], medians.get("magick")
        budget = width * height / 8 + 16 * MIB
        im_time = f"{m:.4f}" if m else "skipped"
        im_ratio = f"{d / m:.3f}" if m else "-"
        im_peak = f"{peaks['magick'] / MIB:.0f}" if m else "-"
        print(f"| {name} {width}x{height} | {d:.4f} | {medians['dotsmith cpu']:.4f} | {r:.4f} | {im_time} "
              f"| {d / r:.2f} | {im_ratio} "
              f"| {peaks['dotsmith'] / MIB:.1f} | {peaks['dotsmith'] / (width * height):.3f} "
              f"| {peaks['dotsmith'] / budget:.2f} | {peaks['reference'] / MIB:.1f} | {im_peak} |")


def print_baseline_table(rows):
    print("\n| image | before s | before CPU s | after s | after CPU s | reference s | reference CPU s "
          "| before/ref | after/ref | after/before |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for name, width, height, medians, _ in rows:
        b, a, r = medians["baseline"], medians["dotsmith"], medians["reference"]
        print(f"| {name} {width}x{height} | {b:.4f} | {medians['baseline cpu']:.4f} | {a:.4f} "
              f"| {medians['dotsmith cpu']:.4f} | {r:.4f} | {medians['reference cpu']:.4f} "
              f"| {b / r:.2f} | {a / r:.2f} | {a / b:.2f} |")


if __name__ == "__main__":
    main()
