#!/usr/bin/env python3
"""Times Dotsmith builds side by side on benchmark images and prints a
Markdown table: for each image the median wall time of each build (their
runs alternate, each going first in turn) and each build's time against the
first's. Every build must write the same C text.

    python3 bench/compare_builds.py --build zlib=build/zlib-only/dotsmith/Dotsmith \\
        --build fast=build/linux/dotsmith/Dotsmith --images tiny-idat small-blocks empty-blocks

Images are generated into bench/out with build/bench/generate_images, as
run.py does; no other decoder is run."""

import argparse
import statistics
import subprocess
import sys
import time
from pathlib import Path

BENCH = Path(__file__).resolve().parent
ROOT = BENCH.parent


def run_once(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", action="append", required=True, help="NAME=PATH of a Dotsmith build")
    parser.add_argument("--images", nargs="+", required=True)
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--folder", type=Path, default=BENCH / "out")
    parser.add_argument("--tools", type=Path, default=ROOT / "build/bench")
    args = parser.parse_args()
    builds = [tuple(entry.split("=", 1)) for entry in args.build]
    args.folder.mkdir(parents=True, exist_ok=True)

    rows = []
    for image in args.images:
        png = args.folder / f"{image}.png"
        if not png.exists():
            subprocess.run([args.tools / "generate_images", args.folder, image], check=True)
        # Each build converts a link of its own, so that the outputs stand side by side.
        links = {}
        for name, _ in builds:
            link = args.folder / f"compare-{name}" / png.name
            link.parent.mkdir(exist_ok=True)
            if not link.exists():
                link.symlink_to(png.resolve())
            links[name] = link
        times = {name: [] for name, _ in builds}
        for run in range(args.runs):
            turn = builds[run % len(builds):] + builds[:run % len(builds)]
            for name, path in turn:
                links[name].with_suffix(".c").unlink(missing_ok=True)
                times[name].append(run_once([path, links[name]]))
        texts = {name: links[name].with_suffix(".c").read_bytes() for name, _ in builds}
        if len(set(texts.values())) != 1:
            sys.exit(f"{image}: the builds wrote different texts")
        for link in links.values():
            link.with_suffix(".c").unlink(missing_ok=True)
        rows.append((image, {name: statistics.median(values) for name, values in times.items()}))
        print(f"{image}: done", file=sys.stderr, flush=True)

    first = builds[0][0]
    names = [name for name, _ in builds]
    print("| image | " + " | ".join(f"{name} s" for name in names) + " | " +
          " | ".join(f"{name}/{first}" for name in names[1:]) + " |")
    print("|---|" + "---|" * (2 * len(names) - 1))
    for image, medians in rows:
        print(f"| {image} | " + " | ".join(f"{medians[name]:.4f}" for name in names) + " | " +
              " | ".join(f"{medians[name] / medians[first]:.2f}" for name in names[1:]) + " |")


if __name__ == "__main__":
    main()
