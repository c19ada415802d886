#!/bin/bash
# Installs the system packages the build and tests need. Idempotent: each
# step checks first, so a second run costs a few dpkg queries.
set -euo pipefail

NATIVE_PKGS="g++ cmake ninja-build pkg-config clang libclang-rt-14-dev googletest libgtest-dev libgmock-dev libbenchmark-dev libwoff-dev libbrotli-dev zlib1g-dev libpng-dev libfreetype-dev woff2 woff-tools python3-fonttools python3-pil"
WIN_PKGS="g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev wine wine64 dpkg-dev locales"
I386_PKGS="wine32:i386"
# The desktop test: a virtual X server, input from outside, screenshots.
DESKTOP_PKGS="xvfb xdotool x11-apps x11-utils"

missing() {
    local out=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || out+=("$p")
    done
    echo "${out[@]:-}"
}

if [ "$(id -u)" != 0 ] && ! command -v sudo >/dev/null; then
    echo "install-deps: must run as root" >&2; exit 1
fi
SUDO=""; [ "$(id -u)" != 0 ] && SUDO=sudo

export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
    NEED_UPDATE=1
fi
SRC=/etc/apt/sources.list.d/glyphwick-src.sources
if [ ! -f "$SRC" ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        | awk 'BEGIN{RS="";ORS="\n\n"} /bookworm bookworm-updates/' | $SUDO tee "$SRC" >/dev/null
    NEED_UPDATE=1
fi
todo="$(missing $NATIVE_PKGS $WIN_PKGS $I386_PKGS $DESKTOP_PKGS)"
if [ -n "$todo" ]; then
    if [ -n "${NEED_UPDATE:-}" ] || [ ! -f /var/lib/apt/lists/.glyphwick-updated ]; then
        $SUDO apt-get update -qq
        $SUDO touch /var/lib/apt/lists/.glyphwick-updated
    fi
    $SUDO apt-get install -y -qq --no-install-recommends $todo >/dev/null
fi

# 32-bit programs on kernels that cannot run them: qemu's user-mode emulator
# from bookworm-backports (qemu 10 starts a 32-bit Wine process in about 2 s;
# bookworm's own 7.2 takes about 50 s). Never qemu-user-binfmt, a machine-wide
# registration: tools/i386-exec registers qemu only in a private namespace.
# GW_I386_EMULATE=1 asks for the emulator where the kernel needs none.
qemu_version="$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null || true)"
if ! "$(dirname "$0")/i386-exec" --native &&
   ! { [ -n "$qemu_version" ] && dpkg --compare-versions "$qemu_version" ge 1:10; }; then
    BACKPORTS=/etc/apt/sources.list.d/glyphwick-backports.sources
    if [ ! -f "$BACKPORTS" ]; then
        awk 'BEGIN{RS="";ORS="\n\n"} /Types: deb\n/ && /bookworm bookworm-updates/' /etc/apt/sources.list.d/debian.sources \
            | sed 's/^Suites: .*/Suites: bookworm-backports/' | $SUDO tee "$BACKPORTS" >/dev/null
    fi
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq -t bookworm-backports --no-install-recommends qemu-user >/dev/null
fi

# The locales the host tests run Wine under besides C (tests/host/test_locales.py):
# Wine takes its language from LANG, and only where glibc has the locale.
for wanted in ja_JP zh_CN; do
    if ! locale -a 2>/dev/null | grep -qix "$wanted.utf-\?8"; then
        $SUDO localedef -i "$wanted" -c -f UTF-8 -A /usr/share/locale/locale.alias "$wanted.UTF-8"
    fi
done
