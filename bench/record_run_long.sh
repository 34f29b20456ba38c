#!/bin/sh
# A long record run of 2..N on T threads, measured: wall time, peak memory, records resolved and
# unresolved. With SLICE > 0 it runs in slices of SLICE seconds, each ended by SIGTERM and
# resumed by the next (as a scheduler's time limit does); the wall time is then the sum of the
# slices and the peak the largest of theirs. The record file is kept in WORK (default: a new
# folder under /tmp), so a run cut short goes on where it stood when started again with the
# same WORK.
# MAXSLICES=K ends the script after K slices (the next call with the same WORK goes on; the
# figures are then those of this call's slices).
# Usage: bench/record_run_long.sh N T SLICE [path/to/aliquest [option ...]]
#   e.g. WORK=/tmp/r7 sh bench/record_run_long.sh 10000000 15 0
set -eu
N=${1:?usage: record_run_long.sh N T SLICE [aliquest [option ...]]}
T=${2:?threads}
SLICE=${3:?seconds a slice, 0 for one piece}
BIN=${4:-$(dirname "$0")/../build/release/aliquest}
[ $# -ge 4 ] && shift 4 || shift $#
WORK=${WORK:-$(mktemp -d)}
mkdir -p "$WORK"
FILE=$WORK/records.dat
if [ ! -f "$FILE" ]; then
  python3 - "$FILE" "$N" <<'PY'
import struct, sys
path, n = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    f.write(struct.pack("<ii", 2, n))
    block = struct.pack("<i", -1) * 65536
    left = max(0, n - 1)
    while left:
        k = min(left, 65536)
        f.write(block[:4 * k])
        left -= k
PY
fi
TOTAL=0
PEAK=0
SLICES=0
while :; do
  SLICES=$((SLICES + 1))
  echo "slice $SLICES: $(date +%H:%M:%S), load average $(cut -d' ' -f1-3 /proc/loadavg)"
  START=$(date +%s.%N)
  set +e
  if [ "$SLICE" -gt 0 ]; then
    ALIQUEST_CONSOLE=stream /usr/bin/time -f "%M" -o "$WORK/peak" timeout -s TERM "$SLICE" \
      "$BIN" --threads "$T" "$@" "$FILE" </dev/null >"$WORK/transcript.$SLICES" 2>/dev/null
  else
    ALIQUEST_CONSOLE=stream /usr/bin/time -f "%M" -o "$WORK/peak" \
      "$BIN" --threads "$T" "$@" "$FILE" </dev/null >"$WORK/transcript.$SLICES" 2>/dev/null
  fi
  STATUS=$?
  set -e
  END=$(date +%s.%N)
  TOTAL=$(echo "$TOTAL + $END - $START" | bc)
  P=$(grep -E '^[0-9]+$' "$WORK/peak" | tail -n 1)
  [ -n "$P" ] && [ "$P" -gt "$PEAK" ] && PEAK=$P
  python3 - "$FILE" "$STATUS" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
r = struct.unpack("<%di" % (len(data) // 4), data)
body = r[2:r[1] + 1]
print("  exit %s: resolved %d, unresolved %d, not processed %d" % (sys.argv[2],
      sum(1 for v in body if v > 0), sum(1 for v in body if v == 0), sum(1 for v in body if v < 0)))
PY
  if grep -q "End of file reached." "$WORK/transcript.$SLICES"; then break; fi
  [ "$STATUS" -ne 124 ] && [ "$STATUS" -ne 143 ] && { echo "unexpected exit $STATUS"; exit 1; }
  [ -n "${MAXSLICES:-}" ] && [ "$SLICES" -ge "$MAXSLICES" ] && break
done
echo "N=$N threads=$T $*: $SLICES slice(s), wall $(printf '%.1f' "$TOTAL") s, peak $((PEAK / 1024)) MB, md5 $(md5sum <"$FILE" | cut -c1-12), file in $WORK"
