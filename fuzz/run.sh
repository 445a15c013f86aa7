#!/usr/bin/env bash
# Builds the fuzz targets and fuzzes each for DURATION seconds (default 60)
# with WORKERS parallel jobs (default 2): the reader, seeded from the crafted
# corpus; where the build has the fast inflater, the two inflaters side by
# side and the deflate checker alone against zlib; and dotpack's decoders of
# BMP and, where the build has their libraries, JPEG, GIF and WebP, each from
# seeds made by their encoders. The growing corpora and any crash files stay
# under build/fuzz.
# Exits non-zero on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

duration="${1:-60}"
workers="${2:-2}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# Fuzzes TARGET for $duration seconds from the corpus in FOLDER, seeded by
# SEED_MAKER; findings stay in FOLDER.
fuzz() {
  local work="$1" target="$2" seed_maker="$3"
  shift 3
  rm -rf "$work/seeds" "$work/findings"
  mkdir -p "$work/corpus" "$work/findings"
  "build/fuzz/fuzz/$seed_maker" "$work/seeds"
  if [ -n "${SEED_FOLDER:-}" ]; then
    mv "$work/seeds" "$work/all-seeds" && mv "$work/all-seeds/$SEED_FOLDER" "$work/seeds" && rm -rf "$work/all-seeds"
  fi
  "build/fuzz/fuzz/$target" "$work/corpus" "$work/seeds" "$@" -rss_limit_mb=2048 -timeout=10 \
    -max_total_time="$duration" -fork="$workers" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
    -artifact_prefix="$work/findings/" -print_final_stats=1 || status=$?
  if compgen -G "$work/findings/*" >/dev/null; then
    echo "fuzzing $target found inputs that fail; see $work/findings" >&2
    ls -l "$work/findings" >&2
    status=1
  fi
}

# A declared 65535 x 65535 store is 536 MB of lazily zeroed pages; only the
# rows decoded cost memory, and the harness skips stores above 16 MiB, so
# 2 GB is far above any legitimate use. -max_len bounds one input (and with
# zlib's ~1000:1 ratio, the rows it can decode).
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
fuzz build/fuzz/run fuzz_reader make_seeds -dict=fuzz/png.dict -max_len=65536
# Where the build has the fast inflater: it against zlib, stream by stream.
if [ -x build/fuzz/fuzz/fuzz_inflaters ]; then
  fuzz build/fuzz/run-inflaters fuzz_inflaters make_inflate_seeds -max_len=70000
  fuzz build/fuzz/run-checker fuzz_deflate_checker make_checker_seeds -max_len=70000
else
  echo "fuzz_inflaters and fuzz_deflate_checker skipped: this build inflates with zlib alone (ISA-L's header or library not found)"
fi
# The formats' decoders: one seed generator writes a folder for each.
for format in bmp jpeg gif webp; do
  if [ -x "build/fuzz/fuzz/fuzz_$format" ]; then
    SEED_FOLDER="$format" fuzz "build/fuzz/run-$format" "fuzz_$format" make_format_seeds -max_len=65536
  else
    echo "fuzz_$format skipped: this build has no $format decoder (its library was not found)"
  fi
done
exit "$status"
