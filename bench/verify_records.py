#!/usr/bin/env python3
"""Checks the resolved records of a record file against chains followed here, independently.

Every term's factorisation is asked of `aliquest --factor` (many terms in one call) and then
trusted only after its own checks here: the factors multiply back to the term, and each is
proved prime (a strong test to the first 13 prime bases, a proof below 3.3e24; above it a
Pocklington proof built on the factors of p - 1, checked the same way). The sum of divisors, the
chain, its end (a prime, a perfect number, the smallest member of a ring) and the record's value
(1 for an end past 2^31 - 1) are computed here. Resolved records whose chains pass MAXDIGITS are
counted as not checked.

Usage: bench/verify_records.py RECORDFILE [path/to/aliquest [MAXDIGITS]]
"""
import os
from math import gcd
import struct
import subprocess
import sys

SMALL_PRIMES = [2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41]


def strong_probable_prime(n, bases):
    if n < 2:
        return False
    for p in SMALL_PRIMES:
        if n % p == 0:
            return n == p
    d, s = n - 1, 0
    while d % 2 == 0:
        d, s = d // 2, s + 1
    for a in bases:
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = x * x % n
            if x == n - 1:
                break
        else:
            return False
    return True


class Checker:
    def __init__(self, binary):
        self.binary = binary
        self.factors = {}  # n -> [(p, e)], checked
        self.proved = set()

    def factor_batch(self, numbers):
        todo = sorted({n for n in numbers if n not in self.factors and n > 1})
        for i in range(0, len(todo), 20000):
            chunk = todo[i:i + 20000]
            out = subprocess.run([self.binary, "--threads", "1", "--factor", "-"],
                                 input="".join("%d\n" % n for n in chunk), capture_output=True,
                                 text=True).stdout
            for line in out.splitlines():
                head, _, text = line.partition(" = ")
                n = int(head)
                if "(" in text:
                    raise SystemExit("not factored: %s" % line)
                pairs = []
                product = 1
                for piece in text.split(" * "):
                    p, _, e = piece.partition("^")
                    p, e = int(p), int(e or 1)
                    pairs.append((p, e))
                    product *= p ** e
                if product != n:
                    raise SystemExit("factors do not multiply back: %s" % line)
                self.factors[n] = pairs
            missing = [n for n in chunk if n not in self.factors]
            if missing:
                raise SystemExit("no factorisation of %d" % missing[0])
        for n in todo:
            for p, _ in self.factors[n]:
                self.prove(p)

    def prove(self, p):
        if p in self.proved:
            return
        if p < 3317044064679887385961981:
            if not strong_probable_prime(p, SMALL_PRIMES):
                raise SystemExit("%d is not prime" % p)
        else:
            # Pocklington: for each prime q of p - 1 some a with a^(p-1) = 1 and
            # gcd(a^((p-1)/q) - 1, p) = 1; p - 1 fully factored, so p is prime.
            self.factor_batch([p - 1])
            for q, _ in self.factors[p - 1]:
                for a in range(2, 200):
                    if pow(a, p - 1, p) != 1:
                        raise SystemExit("%d is not prime" % p)
                    if gcd(pow(a, (p - 1) // q, p) - 1, p) == 1:
                        break
                else:
                    raise SystemExit("no Pocklington witness for %d" % p)
        self.proved.add(p)

    def next_term(self, n):
        sigma = 1
        for p, e in self.factors[n]:
            sigma *= (p ** (e + 1) - 1) // (p - 1)
        return sigma - n


def main():
    path = sys.argv[1]
    binary = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        os.path.dirname(__file__), "..", "build", "release", "aliquest")
    max_digits = int(sys.argv[3]) if len(sys.argv) > 3 else 45
    data = open(path, "rb").read()
    records = struct.unpack("<%di" % (len(data) // 4), data)
    bound = records[1]
    checker = Checker(binary)
    target_of = {}  # term -> end value (exact), for terms whose chain was followed to its end
    # Every resolved start number, followed together, a round of terms factored at a time.
    active = {n: [n] for n in range(2, bound + 1) if records[n] > 0}
    too_large = set()
    while active:
        checker.factor_batch(t[-1] for t in active.values() if t[-1] not in target_of)
        still = {}
        for n, terms in active.items():
            t = terms[-1]
            if t in target_of:
                end = target_of[t]
            else:
                nxt = checker.next_term(t)
                if nxt == 1 or nxt == t:
                    end = t
                elif nxt in terms:
                    ring = terms[terms.index(nxt):]
                    end = min(ring)
                elif len(str(nxt)) > max_digits:
                    too_large.add(n)
                    continue
                else:
                    terms.append(nxt)
                    still[n] = terms
                    continue
            # Every term of the chain, ring members included, ends where the chain ends.
            for x in terms:
                target_of.setdefault(x, end)
            value = end if end <= 2147483647 else 1
            if records[n] != value:
                raise SystemExit("record of %d is %d, its chain ends at %d" % (n, records[n], end))
        active = still
    resolved = sum(1 for n in range(2, bound + 1) if records[n] > 0)
    print("%d resolved records checked, %d not checked (chains past %d digits); %d unresolved, %d not processed"
          % (resolved - len(too_large), len(too_large), max_digits,
             sum(1 for n in range(2, bound + 1) if records[n] == 0),
             sum(1 for n in range(2, bound + 1) if records[n] < 0)))


if __name__ == "__main__":
    main()
