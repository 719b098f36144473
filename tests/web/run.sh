#!/usr/bin/env bash
# The web page's tests in headless Chromium, and the page's figures.
#   tests/web/run.sh WEB_DIR TEST_DIR [NATIVE_NK3D]
# WEB_DIR is the built page (make web); TEST_DIR a folder of the build tree
# holding puppeteer-core, where the test's output goes too; NATIVE_NK3D, when given, a
# native program whose --timedemo the page's virtual-time run is set against.
set -euo pipefail
cd "$(dirname "$0")/../.."
web_dir=$(realpath "$1")
test_dir=$(mkdir -p "$2" && realpath "$2")
native=${3:-}

# The test driver from npm, put there by tools/bootstrap.sh web-test TEST_DIR.
if [ ! -d "$test_dir/node_modules/puppeteer-core" ]; then
  echo "tests/web: no puppeteer-core in $test_dir (tools/bootstrap.sh web-test $2 installs it)" >&2
  exit 1
fi
cp tests/web/web_test.mjs "$test_dir/web_test.mjs"

# A static server on a free port of 127.0.0.1, for as long as the tests run.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$web_dir" >"$test_dir/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break
  sleep 0.1
done

status=0
node "$test_dir/web_test.mjs" "http://127.0.0.1:$port/" tests/e2e/reference "$test_dir" || status=1

# The figures: what the page costs to fetch, and its speed against the native build.
gz=0
while IFS= read -r -d '' file; do
  gz=$((gz + $(gzip -9 -c "$file" | wc -c)))
done < <(find "$web_dir" -type f -print0)
echo "figure: build-web/ gzipped: $gz bytes"
if [ -n "$native" ] && [ -x "$native" ] && [ -f "$test_dir/figures.json" ]; then
  line=$("$native" --timedemo)
  echo "figure: native $line"
  python3 - "$test_dir/figures.json" "$line" <<'PY'
import json, re, sys
figures = json.load(open(sys.argv[1]))
native = float(re.search(r"in ([0-9.]+) s", sys.argv[2]).group(1))
web = figures.get("virtualSeconds")
if web:
    print(f"figure: the whole demo in virtual time: page {web:.3f} s, native timedemo {native:.3f} s, ratio {web / native:.1f}")
PY
fi
exit $status
