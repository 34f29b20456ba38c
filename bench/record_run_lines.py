#!/usr/bin/env python3
"""The slowest chains of a one-worker record run: each run line is timed as it arrives.

A chain is followed term by term on one worker, so the slowest chain bounds the run on any
number of workers: its time is the critical path. Prints the total, the ten slowest start
numbers with their times and targets, and their share of the total.

Usage: bench/record_run_lines.py N [path/to/aliquest]
"""
import os
import struct
import subprocess
import sys
import tempfile
import time


def main():
    n = int(sys.argv[1])
    binary = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        os.path.dirname(__file__), "..", "build", "release", "aliquest")
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "records.dat")
        with open(path, "wb") as f:
            f.write(struct.pack("<ii", 2, n))
            f.write(struct.pack("<i", -1) * max(0, n - 1))
        env = dict(os.environ, ALIQUEST_CONSOLE="stream")
        start = time.monotonic()
        run = subprocess.Popen([binary, "--threads", "1", path], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, env=env)
        last = start
        lines = []
        for raw in run.stdout:
            now = time.monotonic()
            text = raw.decode().rstrip("\n")
            fields = text.split()
            if len(fields) >= 2 and fields[0].isdigit():
                lines.append((now - last, int(fields[0]), fields[-1]))
            last = now
        run.wait()
        total = time.monotonic() - start
    lines.sort(reverse=True)
    top = lines[:10]
    print("N=%d one worker: %.2fs, %d run lines" % (n, total, len(lines)))
    for seconds, number, target in top:
        print("  %9d  %7.3fs  target %s" % (number, seconds, target))
    print("slowest chain %.3fs (the bound on any number of workers: %.1fx); ten slowest %.1f%% of the run"
          % (top[0][0], total / top[0][0], 100 * sum(s for s, _, _ in top) / total))


if __name__ == "__main__":
    main()
