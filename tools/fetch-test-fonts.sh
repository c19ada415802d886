#!/bin/bash
# Fetches real font files for the tests from Debian's font packages.
# Each package is downloaded with `apt-get download` (never installed: Wine
# would pick installed fonts up) and unpacked with `dpkg-deb -x` into
#   build/test-fonts/<package>/
# The packages of the real-font sweep (tests/host/real-fonts.table) go to
#   build/test-fonts/real/<package>/
# apart from the others, which the damaged-file sweep reads whole.
# A stamp file records the package lists, so a second run with the same lists
# returns at once.
#   tools/fetch-test-fonts.sh [DEST]      (DEST defaults to build/test-fonts)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEST="${1:-$ROOT/build/test-fonts}"

# Chosen for variety: TrueType and CFF outlines, a variable TrueType font,
# a TrueType collection, WOFF and WOFF2 web fonts,
# Windows .fon resources, and a wide spread of name tables.
PACKAGES=(
    fonts-dejavu-core            # TrueType, large name tables
    fonts-wine                   # Windows .fon (NE) and .ttf
    fonts-noto-cjk               # CFF-based TrueType collections (.ttc)
    fonts-cantarell              # CFF OTF
    fonts-comic-neue             # TTF, OTF, WOFF, WOFF2
    fonts-font-awesome           # TTF, OTF, WOFF, WOFF2
    fonts-glyphicons-halflings   # TTF, WOFF, WOFF2
    fonts-liberation2            # TrueType
    fonts-noto-mono              # TrueType
    fonts-freefont-ttf           # TrueType
    fonts-roboto-unhinted        # TrueType
    fonts-roboto-fontface        # WOFF, WOFF2
    fonts-inter                  # CFF OTF
    fonts-inter-variable         # variable TrueType (fvar with two axes)
    fonts-jetbrains-mono         # TrueType
    fonts-lato                   # TrueType
    fonts-urw-base35             # CFF OTF, Type 1
    fonts-stix                   # CFF OTF
    fonts-open-sans              # TrueType
    fonts-ipafont-gothic         # Japanese TrueType with vertical metrics (vhea, vmtx)
)

# The first column of the sweep's table.
mapfile -t REAL_PACKAGES < <(awk '!/^#/ && NF { print $1 }' "$ROOT/tests/host/real-fonts.table")

stamp="$DEST/.stamp"
want="$(printf '%s\n' "${PACKAGES[@]}" real: "${REAL_PACKAGES[@]}")"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    exit 0
fi

mkdir -p "$DEST/debs"
cd "$DEST/debs"

# The packages whose .deb is not here yet, fetched in one apt-get call: one
# download session for all of them instead of one per package.
missing_packages() {
    local p
    for p in "${PACKAGES[@]}" "${REAL_PACKAGES[@]}"; do
        ls "$p"_*.deb >/dev/null 2>&1 || echo "$p"
    done
}

mapfile -t missing < <(missing_packages)
if [ ${#missing[@]} -gt 0 ] && ! apt-get download -qq "${missing[@]}" >/dev/null 2>&1; then
    # A stale or missing package list is the usual reason; refresh once.
    echo "fetch-test-fonts: refreshing the package lists" >&2
    SUDO=""; [ "$(id -u)" != 0 ] && SUDO=sudo
    $SUDO apt-get update -qq >/dev/null
    mapfile -t missing < <(missing_packages)
    apt-get download -qq "${missing[@]}" >/dev/null 2>&1 || {
        echo "fetch-test-fonts: cannot download: ${missing[*]}" >&2; exit 1; }
fi

unpack() {  # package, folder
    local deb out="$2"
    deb="$(ls "$1"_*.deb | head -n1)"
    rm -rf "$out.tmp"
    dpkg-deb -x "$deb" "$out.tmp"
    rm -rf "$out"
    mv "$out.tmp" "$out"
}
for p in "${PACKAGES[@]}"; do unpack "$p" "$DEST/$p"; done
mkdir -p "$DEST/real"
for p in "${REAL_PACKAGES[@]}"; do unpack "$p" "$DEST/real/$p"; done

printf '%s\n' "$want" > "$stamp"
count="$(find "$DEST" -path "$DEST/debs" -prune -o -type f \( -iname '*.ttf' -o -iname '*.otf' -o -iname '*.ttc' -o -iname '*.woff' -o -iname '*.woff2' -o -iname '*.fon' -o -iname '*.otb' \) -print | wc -l)"
echo "fetch-test-fonts: $count font files under $DEST" >&2
