#!/usr/bin/env python3
"""Esc's time to "Terminated by user." in a real pseudo-terminal, as a user meets it.

Usage: esc_in_terminal.py ALIQUEST METHOD [RUNS [OPTION ...]]
  METHOD rho:   the a command on a C100 semiprime with "[8] Upper bound for shift" at 65535, so
                that rho runs on; Esc after 1.5 s.
  METHOD ecm:   the a command continuing a chain file whose last term is that C100; Esc once the
                progress line shows ECM, plus a second.
  METHOD sieve: the same with a C70; Esc once the progress line shows SIQS, plus a second.
The options (--threads N) go to the program. Prints one line per run and the worst.
"""
import fcntl
import os
import pty
import select
import struct
import sys
import tempfile
import termios
import time

# Products of two primes: the next primes after 6.02214076e49 and 2.99792458e49, and after
# 31415926535897932384626433832795029 and 57721566490153286060651209008240243.
C100 = ("1805392380862388080000000000000000000000000000005307115254600000000000000000000000000000000000000513")
C70 = "1813376492391603499613134531271042509076082914243746421583431865048583"
# Seconds to wait for "Terminated by user." after the Esc.
LIMIT = 60.0


class Terminal:
    def __init__(self, argv, folder):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(folder)
            os.environ.pop("ALIQUEST_CONSOLE", None)
            os.environ["TERM"] = "xterm"
            os.execv(argv[0], argv)
        # 26 rows: the progress line has the row below the screen.
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 26, 80, 0, 0))
        self.output = b""

    def read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if ready:
            try:
                self.output += os.read(self.fd, 65536)
            except OSError:
                pass

    def wait_for(self, text, start=0, limit=60.0, required=True):
        deadline = time.monotonic() + limit
        while self.output.find(text, start) < 0:
            if time.monotonic() > deadline:
                if required:
                    raise SystemExit("no %r in time" % text)
                return None
            self.read(0.01)
        return time.monotonic()

    def type(self, data):
        os.write(self.fd, data)

    def end(self):
        try:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
        except OSError:
            pass
        os.close(self.fd)


def run(binary, method, options):
    with tempfile.TemporaryDirectory() as folder:
        term = C70 if method == "sieve" else C100
        if method != "rho":
            with open(os.path.join(folder, term[:8]), "wb") as f:
                f.write(("   1. %s = \r\n" % term).encode())
        t = Terminal([binary] + options, folder)
        try:
            t.wait_for(b"Press <h> for help.")
            if method == "rho":
                t.type(b"p")
                t.wait_for(b"to quit:")
                start = len(t.output)
                t.type(b"8")
                t.wait_for(b"Enter new value:", start)
                t.type(b"65535\r")
                t.wait_for(b"shift: 65535", start)
                t.type(b"\r")
                t.read(0.3)
            t.type(b"a")
            t.wait_for(b"Enter the start number:")
            t.type(term.encode() + b"\r")
            t.wait_for(b"Write to file?")
            t.type(b"y" if method != "rho" else b"n")
            if method == "rho":
                t.read(0.0)
                deadline = time.monotonic() + 1.5
                while time.monotonic() < deadline:
                    t.read(0.01)
            else:
                t.wait_for(b"ECM C" if method == "ecm" else b"SIQS C", limit=300)
                deadline = time.monotonic() + 1.0
                while time.monotonic() < deadline:
                    t.read(0.01)
            start = len(t.output)
            typed = time.monotonic()
            t.type(b"\x1b")
            # The text may wrap after its first letter (a C70's head ends in column 79).
            seen = t.wait_for(b"erminated by user.", start, limit=LIMIT, required=False)
            return None if seen is None else seen - typed
        finally:
            t.end()


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    binary, method = os.path.abspath(sys.argv[1]), sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    options = sys.argv[4:]
    times = []
    name = "%s %s %s" % (binary, method, " ".join(options))
    for _ in range(runs):
        seconds = run(binary, method, options)
        if seconds is None:
            print("%s: not stopped within %.0f s" % (name, LIMIT), flush=True)
            seconds = float("inf")
        else:
            print("%s: %.3f s" % (name, seconds), flush=True)
        times.append(seconds)
    print("%s: worst %.3f s, mean %.3f s" % (name, max(times), sum(times) / len(times)))


main()
