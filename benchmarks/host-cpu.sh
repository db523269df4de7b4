#!/usr/bin/env bash
# The CPU a real LV2 host spends with a plug-in's window open, RV-EQ's beside other equalisers',
# all in one run: jalv.gtk3 on a dummy JACK server under a virtual display, its process's CPU
# time over a stretch of seconds, idle (silence in) and busy (a tone in).
#
#   benchmarks/host-cpu.sh [SECONDS] [RV-EQ's LV2 folder] [another build's LV2 folder]
#
# ROUNDS=N in the environment measures everything N times, the plug-ins taking turns, and ends
# with the least figure of each: a figure here is inflated by whatever else the machine does,
# never lowered by it.
#
# Needs Debian's jalv, jackd2 (jack_simple_client plays the tone), xvfb and bc; the other equalisers come from x42-plugins and
# lsp-plugins-lv2 and are left out when missing. Prints "% of one core" per plug-in and state.
# This is a measurement, not a test: run it by hand on a quiet machine, and compare only
# figures from the same run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-15}"
rounds="${ROUNDS:-1}"
bundles="${2:-build/source/RVEQ_artefacts/Release/LV2}"
before="${3:-}" # another build's LV2 folder, measured in the same run as "rveq-before"
work=$(mktemp -d)
export HOME="$work/home"
mkdir -p "$HOME"
pids=()
cleanup()
{
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

display=":$((RANDOM % 400 + 100))"
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"

export JACK_DEFAULT_SERVER="rveq-cpu-$$"
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
pids+=($!)
sleep 2

export LV2_PATH="$(realpath "$bundles"):/usr/lib/lv2"

cpuTicks()
{
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

measure()
{
    local name="$1" uri="$2" state="$3"
    jalv.gtk3 -n "$name" "$uri" >/dev/null 2>&1 &
    local pid=$!
    sleep 6 # the window is open and has settled

    if [ "$state" = busy ]; then
        jack_simple_client >/dev/null 2>&1 &
        local tone=$!
        sleep 1
        # The plug-in's first two audio inputs, whatever each names them.
        local inputs
        mapfile -t inputs < <(jack_lsp | grep "^$name:" | grep -i -v out | head -n 2)
        jack_connect jack_simple_client:output1 "${inputs[0]}"
        jack_connect jack_simple_client:output2 "${inputs[1]:-${inputs[0]}}"
        sleep 2
    fi

    local hz start end
    hz=$(getconf CLK_TCK)
    start=$(cpuTicks "$pid")
    sleep "$seconds"
    end=$(cpuTicks "$pid")
    local percent
    percent=$(echo "($end - $start) * 100 / $hz / $seconds" | bc -l)
    printf '%-34s %-5s %5.1f %% of one core\n' "$name" "$state" "$percent"

    local key="$name $state"
    if [ -z "${least[$key]:-}" ] || [ "$(echo "$percent < ${least[$key]}" | bc -l)" = 1 ]; then
        least[$key]=$percent
    fi
    [[ " ${order[*]} " == *" $name/$state "* ]] || order+=("$name/$state")

    [ "$state" = busy ] && kill "$tone" 2>/dev/null
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

declare -A least
order=()

for ((round = 1; round <= rounds; ++round)); do
    for state in idle busy; do
        measure rveq "https://brimvane.com/plugins/rv-eq" "$state"
        if [ -n "$before" ]; then
            LV2_PATH="$(realpath "$before"):/usr/lib/lv2" measure rveq-before "https://brimvane.com/plugins/rv-eq" "$state"
        fi
        if lv2info "http://gareus.org/oss/lv2/fil4#stereo" >/dev/null 2>&1; then
            measure fil4 "http://gareus.org/oss/lv2/fil4#stereo" "$state"
        fi
        if lv2info "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo" >/dev/null 2>&1; then
            measure lsp-para-eq-x16 "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo" "$state"
        fi
    done
done

if [ "$rounds" -gt 1 ]; then
    echo "least of $rounds rounds:"
    for entry in "${order[@]}"; do
        printf '%-34s %-5s %5.1f %% of one core\n' "${entry%/*}" "${entry#*/}" "${least[${entry%/*} ${entry#*/}]}"
    done
fi
