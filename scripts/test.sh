#!/usr/bin/env bash
# Builds and runs every test: the release tree (unit tests, the real-host check,
# the realtime check), then the tests again under AddressSanitizer with
# UndefinedBehaviorSanitizer (with the fuzzers), and the concurrency tests under
# ThreadSanitizer.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$root/scripts/deps.sh"

off=(-DVH_BUILD_BUNDLE=OFF -DVH_BUILD_HOST=OFF -DVH_BUILD_BENCH=OFF)

echo "== Release build and tests"
configure_and_build release -DCMAKE_BUILD_TYPE=Release
ctest --test-dir "$root/build/release" --output-on-failure -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer, with the fuzzers"
configure_and_build asan -DCMAKE_BUILD_TYPE=RelWithDebInfo "${clang_tree[@]}" -DVH_SANITIZE=address -DVH_FUZZ=ON "${off[@]}"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs"

echo "== ThreadSanitizer: concurrency tests"
configure_and_build tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo "${clang_tree[@]}" -DVH_SANITIZE=thread "${off[@]}" \
    -DVH_BUILD_INTERFACE_TESTS=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$root/build/tsan" --output-on-failure -R Concurrency
