#!/bin/bash
# Prepares the Brotli and woff2 sources the plug-in links (and the native
# build, its tests and fuzzers compile), and builds the Windows static
# libraries from them, with GoogleTest from /usr/src/googletest, once per
# architecture, into build/deps/<arch>.
#   tools/build-win-deps.sh [x86_64] [i686]
# Without an architecture it only prepares the sources in build/deps/src.
#
# Brotli is the upstream release tarball that Debian serves for a newer
# suite than this machine's (only the original tarball: the patched Debian
# packages' own files are not served), checked against the checksum below,
# with our own security patch applied; woff2 is bookworm's source package
# with an upstream fix applied. build/deps/versions.txt records what was
# used, for the release's notices. The Windows objects are compiled with
# the DLLs' hardening flags (cmake/windows-hardening.flags).
#
# Idempotent: a stamp made from this script, the patches and the hardening
# flags decides whether build/deps is still what they describe; when any of
# them changes, everything under build/deps is made again.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DEPS="$ROOT/build/deps"
SRC="$DEPS/src"
DOWNLOAD="$DEPS/download"

BROTLI_VERSION=1.2.0
BROTLI_SUITES="sid trixie"
BROTLI_TARBALL="brotli_${BROTLI_VERSION}.orig.tar.gz"
BROTLI_SHA256=eb5f7dadf215d0670665fd81566e1fe2dfdc154d983f09142de7299df4c182e6
BROTLI_POOL=http://deb.debian.org/debian/pool/main/b/brotli
# CVE-2026-111497: a block switch in a category with one block type.
BROTLI_PATCH="$ROOT/tools/brotli-block-switch.patch"
WOFF2_SUITE=bookworm
# Signed overflow in the triplet decoding of glyph coordinates, fixed
# upstream after the 1.0.2 release.
WOFF2_PATCH="$ROOT/tools/woff2-triplet-overflow.patch"
HARDENING_FILE="$ROOT/cmake/windows-hardening.flags"
HARDENING=$(grep -v '^#' "$HARDENING_FILE" | tr '\n' ' ')

stamp() {
    cat "$0" "$BROTLI_PATCH" "$WOFF2_PATCH" "$HARDENING_FILE" | sha256sum | cut -c1-16
}

# Everything made from an older script, patch or flag set goes; the
# downloads stay.
check_stamp() {
    local want; want=$(stamp)
    if [ "$(cat "$DEPS/.stamp" 2>/dev/null)" != "$want" ]; then
        rm -rf "$SRC" "$DEPS/x86_64" "$DEPS/i686" "$DEPS/versions.txt"
        mkdir -p "$DEPS"
        echo "$want" >"$DEPS/.stamp"
    fi
}

# A private apt configuration that knows only the newer suites' source
# lists, so that the machine's own package lists stay as they are.
newer_apt() {
    local dir="$DEPS/apt"
    mkdir -p "$dir/lists/partial"
    : >"$dir/sources.list"
    for suite in $BROTLI_SUITES; do
        echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main" \
            >>"$dir/sources.list"
    done
    local opts=(-o "Dir::Etc::SourceList=$dir/sources.list" -o "Dir::Etc::SourceParts=$dir/none"
                -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache" -qq)
    [ -f "$dir/lists/.updated" ] || { apt-get "${opts[@]}" update >/dev/null; touch "$dir/lists/.updated"; }
    apt-get "${opts[@]}" "$@"
}

fetch_brotli() {
    local tarball="$DOWNLOAD/$BROTLI_TARBALL"
    # Straight from the archive's pool first: the checksum pins the file, and
    # apt would first fetch and parse the source lists of two whole suites
    # to find it (6 s against 14 s for the whole preparation here).
    if [ ! -f "$tarball" ]; then
        curl -sfL --retry 2 -o "$tarball.part" "$BROTLI_POOL/$BROTLI_TARBALL" 2>/dev/null &&
            echo "$BROTLI_SHA256  $tarball.part" | sha256sum -c --status &&
            mv "$tarball.part" "$tarball" || rm -f "$tarball.part"
    fi
    if [ ! -f "$tarball" ] || ! echo "$BROTLI_SHA256  $tarball" | sha256sum -c --status; then
        local dl="$DOWNLOAD/brotli"
        rm -rf "$dl"; mkdir -p "$dl"; chown _apt "$dl" 2>/dev/null || true
        local suite
        for suite in $BROTLI_SUITES; do
            (cd "$dl" && newer_apt source --tar-only --download-only "brotli/$suite" >/dev/null 2>&1) || continue
            [ -f "$dl/$BROTLI_TARBALL" ] && break
        done
        [ -f "$dl/$BROTLI_TARBALL" ] ||
            { echo "build-win-deps: no suite in '$BROTLI_SUITES' serves $BROTLI_TARBALL" >&2; exit 1; }
        mv "$dl/$BROTLI_TARBALL" "$tarball"; rm -rf "$dl"
    fi
    echo "$BROTLI_SHA256  $tarball" | sha256sum -c --status ||
        { echo "build-win-deps: $BROTLI_TARBALL does not have the expected checksum" >&2; exit 1; }
    rm -rf "$SRC/brotli.new"; mkdir -p "$SRC/brotli.new"
    tar -xzf "$tarball" -C "$SRC/brotli.new" --strip-components=1
    # The build stops here when the patch does not apply to this release,
    # and the check below proves that the fixed code is what gets compiled.
    if ! patch -d "$SRC/brotli.new" -p1 --forward --batch --silent <"$BROTLI_PATCH"; then
        echo "build-win-deps: $(basename "$BROTLI_PATCH") does not apply to Brotli $BROTLI_VERSION" >&2
        exit 1
    fi
    grep -q 'BROTLI_CHECK_BLOCK_SWITCH(1)' "$SRC/brotli.new/c/dec/decode.c" &&
        grep -q 'BLOCK_SWITCH, -17' "$SRC/brotli.new/c/include/brotli/decode.h" ||
        { echo "build-win-deps: the Brotli block-switch fix is missing after patching" >&2; exit 1; }
    mv "$SRC/brotli.new" "$SRC/brotli"
}

fetch_woff2() {
    local dl="$DOWNLOAD/woff2"
    if ! ls "$dl"/woff2_*.dsc >/dev/null 2>&1; then
        rm -rf "$dl"; mkdir -p "$dl"; chown _apt "$dl" 2>/dev/null || true
        (cd "$dl" && apt-get source -qq --download-only "woff2/$WOFF2_SUITE" >/dev/null)
    fi
    local dsc; dsc=$(ls "$dl"/woff2_*.dsc | head -1)
    rm -rf "$SRC/woff2"
    dpkg-source -x --no-check "$dsc" "$SRC/woff2" >/dev/null
    WOFF2_VERSION=$(sed -n 's/^Version: //p' "$dsc")
    # As for Brotli: the build stops when the fix does not apply or is not
    # in the code that gets compiled.
    if ! patch -d "$SRC/woff2" -p1 --forward --batch --silent <"$WOFF2_PATCH"; then
        echo "build-win-deps: $(basename "$WOFF2_PATCH") does not apply to woff2 $WOFF2_VERSION" >&2
        exit 1
    fi
    grep -q '_SafeIntAddition(x, dx, &x)' "$SRC/woff2/src/woff2_dec.cc" &&
        grep -q '_SafeIntAddition(y, dy, &y)' "$SRC/woff2/src/woff2_dec.cc" ||
        { echo "build-win-deps: the woff2 triplet overflow fix is missing after patching" >&2; exit 1; }
}

prepare_sources() {
    [ -f "$SRC/.done" ] && return
    mkdir -p "$SRC" "$DOWNLOAD"
    fetch_brotli
    fetch_woff2
    {
        echo "brotli $BROTLI_VERSION upstream release tarball ($BROTLI_TARBALL from Debian $BROTLI_SUITES, sha256 $BROTLI_SHA256) with tools/$(basename "$BROTLI_PATCH")"
        echo "woff2 $WOFF2_VERSION Debian $WOFF2_SUITE source package with tools/$(basename "$WOFF2_PATCH")"
    } >"$DEPS/versions.txt"
    touch "$SRC/.done"
}

build_arch() {
    local arch="$1" prefix="$DEPS/$1"
    [ -f "$prefix/.done" ] && return
    local cc="$arch-w64-mingw32-gcc-posix" cxx="$arch-w64-mingw32-g++-posix" ar="$arch-w64-mingw32-ar"
    local obj="$prefix/obj"
    rm -rf "$prefix"; mkdir -p "$obj/brotli" "$obj/woff2" "$prefix/lib" "$prefix/include"

    # The compilers run side by side. `wait` does not report their failures,
    # so the objects are counted instead (the folder is new). The source
    # paths are mapped so that no build folder is written into the DLLs.
    local b="$SRC/brotli/c" w="$SRC/woff2" map="-ffile-prefix-map=$ROOT/="
    local flags="-O2 $HARDENING $map"
    for f in "$b"/common/*.c; do $cc $flags -I"$b/include" -c "$f" -o "$obj/brotli/common_$(basename "${f%.c}").o" & done
    for f in "$b"/dec/*.c; do $cc $flags -I"$b/include" -c "$f" -o "$obj/brotli/dec_$(basename "${f%.c}").o" & done
    for f in table_tags variable_length woff2_common woff2_dec woff2_out; do
        $cxx $flags -std=c++11 -I"$w/include" -I"$b/include" -c "$w/src/$f.cc" -o "$obj/woff2/$f.o" &
    done
    wait
    local expected; expected=$(( $(ls "$b"/common/*.c "$b"/dec/*.c | wc -l) + 5 ))
    [ "$(ls "$obj"/brotli/*.o "$obj"/woff2/*.o | wc -l)" -eq "$expected" ] ||
        { echo "build-win-deps: a compile failed for $arch" >&2; exit 1; }
    # Deterministic archives, members in a fixed order.
    $ar rcsD "$prefix/lib/libbrotlicommon.a" $(ls "$obj"/brotli/common_*.o | LC_ALL=C sort)
    $ar rcsD "$prefix/lib/libbrotlidec.a" $(ls "$obj"/brotli/dec_*.o | LC_ALL=C sort)
    cp -r "$b/include/brotli" "$prefix/include/"
    $ar rcsD "$prefix/lib/libwoff2dec.a" $(ls "$obj"/woff2/*.o | LC_ALL=C sort)
    cp -r "$w/include/woff2" "$prefix/include/"

    # GoogleTest only runs the tests: -O1 halves the compile of gtest-all.cc,
    # the longest of the whole step.
    local gt="$prefix/gtest-build"
    cmake -S /usr/src/googletest -B "$gt" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-$arch-mingw.cmake" \
        -Dgtest_disable_pthreads=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
    cmake --build "$gt" >/dev/null
    cmake --install "$gt" >/dev/null
    rm -rf "$gt" "$obj"
    touch "$prefix/.done"
}

check_stamp
prepare_sources
# The architectures side by side: each ends in one long compile
# (gtest-all.cc) that would leave the other core idle.
pids=()
for arch in "$@"; do build_arch "$arch" & pids+=($!); done
rc=0
for pid in "${pids[@]}"; do wait "$pid" || rc=1; done
exit $rc
