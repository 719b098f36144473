#!/usr/bin/env bash
# The web page against the native program, in one sitting, each on one
# processor (CPU, default 11): the whole demo in virtual time (the page's
# ?timedemo and the native --timedemo, run in turn ROUNDS times, medians
# and their ratio), the real-time page's share of a core over SECONDS of
# the scenes and of the credits' wait (and of the browser itself, showing
# a page where nothing moves), and the first picture after a load
# (also on every processor).
#   bench/web/page_vs_native.sh WEB_DIR TEST_DIR NATIVE_NK3D [ROUNDS] [SECONDS]
# TEST_DIR holds puppeteer-core (tools/bootstrap.sh web-test TEST_DIR).
set -euo pipefail
cd "$(dirname "$0")/../.."
web_dir=$(realpath "$1")
test_dir=$(realpath "$2")
native=$(realpath "$3")
rounds=${4:-5}
seconds=${5:-60}
cpu=${CPU:-11}
server_cpu=${SERVER_CPU:-13}

if [ ! -d "$test_dir/node_modules/puppeteer-core" ]; then
  echo "bench/web: no puppeteer-core in $test_dir (tools/bootstrap.sh web-test $2 installs it)" >&2
  exit 1
fi
cp bench/web/page_bench.mjs "$test_dir/page_bench.mjs"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
taskset -c "$server_cpu" tools/serve_web.py --quiet "$port" "$web_dir" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break
  sleep 0.1
done
url="http://127.0.0.1:$port/"
page() { taskset -c "$cpu" node "$test_dir/page_bench.mjs" "$@"; }
field() { python3 -c "import json, sys; print(json.loads(sys.argv[1])[sys.argv[2]])" "$1" "$2"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

native_times=() first_times=() again_times=()
for round in $(seq "$rounds"); do
  line=$(taskset -c "$cpu" "$native" --timedemo)
  native_times+=("$(sed -n 's/.* in \([0-9.]*\) s.*/\1/p' <<<"$line")")
  result=$(page timedemo "$url")
  first_times+=("$(field "$result" first)")
  again_times+=("$(field "$result" again)")
  echo "round $round: native ${native_times[-1]} s, page ${first_times[-1]} s on a first visit, ${again_times[-1]} s on the next"
done
n=$(median "${native_times[@]}")
f=$(median "${first_times[@]}")
a=$(median "${again_times[@]}")
awk -v n="$n" -v f="$f" -v a="$a" 'BEGIN {
  printf "timedemo, medians on one processor: native %.3f s; page %.3f s on a first visit (%.2f x native), %.3f s on the next (%.2f x native)\n", n, f, f / n, a, a / n }'

# The first picture on one processor, and as a browser has the machine's.
for where in "one processor" "every processor"; do
  firsts=() graphics=()
  for _ in $(seq "$rounds"); do
    if [ "$where" = "one processor" ]; then result=$(page first-picture "$url")
    else result=$(node "$test_dir/page_bench.mjs" first-picture "$url"); fi
    firsts+=("$(field "$result" firstPictureMs)")
    graphics+=("$(field "$result" firstGraphicsMs)")
  done
  printf "first picture after the load's start on %s, median of %d: %.0f ms (the demo's first graphics: %.0f ms)\n" \
    "$where" "$rounds" "$(median "${firsts[@]}")" "$(median "${graphics[@]}")"
done

scenes=$(page cpu-scenes "$url" "$seconds")
credits=$(page cpu-credits "$url" "$seconds")
idle=$(page cpu-idle "$url" "$seconds")
awk -v s="$(field "$scenes" cpuPercent)" -v c="$(field "$credits" cpuPercent)" -v i="$(field "$idle" cpuPercent)" -v t="$seconds" 'BEGIN {
  printf "real time, the whole browser over %d s: %.2f %% of a core during the scenes, %.2f %% while the credits wait (%.2f %% showing a page where nothing moves)\n", t, s, c, i }'
