#!/usr/bin/env bash
# Plays the whole demo headless with several builds of nk3d and fails unless
# every build writes the same frame log, with no keys and with heavy steering
# (hundreds of presses of + - * / and the number keys, Escape now and then).
#   tests/e2e/same_frames.sh build/nk3d build-exact/nk3d [more builds...]
# A build given with settings before it ("NK3D_REFERENCE=1 build/nk3d") is
# played with them in its environment.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 NK3D NK3D..." >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# KEYS from MS every STEP ms, N presses, cycling through PATTERN's characters.
presses() {
  local from=$1 step=$2 n=$3 pattern=$4 out="" k
  for ((k = 0; k < n; k++)); do
    out+="$((from + k * step)):${pattern:k % ${#pattern}:1},"
  done
  printf '%s' "${out%,}"
}

scripts=(
  ""
  "2000:+,2100:*,2200:3,3000:esc,9000:esc,16000:esc,30000:esc,45000:esc,60000:esc,61000:esc"
  # Spins climbing to several radians a frame, then back down past zero.
  "$(presses 400 40 400 '++*+**/+*-'),$(presses 16500 35 400 '--/-//*-/+')"
  # Fast presses with the number keys among them; Escape leaves each scene early.
  "$(presses 300 17 300 '+*+*1/-/2*+3*4'),20000:esc,$(presses 20500 25 200 '*/+-'),40000:esc,50000:esc,60000:esc"
)

status=0
for i in "${!scripts[@]}"; do
  keys=${scripts[$i]}
  first=""
  for bin in "$@"; do
    log="$work/$i-$(echo "$bin" | tr '/ =' '___').tsv"
    args=(--display none --frame-log "$log")
    [ -n "$keys" ] && args+=(--keys "$keys")
    read -ra run <<<"$bin"
    env "${run[@]}" "${args[@]}" >/dev/null
    if [ -z "$first" ]; then
      first=$log
    elif ! cmp -s "$first" "$log"; then
      echo "same_frames: key script $i: $bin differs from $1" >&2
      diff "$first" "$log" | head -5 >&2
      status=1
    fi
  done
  echo "same_frames: key script $i: $(wc -l <"$first") frames, $# builds"
done
exit $status
