#!/bin/bash
# Builds the Windows static libraries the plug-in and its tests link against:
# the Brotli and woff2 decoders from Debian's source packages and GoogleTest
# from /usr/src/googletest, once per architecture, into build/deps/<arch>.
# Idempotent: a stamp file per architecture skips finished work.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DEPS="$ROOT/build/deps"
SRC="$DEPS/src"
mkdir -p "$SRC"

fetch_sources() {
    [ -d "$SRC/brotli" ] && [ -d "$SRC/woff2" ] && return
    local dl="$SRC/download"
    rm -rf "$dl"; mkdir -p "$dl"; chown _apt "$dl" 2>/dev/null || true
    # The plain package names resolve to a security update whose source is
    # not served here, so ask for the bookworm suite explicitly.
    (cd "$dl" && apt-get source -qq --download-only woff2/bookworm brotli/bookworm >/dev/null 2>&1) ||
        (cd "$dl" && apt-get source -qq --download-only woff2 brotli >/dev/null)
    for pkg in brotli woff2; do
        local dsc; dsc=$(ls "$dl"/${pkg}_*.dsc | head -1)
        rm -rf "$SRC/$pkg"
        dpkg-source -x --no-check "$dsc" "$SRC/$pkg" >/dev/null
    done
}

build_arch() {
    local arch="$1" prefix="$DEPS/$1"
    [ -f "$prefix/.done" ] && return
    local cc="$arch-w64-mingw32-gcc-posix" cxx="$arch-w64-mingw32-g++-posix" ar="$arch-w64-mingw32-ar"
    local obj="$prefix/obj"
    rm -rf "$prefix"; mkdir -p "$obj/brotli" "$obj/woff2" "$prefix/lib" "$prefix/include"

    # The compilers run side by side. `wait` does not report their failures,
    # so the objects are counted instead (the folder is new).
    local b="$SRC/brotli/c" w="$SRC/woff2"
    for f in "$b"/common/*.c; do $cc -O2 -I"$b/include" -c "$f" -o "$obj/brotli/common_$(basename "${f%.c}").o" & done
    for f in "$b"/dec/*.c; do $cc -O2 -I"$b/include" -c "$f" -o "$obj/brotli/dec_$(basename "${f%.c}").o" & done
    for f in table_tags variable_length woff2_common woff2_dec woff2_out; do
        $cxx -O2 -std=c++11 -I"$w/include" -I"$b/include" -c "$w/src/$f.cc" -o "$obj/woff2/$f.o" &
    done
    wait
    local expected; expected=$(( $(ls "$b"/common/*.c "$b"/dec/*.c | wc -l) + 5 ))
    [ "$(ls "$obj"/brotli/*.o "$obj"/woff2/*.o | wc -l)" -eq "$expected" ] ||
        { echo "build-win-deps: a compile failed for $arch" >&2; exit 1; }
    $ar rcs "$prefix/lib/libbrotlicommon.a" "$obj"/brotli/common_*.o
    $ar rcs "$prefix/lib/libbrotlidec.a" "$obj"/brotli/dec_*.o
    cp -r "$b/include/brotli" "$prefix/include/"
    $ar rcs "$prefix/lib/libwoff2dec.a" "$obj"/woff2/*.o
    cp -r "$w/include/woff2" "$prefix/include/"

    local gt="$prefix/gtest-build"
    cmake -S /usr/src/googletest -B "$gt" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-$arch-mingw.cmake" \
        -Dgtest_disable_pthreads=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
    cmake --build "$gt" >/dev/null
    cmake --install "$gt" >/dev/null
    rm -rf "$gt" "$obj"
    touch "$prefix/.done"
}

fetch_sources
for arch in "$@"; do build_arch "$arch"; done
