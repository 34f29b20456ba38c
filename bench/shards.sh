#!/bin/sh
# Times a record run over 2..N split into K shards run as jobs of GNU parallel on this machine,
# then merged, against one plain run of the same range; the merged file must be identical.
# Every run (the plain one and each shard) uses T threads (--threads); with SHARE=1 in the
# environment the shards pass tails through one folder (--share-tails).
# Usage: bench/shards.sh N [K [T [path/to/aliquest]]]   (needs GNU parallel and python3)
set -eu
N=${1:?usage: shards.sh N [K [T [aliquest]]]}
K=${2:-4}
T=${3:-1}
SHARING=
[ "${SHARE:-0}" = 1 ] && SHARING="--share-tails tails"
BIN=$(realpath "${4:-$(dirname "$0")/../build/release/aliquest}")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
export ALIQUEST_CONSOLE=stream
# The one-machine file: header (2, N) and N-1 records of -1, as the program creates them.
python3 - one.dat "$N" <<'PY'
import struct, sys
path, n = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    f.write(struct.pack("<ii", 2, n))
    f.write(struct.pack("<i", -1) * max(0, n - 1))
PY
now() { date +%s.%N; }
T0=$(now)
"$BIN" --threads "$T" one.dat </dev/null >/dev/null
T1=$(now)
# K ranges of equal length covering 2..N.
RANGES=$(python3 -c "
n, k = $N, $K
size = (n - 1 + k - 1) // k
print(' '.join('%d,%d' % (lo, min(n, lo + size - 1)) for lo in range(2, n + 1, size)))")
# shellcheck disable=SC2086
parallel --will-cite --colsep , -j "$K" --joblog jobs.log "$BIN" --threads "$T" $SHARING --shard s{1}.dat {1} {2} '</dev/null' '>/dev/null' ::: $RANGES
T2=$(now)
# shellcheck disable=SC2046
"$BIN" --merge merged.dat $(for r in $RANGES; do echo "s${r%%,*}.dat"; done)
T3=$(now)
if cmp -s one.dat merged.dat; then SAME=identical; else SAME=DIFFERENT; fi
python3 -c "
t0, t1, t2, t3 = $T0, $T1, $T2, $T3
print('N=$N threads=$T share=${SHARE:-0} one-machine=%.2fs shards(K=$K, GNU parallel)=%.2fs merge=%.3fs merged file $SAME'
      % (t1 - t0, t2 - t1, t3 - t2))"
# Each shard's own time: every shard also follows the open families its chains meet.
python3 - jobs.log <<'PY'
import sys
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1])][1:]
times = sorted((int(r[8].split()[-4]), float(r[3])) for r in rows)
print("per shard: " + ", ".join("LO=%d %.2fs" % t for t in times))
PY
[ "$SAME" = identical ]
