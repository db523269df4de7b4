#!/bin/sh
# The LV2 bundle's description is written at build time by a helper that loads the plug-in and
# opens its window once. It must describe the bundle and leave the home folder it runs with alone.
# Usage: lv2-helper-home.sh HELPER PLUGIN_LIBRARY
set -eu

helper=$1
library=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

mkdir "$work/home" "$work/RV-EQ.lv2"
cp "$library" "$work/RV-EQ.lv2/"

(cd "$work/RV-EQ.lv2" && HOME="$work/home" "$helper" "$work/RV-EQ.lv2/$(basename "$library")") > "$work/helper.log" 2>&1 || {
    cat "$work/helper.log"
    echo "the helper failed"
    exit 1
}

if [ ! -s "$work/RV-EQ.lv2/manifest.ttl" ]; then
    echo "the helper wrote no manifest"
    exit 1
fi

if [ -n "$(ls -A "$work/home")" ]; then
    echo "the helper wrote into its home folder:"
    find "$work/home"
    exit 1
fi

echo "described the bundle; the home folder stayed empty"
