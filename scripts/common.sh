# Shared by the build and test scripts.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

# clang-22 everywhere, so that the sanitizer trees and the release tree share one compiler.
cmake_common=(-G Ninja -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22)
if command -v ccache >/dev/null 2>&1; then
    cmake_common+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

configure_and_build() {
    local dir=$1; shift
    cmake -S "$root" -B "$root/build/$dir" "${cmake_common[@]}" "$@"
    cmake --build "$root/build/$dir" -j "$jobs"
}
