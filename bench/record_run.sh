#!/bin/sh
# Times an unattended record-building run: creates a record file for 2..N, runs `aliquest FILE`
# with standard input from /dev/null, prints the wall time and the resolved/unresolved counts.
# Usage: bench/record_run.sh N [path/to/aliquest [option ...]], e.g. the options
# --threads 1 --effort 0 (the options go before the record file).
set -eu
N=${1:?usage: record_run.sh N [aliquest [option ...]]}
BIN=${2:-$(dirname "$0")/../build/release/aliquest}
[ $# -ge 2 ] && shift 2 || shift $#
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FILE=$WORK/records.dat
# Header (lastProcessed 2, upperBound N) and N-1 records of -1, as the program creates them.
python3 - "$FILE" "$N" <<'PY'
import struct, sys
path, n = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    f.write(struct.pack("<ii", 2, n))
    f.write(struct.pack("<i", -1) * max(0, n - 1))
PY
START=$(date +%s.%N)
ALIQUEST_CONSOLE=stream "$BIN" "$@" "$FILE" </dev/null >"$WORK/transcript.txt"
END=$(date +%s.%N)
python3 - "$FILE" "$START" "$END" <<'PY'
import struct, sys
path, start, end = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
data = open(path, "rb").read()
records = struct.unpack("<%di" % (len(data) // 4), data)
body = records[2:records[1] + 1]
resolved = sum(1 for r in body if r > 0)
unresolved = sum(1 for r in body if r == 0)
pending = sum(1 for r in body if r < 0)
print("N=%d wall=%.2fs resolved=%d unresolved=%d not-processed=%d"
      % (records[1], end - start, resolved, unresolved, pending))
PY
