#!/bin/sh
# A record run killed with SIGKILL every S seconds and started again until it ends: the rounds
# it took, the records on disk after each round, and the final file against an uninterrupted
# one-thread run of the same range (the same bytes, or the script fails).
# Usage: bench/kill_loop.sh N S THREADS [path/to/aliquest [option ...]]
#   e.g. bench/kill_loop.sh 200000 3 15   (the options go before the record file)
# NOREF=1 in the environment leaves out the reference run.
set -eu
N=${1:?usage: kill_loop.sh N S THREADS [aliquest [option ...]]}
S=${2:?seconds between kills}
T=${3:?threads}
BIN=${4:-$(dirname "$0")/../build/release/aliquest}
[ $# -ge 4 ] && shift 4 || shift $#
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fresh() {
  python3 - "$1" "$N" <<'PY'
import struct, sys
path, n = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    f.write(struct.pack("<ii", 2, n))
    f.write(struct.pack("<i", -1) * max(0, n - 1))
PY
}
count() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
r = struct.unpack("<%di" % (len(data) // 4), data)
print(sum(1 for v in r[2:r[1] + 1] if v >= 0))
PY
}
fresh "$WORK/killed.dat"
START=$(date +%s.%N)
ROUND=0
while :; do
  ROUND=$((ROUND + 1))
  set +e
  ALIQUEST_CONSOLE=stream timeout -s KILL "$S" "$BIN" --threads "$T" "$@" "$WORK/killed.dat" \
    </dev/null >/dev/null 2>&1
  STATUS=$?
  set -e
  AHEAD=0
  [ -f "$WORK/killed.dat.ahead" ] && AHEAD=$(( ($(wc -c <"$WORK/killed.dat.ahead") - 16) / 12 ))
  echo "round $ROUND: exit $STATUS, records on disk $(count "$WORK/killed.dat"), in the side file $AHEAD"
  [ "$STATUS" -eq 0 ] && break
  [ "$STATUS" -ne 137 ] && { echo "unexpected exit $STATUS"; exit 1; }
done
END=$(date +%s.%N)
echo "killed every ${S}s on $T threads: $ROUND rounds, $(echo "$END - $START" | bc) s"
[ -n "${NOREF:-}" ] && exit 0  # NOREF=1: no reference run
fresh "$WORK/one.dat"
T0=$(date +%s.%N)
ALIQUEST_CONSOLE=stream "$BIN" --threads 1 "$@" "$WORK/one.dat" </dev/null >/dev/null
T1=$(date +%s.%N)
echo "one thread, uninterrupted: $(echo "$T1 - $T0" | bc) s"
if cmp -s "$WORK/killed.dat" "$WORK/one.dat"; then
  echo "the same file: md5 $(md5sum <"$WORK/one.dat" | cut -c1-12)"
else
  echo "FILES DIFFER"
  exit 1
fi
