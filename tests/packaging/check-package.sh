#!/usr/bin/env bash
# Builds the Debian package from a build tree, checks what it holds and what it depends on,
# unpacks it into a temporary root and hosts the plug-ins from there, never from the system's
# folders.
#
#   check-package.sh BUILD_DIR HOST_TESTS_BINARY
set -euo pipefail

build="$1"
host_tests="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "check-package: $*" >&2; exit 1; }

cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no .deb"

# What a Linux user's hosts and desktop look for, and nothing else (files and links; folders aside).
# The listing's sixth field on is the path, which may hold spaces (the presets' names do).
dpkg-deb -c "$deb" | grep -v '^d' | sed -E 's/^([^ ]+ +){5}//; s|^\./|/|; s|/$||; s| -> .*$||' | sort > "$work/files"
expected=(
    /usr/bin/rv-eq
    /usr/bin/rveq-render
    /usr/lib/lv2/RV-EQ.lv2/dsp.ttl
    /usr/lib/lv2/RV-EQ.lv2/libRV-EQ.so
    /usr/lib/lv2/RV-EQ.lv2/manifest.ttl
    /usr/lib/lv2/RV-EQ.lv2/ui.ttl
    /usr/lib/lv2/RV-EQ-presets.lv2/manifest.ttl
    /usr/lib/vst3/RV-EQ.vst3/Contents/x86_64-linux/RV-EQ.so
    /usr/share/applications/rv-eq.desktop
    /usr/share/icons/hicolor/scalable/apps/rv-eq.svg
    /usr/share/man/man1/rveq-render.1.gz
    /usr/share/doc/rv-eq/copyright
)
for file in "${expected[@]}"; do
    grep -qx "$file" "$work/files" || fail "the package lacks $file"
done

presets=$(ls "$(dirname "$0")/../../presets"/*.xml | wc -l)
[ "$(grep -c '^/usr/share/vst3/presets/Brimvane/RV-EQ/.*\.vstpreset$' "$work/files")" -eq "$presets" ] \
    || fail "the package does not hold one .vstpreset per preset ($presets)"
[ "$(grep -c '^/usr/lib/lv2/RV-EQ-presets.lv2/.*\.ttl$' "$work/files")" -eq "$((presets + 1))" ] \
    || fail "the LV2 preset bundle does not hold one description per preset ($presets) and its manifest"

unexpected=$(grep -v -e '^/usr/bin' -e '^/usr/lib/lv2' -e '^/usr/lib/vst3' -e '^/usr/share/vst3/presets' \
    -e '^/usr/share/applications' -e '^/usr/share/icons' -e '^/usr/share/man' -e '^/usr/share/doc/rv-eq' "$work/files" || true)
[ -z "$unexpected" ] || fail "the package holds what it should not: $unexpected"

# The libraries the binaries link, as dpkg-shlibdeps found them, and those opened at run time.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libfreetype6 libasound2 libx11-6; do
    [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

# Unpacked, the tool runs and the plug-ins load where the package puts them.
dpkg-deb -x "$deb" "$work/root"
root="$work/root/usr"

# Its copyright file states RV-EQ's licence and that of the fonts compiled into it.
for licence in "License: GPL-3+" "License: bitstream-vera"; do
    grep -q "^$licence" "$root/share/doc/rv-eq/copyright" || fail "the copyright file lacks \"$licence\""
done
mkdir -p "$work/home"
HOME="$work/home" "$root/bin/rveq-render" --list-presets | grep -q "^lead-vocal " || fail "rveq-render does not run"

HOME="$work/home" \
RVEQ_TEST_VST3_BUNDLE="$root/lib/vst3/RV-EQ.vst3" \
RVEQ_TEST_LV2_BUNDLE="$root/lib/lv2/RV-EQ.lv2" \
RVEQ_TEST_LV2_PRESETS_BUNDLE="$root/lib/lv2/RV-EQ-presets.lv2" \
RVEQ_TEST_VST3_PRESETS_FOLDER="$root/share/vst3/presets/Brimvane/RV-EQ" \
RVEQ_TEST_RENDER="$root/bin/rveq-render" \
    "$host_tests" --gtest_brief=1 \
    --gtest_filter='HostedLv2.*:Formats/HostedPlugin.DescribesItselfAsAStereoEffect/*:Formats/HostedPlugin.EqualisesAudioThroughTheHost/*:Formats/HostPresets.*'

echo "check-package: $(basename "$deb") holds $(wc -l < "$work/files") entries; Depends: $depends"
