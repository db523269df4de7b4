#!/usr/bin/env bash
# Validates the LV2 bundle and the preset bundle against the LV2 schemas that Debian's lv2-dev
# installs (sord_validate, from sordi). What we write must hold no error. The plug-in's own
# description is written by the framework's LV2 client, which we do not post-process; the kinds
# of error it holds are listed below, and any other fails.
#
#   validate-lv2.sh PLUGIN.lv2 PRESETS.lv2
set -euo pipefail

plugin="$1"
presets="$2"
command -v sord_validate >/dev/null || { echo "validate-lv2.sh: sord_validate is missing (apt-get install sordi)" >&2; exit 1; }
schemas=$(dpkg -L lv2-dev 2>/dev/null | grep '\.ttl$' || true)
[ -n "$schemas" ] || { echo "validate-lv2.sh: the LV2 schemas are missing (apt-get install lv2-dev)" >&2; exit 1; }

# shellcheck disable=SC2086
report=$(sord_validate $schemas "$plugin"/*.ttl "$presets"/*.ttl 2>&1 || true)

# The framework's description: its on/off parameters carry port properties (lv2:toggled,
# lv2:enumeration) though they are patch parameters, not ports; the maintainer and release are
# described on the plug-in, which it does not declare a doap:Project; its UI lists its extension
# data and optional features as plain names; and its built-in program's state property has no
# description.
unexpected=$(printf '%s\n' "$report" | grep '^error:' \
    | grep -v -e 'Subject not in domain <http://lv2plug.in/ns/lv2core#Port>' \
              -e 'Subject not in domain <http://usefulinc.com/ns/doap#Project>' \
              -e 'Object not in range <http://lv2plug.in/ns/lv2core#ExtensionData>' \
              -e 'Object not in range <http://lv2plug.in/ns/lv2core#Feature>' \
              -e 'Property <[^>]*:Program> has no label' \
              -e 'Use of undefined property' || true)

# That last kind only for the program's state, which the framework writes in the manifest.
undefined=$(printf '%s\n' "$report" | grep -A2 '^error: Use of undefined property' | grep -v -e '^error' -e '^--' \
    | grep -v -e ':Program$' -e '^ *b[0-9]*$' || true)

if [ -n "$unexpected$undefined" ]; then
    printf '%s\n' "$report"
    echo "validate-lv2.sh: errors beyond the framework's known ones:" >&2
    printf '%s\n%s\n' "$unexpected" "$undefined" >&2
    exit 1
fi

grep -q 'foaf:mbox <mailto:' "$plugin/dsp.ttl" || { echo "validate-lv2.sh: the maintainer's mailbox is not a mailto: address" >&2; exit 1; }
printf '%s\n' "$report" | tail -n 1
