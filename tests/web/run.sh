#!/usr/bin/env bash
# The web page's tests in headless Chromium, and what the page costs to fetch.
#   tests/web/run.sh WEB_DIR TEST_DIR NK3D
# WEB_DIR is the built page (make web); TEST_DIR a folder of the build tree
# holding puppeteer-core, where the test's output goes too; NK3D a native
# nk3d, which plays the page's run files and makes runs for the page.
set -euo pipefail
cd "$(dirname "$0")/../.."
web_dir=$(realpath "$1")
test_dir=$(mkdir -p "$2" && realpath "$2")
native=$(realpath "$3")

# The test driver from npm, put there by tools/bootstrap.sh web-test TEST_DIR.
if [ ! -d "$test_dir/node_modules/puppeteer-core" ]; then
  echo "tests/web: no puppeteer-core in $test_dir (tools/bootstrap.sh web-test $2 installs it)" >&2
  exit 1
fi
cp tests/web/web_test.mjs "$test_dir/web_test.mjs"

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
wait_for() {
  for _ in $(seq 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $1), 0.2)" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "tests/web: no server on port $1" >&2
  return 1
}

# The page as make serve-web serves it (precompressed files), and as a
# plain static server does, each on a free port of 127.0.0.1.
port=$(free_port)
tools/serve_web.py --quiet "$port" "$web_dir" >"$test_dir/server.log" 2>&1 &
server=$!
plain_port=$(free_port)
python3 -m http.server "$plain_port" --bind 127.0.0.1 --directory "$web_dir" >"$test_dir/plain-server.log" 2>&1 &
plain=$!
trap 'kill $server $plain 2>/dev/null || true' EXIT
wait_for "$port"
wait_for "$plain_port"

status=0
node "$test_dir/web_test.mjs" "http://127.0.0.1:$port/" "http://127.0.0.1:$plain_port/" tests/e2e/reference \
  "$test_dir" "$web_dir" "$native" || status=1

# What a visit fetches: every file the page loads, plain and as sent compressed.
plain_bytes=0 gz_bytes=0 br_bytes=0
for file in index.html page.js nk3d.css nk3d.js nk3d.wasm data/relef.bmp data/samolet3.3d data/norvik.2d; do
  plain_bytes=$((plain_bytes + $(stat -c %s "$web_dir/$file")))
  gz_bytes=$((gz_bytes + $(stat -c %s "$web_dir/$file.gz")))
  if [ -f "$web_dir/$file.br" ]; then br_bytes=$((br_bytes + $(stat -c %s "$web_dir/$file.br"))); fi
done
echo "figure: a visit fetches 8 files: $plain_bytes bytes plain, $gz_bytes gzipped, $br_bytes with brotli"
exit $status
