#!/bin/sh
# The record run of 2..N (default 3000) with --effort D (default 50) against --effort 0: wall
# times, and the records that only the methods past rho resolve (840 -> 601, 1848 -> 43, ...).
# Usage: bench/effort_records.sh [N [D [path/to/aliquest [option ...]]]]
set -eu
N=${1:-3000}
D=${2:-50}
BIN=${3:-$(dirname "$0")/../build/release/aliquest}
[ $# -ge 3 ] && shift 3 || shift $#
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
for effort in 0 "$D"; do
  python3 - "$WORK/r$effort.dat" "$N" <<'PY'
import struct, sys
path, n = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    f.write(struct.pack("<ii", 2, n))
    f.write(struct.pack("<i", -1) * max(0, n - 1))
PY
  T0=$(date +%s.%N)
  ALIQUEST_CONSOLE=stream "$BIN" --effort "$effort" "$@" "$WORK/r$effort.dat" </dev/null >/dev/null
  T1=$(date +%s.%N)
  echo "--effort $effort: $(echo "$T1 - $T0" | bc)s"
done
python3 - "$WORK/r0.dat" "$WORK/r$D.dat" <<'PY'
import struct, sys
def records(path):
    data = open(path, "rb").read()
    return struct.unpack("<%di" % (len(data) // 4), data)
rho, past = records(sys.argv[1]), records(sys.argv[2])
n = rho[1]
gained = [(i, past[i]) for i in range(2, n + 1) if rho[i] == 0 and past[i] != 0]
lost = [i for i in range(2, n + 1) if rho[i] != 0 and past[i] == 0]
print("unresolved: %d with effort 0, %d past rho" %
      (sum(1 for i in range(2, n + 1) if rho[i] == 0), sum(1 for i in range(2, n + 1) if past[i] == 0)))
print("resolved past rho:", " ".join("%d->%d" % g for g in gained))
if lost:
    print("LOST past rho:", lost)
    sys.exit(1)
PY
