#!/usr/bin/env bash
# Realtime factor of rveq-render over a long stereo 48 kHz 24-bit WAV with all
# eight sections on, against sox applying an equivalent chain of eight biquads
# (highpass, lowpass, bass, treble and four equalizers) to the same file in the
# same run. Prints both and their ratio. Never part of the test run.
#
#   benchmarks/render-vs-sox.sh [SECONDS]      (default 600; RUNS=5 for more runs)
#
# sox is installed from Debian here when missing, for this benchmark only.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-600}"
runs="${RUNS:-3}"

if ! command -v sox >/dev/null; then
    echo "Installing sox for the benchmark"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends sox >/dev/null
fi

[ -f build/CMakeCache.txt ] || scripts/configure
cmake --build build --target rveq-render rveq-demo --parallel 2 >/dev/null

tools=build/tools/rveq-render
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$tools/rveq-demo" "$work/in.wav" "$seconds"

# The same eight sections for both: frequencies in Hz, gains in dB, Q as a plain number.
rveq_settings=(
    --set filtersOn=1 --set highPassOn=1 --set highPass=30 --set lowPassOn=1 --set lowPass=18000
    --set eqOn=1
    --set lowOn=1 --set lowFreq=100 --set lowGain=-3
    --set lowMidOn=1 --set lowMidFreq=350 --set lowMidQ=0.9 --set lowMidGain=-2
    --set mid1On=1 --set mid1Freq=800 --set mid1Q=2 --set mid1Gain=2.5
    --set mid2On=1 --set mid2Freq=1600 --set mid2Q=2 --set mid2Gain=-3
    --set highMidOn=1 --set highMidFreq=3000 --set highMidQ=0.9 --set highMidGain=2
    --set highOn=1 --set highFreq=10000 --set highGain=-2
)
sox_chain=(
    highpass 30 lowpass 18000
    bass -3 100 0.7071q
    equalizer 350 0.9q -2 equalizer 800 2q 2.5 equalizer 1600 2q -3 equalizer 3000 0.9q 2
    treble -2 10000 0.7071q
)

# Best wall-clock time of a few runs, in seconds.
best_time() {
    local best=""
    for _ in $(seq "$runs"); do
        local start end elapsed
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
        if [ -z "$best" ] || awk -v e="$elapsed" -v b="$best" 'BEGIN { exit !(e < b) }'; then
            best="$elapsed"
        fi
    done
    echo "$best"
}

rveq_time=$(best_time "$tools/rveq-render" "$work/in.wav" "$work/rveq.wav" --quiet "${rveq_settings[@]}")
sox_time=$(best_time sox -V1 -D "$work/in.wav" -b 24 "$work/sox.wav" "${sox_chain[@]}")

awk -v s="$seconds" -v r="$rveq_time" -v x="$sox_time" -v n="$runs" 'BEGIN {
    printf "%d s of stereo 48 kHz 24-bit WAV, eight sections, best of %d runs\n", s, n
    printf "  rveq-render  %7.3f s  %7.1fx realtime\n", r, s / r
    printf "  sox          %7.3f s  %7.1fx realtime\n", x, s / x
    printf "  rveq-render is %.2fx as fast as sox\n", x / r
}'
