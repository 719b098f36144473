#!/usr/bin/env bash
# Runs a command on a virtual X server of its own.
#   under_xvfb.sh COMMAND [ARGS...]
if ! command -v xvfb-run >/dev/null || ! command -v xauth >/dev/null; then
  echo "xvfb-run or xauth missing (tools/bootstrap.sh test installs them)"
  exit 77
fi
# With the sanitizers: a system library's leak on a machine without a
# session bus is not the program's.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
