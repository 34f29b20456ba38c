#!/usr/bin/env bash
# Where the number field sieve overtakes our quadratic sieve, and what our driver of CADO-NFS
# costs: on one balanced semiprime per size (two primes of half the digits, from a fixed seed),
# the wall time of
#   sieve   aliquest --factor N (no CADO-NFS: P-1, ECM's pretest, the quadratic sieve), to C100
#   driver  aliquest --factor N --cado-nfs P --nfs-digits D: the whole run, and the job alone
#           (from its work folder's appearance to the end)
#   alone   cado-nfs.py N with the command line the driver gives it, in a folder of its own
# and the driver's job against CADO-NFS alone, and the size of CADO-NFS's folder at its end.
# With --resume D, also a job stopped half-way
# through its sieving (SIGTERM) and resumed, against the same job run whole.
#
# Usage: bench/nfs_crossover.sh [--threads T] [--sieve "80 85 90 95 100"]
#          [--nfs "85 90 95 100 105 110"] [--resume D] [--cado PATH] [--build DIR] [--cpus LIST]
# Defaults: every processor, the sizes above, cado-nfs.py on PATH or $ALIQUEST_CADO_NFS,
# build/release. --cpus runs everything under taskset -c LIST. Needs python3 and a quiet
# machine for figures worth keeping: the load average is printed beside every row.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
threads=$(nproc)
sieve_sizes="80 85 90 95 100"
nfs_sizes="85 90 95 100 105 110"
resume=""
cado=${ALIQUEST_CADO_NFS:-$(command -v cado-nfs.py || true)}
build=$here/../build/release
cpus=""
while [ $# -gt 0 ]; do
  case $1 in
    --threads) threads=$2; shift 2 ;;
    --sieve) sieve_sizes=$2; shift 2 ;;
    --nfs) nfs_sizes=$2; shift 2 ;;
    --resume) resume=$2; shift 2 ;;
    --cado) cado=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 64 ;;
  esac
done
aliquest=$build/aliquest
[ -x "$aliquest" ] || { echo "no $aliquest: build the release preset first" >&2; exit 1; }
run=()
[ -n "$cpus" ] && run=(taskset -c "$cpus")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

semiprime() {  # the balanced semiprime of $1 digits
  python3 - "$1" <<'EOF'
import random, sys
def is_prime(n):
    if n < 2: return False
    for p in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37):
        if n % p == 0: return n == p
    d, s = n - 1, 0
    while d % 2 == 0: d //= 2; s += 1
    for a in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53):
        x = pow(a, d, n)
        if x in (1, n - 1): continue
        for _ in range(s - 1):
            x = x * x % n
            if x == n - 1: break
        else: return False
    return True
def next_prime(n):
    while not is_prime(n): n += 1
    return n
digits = int(sys.argv[1])
r = random.Random(1000 + digits)
while True:
    half = digits // 2
    p = next_prime(r.randrange(10 ** (half - 1), 10 ** half))
    q = next_prime(r.randrange(10 ** (digits - half - 1), 10 ** (digits - half)))
    if len(str(p * q)) == digits and p != q:
        print(p * q); break
EOF
}

now() { date +%s.%N; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
elapsed() { echo "$2 - $1" | bc; }

# The folder CADO-NFS's jobs appear in for --factor under the cache $1.
jobs_under() { echo "$1/aliquest/nfs"; }

# aliquest --factor through CADO-NFS: prints "whole job" seconds.
through_driver() {
  local n=$1 digits=$2 cache=$work/cache-$2
  rm -rf "$cache"
  local begun appeared="" ended
  begun=$(now)
  XDG_CACHE_HOME=$cache "${run[@]}" "$aliquest" --threads "$threads" --cado-nfs "$cado" --nfs-digits "$digits" \
    --factor "$n" >"$work/driver.out" 2>"$work/driver.err" &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    if [ -z "$appeared" ] && compgen -G "$(jobs_under "$cache")/nfs-c*" >/dev/null; then appeared=$(now); fi
    sleep 0.05
  done
  wait "$pid" || true
  ended=$(now)
  grep -q ' \* ' "$work/driver.out" || { echo "driver failed: $(cat "$work/driver.err")" >&2; }
  echo "$(elapsed "$begun" "$ended") $(elapsed "${appeared:-$begun}" "$ended")"
}

# cado-nfs.py alone with the driver's command line: prints seconds.
cado_alone() {
  local n=$1 folder=$work/alone-$2 split
  rm -rf "$folder"
  mkdir -p "$folder"
  if [ $((threads % 2)) -eq 0 ]; then split="$((threads / 2)) 2"
  elif [ $((threads % 3)) -eq 0 ]; then split="$((threads / 3)) 3"
  else split="$threads 1"; fi
  set -- $split
  local begun ended
  begun=$(now)
  "${run[@]}" "$cado" "$n" "tasks.workdir=$folder" --no-colors --server-threads "$threads" --slaves "$1" \
    --client-threads "$2" >"$work/alone.out" 2>"$work/alone.err" || echo "CADO-NFS alone failed" >&2
  ended=$(now)
  du -sm "$folder" | cut -f1 >"$work/alone.megabytes"
  rm -rf "$folder"
  elapsed "$begun" "$ended"
}

echo "threads $threads; $(nproc) processors; cado-nfs.py ${cado:-none}"
printf '%-5s %-16s %10s\n' size what seconds
for digits in $sieve_sizes; do
  n=$(semiprime "$digits")
  before=$(load)
  begun=$(now)
  "${run[@]}" "$aliquest" --threads "$threads" --cado-nfs none --factor "$n" >/dev/null
  printf '%-5s %-16s %10.1f   load %s\n' "C$digits" sieve "$(elapsed "$begun" "$(now)")" "$before"
done
if [ -n "$cado" ]; then
  for digits in $nfs_sizes; do
    n=$(semiprime "$digits")
    before=$(load)
    read -r whole job < <(through_driver "$n" "$digits")
    printf '%-5s %-16s %10.1f   load %s\n' "C$digits" "aliquest whole" "$whole" "$before"
    printf '%-5s %-16s %10.1f\n' "C$digits" "aliquest job" "$job"
    before=$(load)
    alone=$(cado_alone "$n" "$digits")
    printf '%-5s %-16s %10.1f   load %s   job/alone %.3f   folder %s MB\n' "C$digits" "CADO-NFS alone" "$alone" \
      "$before" "$(echo "$job / $alone" | bc -l)" "$(cat "$work/alone.megabytes")"
  done
fi
if [ -n "$resume" ] && [ -n "$cado" ]; then
  digits=$resume
  n=$(semiprime "$digits")
  cache=$work/resume
  rm -rf "$cache"
  # Whole, then stopped when half the relations are in and resumed.
  read -r whole job < <(through_driver "$n" "$digits")
  rm -rf "$cache"
  begun=$(now)
  XDG_CACHE_HOME=$cache "${run[@]}" "$aliquest" --threads "$threads" --cado-nfs "$cado" --nfs-digits "$digits" \
    --factor "$n" >/dev/null 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    log=$(compgen -G "$(jobs_under "$cache")/nfs-c*/c*.log" | head -n 1 || true)
    if [ -n "$log" ] && grep -o 'total is now [0-9]*/[0-9]*' "$log" | tail -n 1 |
      awk -F'[ /]' '{ exit !($4 * 2 >= $5) }'; then
      kill -TERM "$pid"
      break
    fi
    sleep 0.2
  done
  wait "$pid" || true
  first=$(elapsed "$begun" "$(now)")
  begun=$(now)
  XDG_CACHE_HOME=$cache "${run[@]}" "$aliquest" --threads "$threads" --cado-nfs "$cado" --nfs-digits "$digits" \
    --factor "$n" >"$work/resumed.out" 2>&1
  second=$(elapsed "$begun" "$(now)")
  grep -q ' \* ' "$work/resumed.out" || echo "resumed run failed: $(cat "$work/resumed.out")" >&2
  printf 'C%s resume: whole %.1f s; stopped at half the relations after %.1f s, resumed run %.1f s (load %s)\n' \
    "$digits" "$whole" "$first" "$second" "$(load)"
fi
