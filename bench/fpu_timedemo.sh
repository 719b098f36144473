#!/usr/bin/env bash
# The whole demo's --timedemo with the x87's long double and with the
# software 80-bit type, side by side: the best of RUNS runs of each and the
# ratio (goal: at most 4).
#   bench/fpu_timedemo.sh HARDWARE_BUILD SOFT_BUILD [RUNS]
set -euo pipefail
hardware=$1 soft=$2 runs=${3:-5}
best() {
    local build=$1 best=
    for _ in $(seq "$runs"); do
        t=$(cd "$build" && ./nk3d --timedemo 2>&1 | sed -n 's/.* in \([0-9.]*\) s.*/\1/p')
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    done
    echo "$best"
}
h=$(best "$hardware")
s=$(best "$soft")
echo "timedemo, best of $runs: x87 $h s, software $s s, ratio $(awk -v a="$s" -v b="$h" 'BEGIN { printf "%.2f", a / b }')"
