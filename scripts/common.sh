# Shared by the build and test scripts.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${jobs:-$(nproc)}

# The sanitizer trees and the fuzzers use clang 14: JUCE 7.0.5 does not compile
# with clang 19 or later.
clang_tree=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)

# Sets cmake_common. Called when a tree is configured, after deps.sh has
# installed ccache: deciding earlier would configure a fresh machine's first tree
# without the launcher and the next run with it, rebuilding every object.
set_cmake_common() {
    cmake_common=(-G Ninja)
    if command -v ccache >/dev/null 2>&1; then
        # Paths inside the tree hash relative, so that another clone hits the cache.
        export CCACHE_BASEDIR="$root"
        cmake_common+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
}

configure_and_build() {
    local dir=$1; shift
    set_cmake_common
    cmake -S "$root" -B "$root/build/$dir" "${cmake_common[@]}" "$@"
    cmake --build "$root/build/$dir" -j "$jobs"
}
