#!/usr/bin/env bash
# Builds the libFuzzer targets (ASan + UBSan) in build/fuzz and runs each from its seeds in
# fuzz/corpus/<target>/ for the given number of seconds (default 20), all at once. Prints the
# executions of each target; exits non-zero when any target crashes, trips a sanitizer,
# breaks a property, hangs or leaks. What a target finds is kept in build/fuzz/findings/.
set -euo pipefail
seconds="${1:-20}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
targets=(link address route namespace_id reply)

# clang 19 is the first whose __cpp_concepts lets libstdc++ 12 declare std::expected; its
# runtime package carries libFuzzer. Installed when missing, waiting for the package lock.
missing=$("$root/tools/prerequisites.sh" missing fuzz)
if [[ -n $missing ]]; then
    # shellcheck disable=SC2086 # one word per package
    "$root/tools/apt-install.sh" $missing
    "$root/tools/prerequisites.sh" need fuzz
fi

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-19 >/dev/null
cmake --build "$build"

export UBSAN_OPTIONS=print_stacktrace=1
# Sanitizer reports name source lines only when told where a symbolizer is.
for symbolizer in /usr/lib/llvm-19/bin/llvm-symbolizer "$(command -v llvm-symbolizer || true)"; do
    if [[ -x "$symbolizer" ]]; then
        export ASAN_SYMBOLIZER_PATH="$symbolizer"
        break
    fi
done
pids=()
for target in "${targets[@]}"; do
    work="$build/work/$target"
    findings="$build/findings/$target"
    rm -rf "$work" "$findings"
    mkdir -p "$work" "$findings"
    "$build/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$work" "$root/fuzz/corpus/$target" \
        >"$build/$target.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    target="${targets[$i]}"
    rc=0
    wait "${pids[$i]}" || rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$target.log")
    if [[ $rc -ne 0 || -n "$(ls -A "$build/findings/$target")" ]]; then
        status=1
        echo "$target: FOUND (exit $rc) after ${runs:-?} executions; log $build/$target.log"
        grep -E 'ERROR|Assertion|runtime error|property broken|SUMMARY|Test unit written' \
            "$build/$target.log" | head -n 20 || true
    else
        echo "$target: ${runs:-?} executions in ${seconds} s, nothing found"
    fi
done
exit $status
