#!/usr/bin/env bash
# run.sh NAME SECONDS: fuzzes one libFuzzer target of this folder for SECONDS
# on its corpus (corpus/NAME, kept in git; new inputs go to corpus-work/NAME,
# which is not). Exits non-zero when the target crashes, leaking, hanging or
# allocating past the limits; the input that did it is in corpus-work/.
#
# The target is ZEL_FUZZ_BIN when set; otherwise it is built in ZEL_FUZZ_BUILD
# (default: build-fuzz at the top of the tree) with clang and -DZEL_FUZZ=ON.
set -euo pipefail

if [ $# -ne 2 ] || ! [[ $2 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 NAME SECONDS" >&2
  exit 2
fi
name=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
corpus=$here/corpus/$name
work=$here/corpus-work/$name

if [ ! -d "$corpus" ]; then
  echo "run.sh: no corpus for $name in $corpus" >&2
  exit 2
fi

bin=${ZEL_FUZZ_BIN:-}
if [ -z "$bin" ]; then
  build=${ZEL_FUZZ_BUILD:-$root/build-fuzz}
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZEL_FUZZ=ON -DZEL_BENCH=OFF >/dev/null
  fi
  cmake --build "$build" --target "$name"
  bin=$build/tests/fuzz/$name
fi
if [ ! -x "$bin" ]; then
  echo "run.sh: no fuzz target $bin" >&2
  exit 2
fi

mkdir -p "$work"
dict=()
if [ -f "$here/$name.dict" ]; then
  dict=(-dict="$here/$name.dict")
fi
# Limits: an input of 64 KiB may not make the target use more than 512 MiB
# in all, or 128 MiB in one allocation.
exec "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=512 -malloc_limit_mb=128 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/" "${dict[@]}" "$work" "$corpus"
