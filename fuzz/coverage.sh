#!/usr/bin/env bash
# Line coverage of the PNG reader (png/ and inflate/) reached by the crafted
# seeds plus the given corpus folders (default: the fuzzing corpus under
# build/fuzz/run), measured with clang's source-based coverage.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/fuzz-coverage
flags="-fprofile-instr-generate -fcoverage-mapping -fsanitize=fuzzer-no-link"
cmake -S . -B "$build" -DDOTSMITH_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" --target fuzz_reader make_seeds -j

[ "$#" -gt 0 ] || set -- build/fuzz/run/corpus
"$build/fuzz/make_seeds" "$build/seeds"
set -- "$build/seeds" "$@"
rm -f "$build"/*.profraw
for corpus in "$@"; do
  [ -d "$corpus" ] || continue
  LLVM_PROFILE_FILE="$build/%p.profraw" "$build/fuzz/fuzz_reader" -runs=0 "$corpus" >/dev/null 2>&1
done
llvm-profdata-14 merge -sparse "$build"/*.profraw -o "$build/corpus.profdata"
llvm-cov-14 report "$build/fuzz/fuzz_reader" -instr-profile="$build/corpus.profdata" png/*.cpp png/*/*.cpp inflate/*.cpp
