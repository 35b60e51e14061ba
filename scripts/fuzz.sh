#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# in their own build folder, writes a seed corpus of real set files and state blobs with the
# writer, and runs each fuzzer for a bounded time. Exits non-zero on a crash, a leak, a timeout,
# undefined behaviour or a failed document check.
#   TAMBREL_FUZZ_BUILD_DIR  build folder (default: build-fuzz in the repository)
#   TAMBREL_FUZZ_SECONDS    seconds per fuzzer; when unset, each fuzzer makes a fixed number
#                           of runs from a fixed seed, so that CI explores the same inputs
#                           every time and a red run can be replayed
#   TAMBREL_FUZZ_RUNS       runs per fuzzer in that fixed mode (default: 20000)
#   TAMBREL_FUZZ_SEED       libFuzzer seed (default: 1)
#   TAMBREL_JOBS            parallel compile jobs (default: 6)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TAMBREL_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${TAMBREL_FUZZ_SECONDS:-}"
runs="${TAMBREL_FUZZ_RUNS:-20000}"
seed="${TAMBREL_FUZZ_SEED:-1}"
if [ -n "$seconds" ]; then
    budget=(-max_total_time="$seconds")
    budget_text="$seconds s"
else
    budget=(-runs="$runs" -seed="$seed")
    budget_text="$runs runs from seed $seed"
fi
jobs="${TAMBREL_JOBS:-6}"

echo "fuzz: building in $build_dir"
mkdir -p "$build_dir"
CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build_dir" -G Ninja > "$build_dir/configure.log" 2>&1 \
    || { tail -n 40 "$build_dir/configure.log"; echo "fuzz: configure failed" >&2; exit 1; }
cmake --build "$build_dir" -j "$jobs" > "$build_dir/build.log" 2>&1 \
    || { tail -n 60 "$build_dir/build.log"; echo "fuzz: build failed" >&2; exit 1; }

# A fresh seed corpus each run, made by the writer: the default document, a varied one and the
# factory sets, as set files and as state blobs. New inputs found during the run go to the
# working folders and are thrown away with the build folder.
seeds="$build_dir/seeds"
work="$build_dir/work"
artifacts="$build_dir/artifacts"
rm -rf "$seeds" "$work" "$artifacts"
mkdir -p "$work/sets" "$work/states" "$artifacts"
"$build_dir/make_fuzz_corpus" "$seeds/sets" "$seeds/states"
echo "fuzz: seeds: $(ls "$seeds/sets" | wc -l) set files, $(ls "$seeds/states" | wc -l) state blobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_fuzzer() {
    local name="$1" corpus="$2" seed_dir="$3"
    echo "fuzz: $name, $budget_text"
    "$build_dir/$name" "$corpus" "$seed_dir" \
        -dict="$root/tests/fuzz/set-file.dict" \
        "${budget[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="$artifacts/$name-" -print_final_stats=1 \
        > "$build_dir/$name.log" 2>&1 \
        || { tail -n 60 "$build_dir/$name.log"; echo "fuzz: $name FAILED; inputs in $artifacts" >&2; return 1; }
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build_dir/$name.log" | sed "s/^/fuzz: $name /"
}

status=0
run_fuzzer fuzz_song_xml "$work/sets" "$seeds/sets" || status=1
run_fuzzer fuzz_plugin_state "$work/states" "$seeds/states" || status=1

if [ "$status" -eq 0 ]; then
    echo "fuzz: no crash, leak, hang or failed check"
fi
exit "$status"
