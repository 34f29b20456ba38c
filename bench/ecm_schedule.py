#!/usr/bin/env python3
"""The B2 and curve count of each level of EcmSchedule: the B2 of least expected time per factor.

A curve costs its stage one, about BIT_COST products a bit of the prime-power product to B1
(1.44 B1 bits; the ladder's four squares and six products, measured against stage two's
products), and its stage two: one product a pair of the plan (Montgomery's prime pairing, about
1 / (1 + D / (phi(D) ln x)) of the primes near x) and the baby and giant tables of the D that
factor/ecm/stage2_plan.cpp chooses. The chance that a curve finds a prime of the level's size is
bench/ecm_expected.py's, with the extra smoothness S of Suyama's curves; the expected time is
cost / chance and the curves 1 / chance (a prime of that size then missed with probability
about 1/e).

Usage: ecm_schedule.py [BIT_COST] [S]      (defaults 9.3 and 2.6)
"""
import math
import sys

from ecm_expected import probability

LEVELS = [(15, 2000), (20, 11000), (25, 50000), (30, 250000), (35, 1000000), (40, 3000000)]
RATIOS = [50, 75, 100, 150, 200, 250, 300, 400, 500, 600, 700, 850, 1000, 1250, 1500, 2000]


def totient(d):
    t, p = d, 2
    while p * p <= d:
        if d % p == 0:
            while d % p == 0:
                d //= p
            t -= t // p
        p += 1
    if d > 1:
        t -= t // d
    return t


def largest_prime_factor(k):
    largest, p = 1, 2
    while p * p <= k:
        while k % p == 0:
            largest, k = p, k // p
        p += 1
    return k if k > 1 else largest


def width(b1, b2):
    """D and its table cost in products, as Stage2Width chooses them."""
    best = None
    for k in range(1, 257):
        if k > 1 and largest_prime_factor(k) > b1:
            continue
        d = 210 * k
        cost = 2.0 * d + 3.0 * totient(d) + 13.0 * (b2 - b1) / d
        if best is None or cost < best[1]:
            best = (d, cost)
    return best


def pairs(b1, b2, d):
    """The plan's pairs: the primes of (b1, b2], each near x counted 1 / (1 + D / (phi(D) ln x))."""
    c = d / totient(d)
    steps = 4000
    h = (math.log(b2) - math.log(b1)) / steps
    total = 0.0
    for k in range(steps + 1):
        t = math.log(b1) + k * h
        w = 0.5 if k in (0, steps) else 1.0
        total += w * math.exp(t) / (t * (1.0 + c / t))  # dx = x dt
    return total * h


def main(argv):
    bit_cost = float(argv[1]) if len(argv) > 1 else 9.3
    s = float(argv[2]) if len(argv) > 2 else 2.6
    print("| factor digits | B1 | B2 | B2 / B1 | D | curves | products per curve | expected, in 1e6 products |")
    print("|---|---|---|---|---|---|---|---|")
    for digits, b1 in LEVELS:
        stage_one = 1.44 * b1 * bit_cost
        best = None
        for r in RATIOS:
            b2 = r * b1
            d, table = width(b1, b2)
            cost = stage_one + pairs(b1, b2, d) + table
            chance = probability(digits, b1, b2, s)
            row = (cost / chance, b2, r, d, 1.0 / chance, cost)
            if best is None or row[0] < best[0]:
                best = row
        expected, b2, r, d, curves, cost = best
        print("| %d | %g | %g | %d | %d | %.0f | %.3g | %.4g |" % (digits, b1, b2, r, d, curves, cost, expected / 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
