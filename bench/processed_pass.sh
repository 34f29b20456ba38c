#!/bin/sh
# Times a record run over a record file whose records are all processed already (every record
# 7, as a resumed run meets the part a killed run finished): the run has only to pass over them
# to "End of file reached.". Prints wall, user and system time per thread count.
# Usage: bench/processed_pass.sh N [path/to/aliquest [option ...]]; THREADS="1 2 4 15" (the
# default) chooses the counts; TIMEOUT=S (default 600) ends a run that takes longer.
set -eu
N=${1:?usage: processed_pass.sh N [aliquest [option ...]]}
BIN=${2:-$(dirname "$0")/../build/release/aliquest}
[ $# -ge 2 ] && shift 2 || shift $#
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FILE=$WORK/full.dat
for T in ${THREADS:-1 2 4 15}; do
  python3 - "$FILE" "$N" <<'PY'
import array, sys
path, n = sys.argv[1], int(sys.argv[2])
a = array.array("i", [7]) * (n + 1)
a[0], a[1] = 2, n
open(path, "wb").write(a.tobytes())
PY
  /usr/bin/time -f "%e %U %S" -o "$WORK/times" env ALIQUEST_CONSOLE=stream \
    timeout "${TIMEOUT:-600}" "$BIN" --threads "$T" "$@" "$FILE" </dev/null >"$WORK/transcript.txt" || true
  if grep -q "End of file reached." "$WORK/transcript.txt"; then
    read -r wall user sys <"$WORK/times"
    echo "N=$N threads=$T wall=${wall}s user=${user}s sys=${sys}s"
  else
    echo "N=$N threads=$T did not end within ${TIMEOUT:-600}s"
  fi
done
