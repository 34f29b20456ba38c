#!/bin/sh
# Times an unattended record-building run: creates a record file for 2..N, runs `aliquest FILE`
# with standard input from /dev/null, prints the wall time, the peak memory, the
# resolved/unresolved counts and a checksum of the file (the same for every thread count).
# Usage: bench/record_run.sh N [path/to/aliquest [option ...]], e.g. the options
# --threads 1 --effort 0 (the options go before the record file).
# With THREADS="1 2 4 8 15" in the environment: one run per count, as --threads T, a table.
set -eu
N=${1:?usage: record_run.sh N [aliquest [option ...]]}
BIN=${2:-$(dirname "$0")/../build/release/aliquest}
[ $# -ge 2 ] && shift 2 || shift $#
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FILE=$WORK/records.dat

run() {
  # Header (lastProcessed 2, upperBound N) and N-1 records of -1, as the program creates them.
  python3 - "$FILE" "$N" <<'PY'
import struct, sys
path, n = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    f.write(struct.pack("<ii", 2, n))
    f.write(struct.pack("<i", -1) * max(0, n - 1))
PY
  START=$(date +%s.%N)
  # GNU time gives the peak resident set; without it, only the wall time is shown.
  if [ -x /usr/bin/time ]; then
    ALIQUEST_CONSOLE=stream /usr/bin/time -f "%M" -o "$WORK/peak" \
      "$BIN" "$@" "$FILE" </dev/null >"$WORK/transcript.txt"
  else
    echo 0 >"$WORK/peak"
    ALIQUEST_CONSOLE=stream "$BIN" "$@" "$FILE" </dev/null >"$WORK/transcript.txt"
  fi
  END=$(date +%s.%N)
  python3 - "$FILE" "$START" "$END" "$(tail -n 1 "$WORK/peak")" "$*" <<'PY'
import hashlib, struct, sys
path, start, end, peak, options = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
data = open(path, "rb").read()
records = struct.unpack("<%di" % (len(data) // 4), data)
body = records[2:records[1] + 1]
resolved = sum(1 for r in body if r > 0)
unresolved = sum(1 for r in body if r == 0)
pending = sum(1 for r in body if r < 0)
print("N=%d %s wall=%.2fs peak=%dMB resolved=%d unresolved=%d not-processed=%d md5=%s"
      % (records[1], options, end - start, peak // 1024, resolved, unresolved, pending,
         hashlib.md5(data).hexdigest()[:12]))
PY
}

if [ -n "${THREADS:-}" ]; then
  for T in $THREADS; do run --threads "$T" "$@"; done
else
  run "$@"
fi
