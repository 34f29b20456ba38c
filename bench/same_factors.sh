#!/bin/sh
# The factors are the same before and after: the record file of 2..N (default 10^5) and the
# chain files of 840 and 1248 (the a command) made by two builds, compared byte by byte.
# Usage: bench/same_factors.sh BEFORE_BINARY AFTER_BINARY [N]   (THREADS, default 4)
set -eu
BEFORE=$(realpath "${1:?usage: same_factors.sh BEFORE AFTER [N]}")
AFTER=$(realpath "${2:?usage: same_factors.sh BEFORE AFTER [N]}")
N=${3:-100000}
THREADS=${THREADS:-4}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
make_files() {  # binary, folder
  mkdir -p "$2"
  python3 - "$2/records.dat" "$N" <<'PY'
import struct, sys
path, n = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    f.write(struct.pack("<ii", 2, n))
    f.write(struct.pack("<i", -1) * max(0, n - 1))
PY
  (cd "$2" && ALIQUEST_CONSOLE=stream "$1" --threads "$THREADS" records.dat </dev/null >/dev/null)
  for start in 840 1248; do
    (cd "$2" && printf 'a%s\nyq' "$start" | ALIQUEST_CONSOLE=stream "$1" --threads "$THREADS" >/dev/null)
  done
}
make_files "$BEFORE" "$WORK/before"
make_files "$AFTER" "$WORK/after"
status=0
for f in $(cd "$WORK/before" && ls); do
  if cmp -s "$WORK/before/$f" "$WORK/after/$f"; then
    echo "same: $f ($(md5sum <"$WORK/after/$f" | cut -c1-12))"
  else
    echo "DIFFERENT: $f"
    status=1
  fi
done
[ "$(ls "$WORK/before" | wc -l)" -eq "$(ls "$WORK/after" | wc -l)" ] || { echo "DIFFERENT: the file lists"; status=1; }
exit $status
