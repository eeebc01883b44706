#!/usr/bin/env bash
# run.sh NAME SECONDS: fuzzes one libFuzzer target of this folder for SECONDS
# on its corpus (corpus/NAME, kept in git, with faults/NAME, the inputs that
# once found a fault; new inputs go to corpus-work/NAME, which is not). NAME
# "all" runs every target that has a corpus, one after the other. Exits
# non-zero when a target crashes, leaks, hangs or allocates past the limits;
# the input that did it is left in corpus-work/NAME/.
#
# The target is ZEL_FUZZ_BIN when set (one target only); otherwise it is
# built in ZEL_FUZZ_BUILD (default: build-fuzz at the top of the tree), with
# clang, -DZEL_FUZZ=ON and -DZEL_SANITIZE=ON (the libraries it links checked
# too).
set -euo pipefail

if [ $# -ne 2 ] || ! [[ $2 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 NAME|all SECONDS" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=$2
build=${ZEL_FUZZ_BUILD:-$root/build-fuzz}

binary_of() { # NAME
  if [ -n "${ZEL_FUZZ_BIN:-}" ]; then
    echo "$ZEL_FUZZ_BIN"
    return
  fi
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZEL_FUZZ=ON -DZEL_SANITIZE=ON \
      -DZEL_BENCH=OFF >/dev/null
  fi
  cmake --build "$build" --target "$1" >&2
  echo "$build/tests/system/fuzz/$1"
}

fuzz() { # NAME
  local name=$1 corpus=$here/corpus/$1 work=$here/corpus-work/$1 bin
  if [ ! -d "$corpus" ]; then
    echo "run.sh: no corpus for $name in $corpus" >&2
    return 2
  fi
  bin=$(binary_of "$name")
  if [ ! -x "$bin" ]; then
    echo "run.sh: no fuzz target $bin" >&2
    return 2
  fi
  mkdir -p "$work"
  local dict=() seeds=("$corpus")
  if [ -f "$here/$name.dict" ]; then
    dict=(-dict="$here/$name.dict")
  fi
  if [ -d "$here/faults/$name" ]; then
    seeds+=("$here/faults/$name")
  fi
  echo "== fuzz $name for ${seconds}s"
  # An input of at most 64 KiB may not make the target use more than 512 MiB
  # in all, nor 128 MiB in one allocation.
  # Third-party leaks are suppressed as in the sanitizer tests. AddressSanitizer
  # holds freed memory back (256 MiB by default) before reusing it: a smaller
  # hold keeps that out of the target's count and still catches a late use.
  ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64} \
  LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0} \
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=512 -malloc_limit_mb=128 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/" "${dict[@]}" "$work" "${seeds[@]}"
}

if [ "$1" != all ]; then
  fuzz "$1"
  exit
fi
failed=()
for corpus in "$here"/corpus/*/; do
  name=$(basename "$corpus")
  fuzz "$name" || failed+=("$name")
done
if ((${#failed[@]})); then
  echo "run.sh: fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi
