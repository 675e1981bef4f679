# Shared by the build and test scripts.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${jobs:-$(nproc)}

cmake_common=(-G Ninja)
# The sanitizer trees and the fuzzers use clang 14: JUCE 7.0.5 does not compile
# with clang 19 or later.
clang_tree=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)
if command -v ccache >/dev/null 2>&1; then
    # Paths inside the tree hash relative, so that another clone hits the cache.
    export CCACHE_BASEDIR="$root"
    cmake_common+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

configure_and_build() {
    local dir=$1; shift
    cmake -S "$root" -B "$root/build/$dir" "${cmake_common[@]}" "$@"
    cmake --build "$root/build/$dir" -j "$jobs"
}
