#!/bin/sh
# Times an unattended record-building run: creates a record file for 2..N, runs
# `aliquest --threads T FILE` with standard input from /dev/null, prints the wall time, the peak
# memory, the resolved/unresolved counts and a checksum of the file (the same for every T).
# Usage: bench/record_run.sh N [T [path/to/aliquest]]   (T: workers, default 1)
#        bench/record_run.sh N "1 2 4 8 15" ...        a table, one line per thread count
set -eu
N=${1:?usage: record_run.sh N [T [aliquest]]}
THREADS=${2:-1}
BIN=${3:-$(dirname "$0")/../build/release/aliquest}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FILE=$WORK/records.dat
for T in $THREADS; do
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
      "$BIN" --threads "$T" "$FILE" </dev/null >"$WORK/transcript.txt"
  else
    echo 0 >"$WORK/peak"
    ALIQUEST_CONSOLE=stream "$BIN" --threads "$T" "$FILE" </dev/null >"$WORK/transcript.txt"
  fi
  END=$(date +%s.%N)
  python3 - "$FILE" "$START" "$END" "$T" "$(tail -n 1 "$WORK/peak")" <<'PY'
import hashlib, struct, sys
path, start, end, threads, peak = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4], int(sys.argv[5])
data = open(path, "rb").read()
records = struct.unpack("<%di" % (len(data) // 4), data)
body = records[2:records[1] + 1]
resolved = sum(1 for r in body if r > 0)
unresolved = sum(1 for r in body if r == 0)
pending = sum(1 for r in body if r < 0)
print("N=%d threads=%s wall=%.2fs peak=%dMB resolved=%d unresolved=%d not-processed=%d md5=%s"
      % (records[1], threads, end - start, peak // 1024, resolved, unresolved, pending,
         hashlib.md5(data).hexdigest()[:12]))
PY
done
