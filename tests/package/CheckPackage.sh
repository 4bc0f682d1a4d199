#!/usr/bin/env bash
# Packs this build into a scratch directory and checks the Debian package: its name, control
# fields, declared library dependencies, the files it installs, and the processor its
# programs are built for. Exit 77 (reported as skipped) only when the dpkg tools are missing.
# Usage: CheckPackage.sh CPACK BUILD_DIR VERSION [DEBIAN_ARCH]
set -uo pipefail
cpack=$1 build=$2 version=$3 arch=${4:-}

for tool in dpkg-deb dpkg-shlibdeps dpkg; do
    if ! command -v "$tool" >/dev/null; then echo "skipped: $tool is not installed"; exit 77; fi
done
[ -n "$arch" ] || arch=$(dpkg --print-architecture)

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    echo "FAILED: cpack"
    exit 1
fi

deb="$scratch/orvento_${version}_${arch}.deb"
if [ ! -f "$deb" ]; then
    ls "$scratch"
    echo "FAILED: no package named $(basename "$deb")"
    exit 1
fi

info=$(dpkg-deb -I "$deb")
field() { sed -n "s/^ $1: //p" <<<"$info"; }
[ "$(field Package)" = orvento ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture), expected $arch"
[ "$(field Section)" = electronics ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" == *@* ]] || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"
# Found by dpkg-shlibdeps from the programs themselves: the toolkit, the MQTT client library
# and the C library.
depends=$(field Depends)
for library in libwxgtk3.2-1 libwxbase3.2-1 libmosquitto1 libc6 libstdc++6; do
    [[ ",$depends" == *", $library "* || ",$depends" == *",$library "* ]] ||
        fail "Depends lacks $library: $depends"
done

contents=$(dpkg-deb -c "$deb")
mode_of() { awk -v path="./usr/$1" '$6 == path { print $1 }' <<<"$contents"; }
for program in bin/orvento bin/orvento-sim bin/orvento-replay; do
    [ "$(mode_of "$program")" = "-rwxr-xr-x" ] || fail "/usr/$program missing or not executable"
done
for file in share/applications/orvento.desktop share/orvento/orvento-autostart.desktop \
            share/orvento/orvento-labwc-autostart \
            share/orvento/sun.bmp share/orvento/Strommast.bmp share/orvento/Sonne-Netz.bmp \
            share/orvento/Uhr.bmp share/orvento/auto_online.bmp share/orvento/auto_offline.bmp \
            share/orvento/auto_ladend.bmp share/orvento/Timer_setup.bmp \
            share/orvento/auto_background.bmp; do
    [ "$(mode_of "$file")" = "-rw-r--r--" ] || fail "/usr/$file missing"
done
# Only the program's own files: nothing of the tests or the build tree.
stray=$(awk '$6 !~ /^\.\/usr\/(bin|share)\// && $6 !~ /^\.\/(usr\/(share\/)?)?$/ { print $6 }' <<<"$contents")
[ -z "$stray" ] || fail "unexpected entries: $stray"

dpkg-deb -x "$deb" "$scratch/root"
# ELF e_machine, a little-endian 16-bit number at offset 18.
declare -A machine=([amd64]=62 [arm64]=183 [armhf]=40 [i386]=3)
for program in orvento orvento-sim orvento-replay; do
    found=$(od -An -tu2 -j18 -N2 "$scratch/root/usr/bin/$program" | tr -d ' ')
    [ "$found" = "${machine[$arch]:-unknown}" ] || fail "$program is built for ELF machine $found, not $arch"
done
# The autostart entry must start the program where the menu entry does (~/Orvento).
menu_exec=$(grep '^Exec=' "$scratch/root/usr/share/applications/orvento.desktop")
autostart_exec=$(grep '^Exec=' "$scratch/root/usr/share/orvento/orvento-autostart.desktop")
[ -n "$menu_exec" ] && [ "$menu_exec" = "$autostart_exec" ] ||
    fail "autostart starts '$autostart_exec', the menu '$menu_exec'"
# labwc runs its autostart file with sh: the line must start the program in ~/Orvento (made if
# missing) and return at once. A stand-in program records where it ran.
mkdir -p "$scratch/home" "$scratch/bin"
printf '#!/bin/sh\npwd > "$HOME/started-in"\n' > "$scratch/bin/orvento"
chmod +x "$scratch/bin/orvento"
HOME="$scratch/home" PATH="$scratch/bin:$PATH" timeout 5 sh "$scratch/root/usr/share/orvento/orvento-labwc-autostart" ||
    fail "the labwc autostart line did not return"
for attempt in $(seq 50); do [ -s "$scratch/home/started-in" ] && break; sleep 0.1; done
[ "$(cat "$scratch/home/started-in" 2>/dev/null)" = "$scratch/home/Orvento" ] ||
    fail "the labwc autostart line started the program in '$(cat "$scratch/home/started-in" 2>/dev/null)'"

if [ "$failures" -ne 0 ]; then
    echo "$info"
    echo "$contents"
    exit 1
fi
echo "package $(basename "$deb") checked"
