#!/usr/bin/env python3
"""Expected ECM curves to find a prime of D digits with stage-one bound B1 and stage-two bound B2.

A curve finds p when its group order modulo p is B1-smooth but for at most one prime in
(B1, B2]. The order is taken as a random integer of the size of p divided by exp(S), S being the
extra smoothness the curve family's known torsion and its forced small factors bring (for
Suyama's curves, whose order 12 divides, S is about 3.1: the value that puts this model on the
anchor's own expected curve counts, see bench/ecm_vs_gmpecm.sh). Dickman's rho by the delay
equation u rho'(u) = -rho(u - 1), tabulated in steps of 1/1000. The expected number of curves
is 1 / P; after it a factor of that size is missed with probability about 1/e.

Usage: ecm_expected.py DIGITS B1 B2 [S]        (S default 3.134)
       ecm_expected.py --table                 (our schedule's levels, several B2 each)
"""
import math
import sys

STEP = 1000
_rho = [1.0]


def rho(u):
    """Dickman's rho."""
    if u <= 1.0:
        return 1.0
    need = int(u * STEP) + 2
    while len(_rho) <= need:
        k = len(_rho)
        t = k / STEP
        if t <= 1.0:
            _rho.append(1.0)
        elif t <= 2.0:
            _rho.append(1.0 - math.log(t))
        else:
            # rho(t) = rho(t - h) - integral over [t - h, t] of rho(s - 1) / s, by the trapezoid rule.
            h = 1.0 / STEP
            a = _rho[k - STEP - 1] / (t - h)
            b = _rho[k - STEP] / t
            _rho.append(_rho[k - 1] - h * (a + b) / 2)
    i = int(u * STEP)
    f = u * STEP - i
    return _rho[i] * (1 - f) + _rho[i + 1] * f


def probability(digits, b1, b2, smoothness=3.134):
    """The chance that one curve finds a prime of `digits` digits."""
    # A prime of D digits is taken at 10^(D - 0.5), the middle of its range on a log scale.
    log_n = (digits - 0.5) * math.log(10) - smoothness
    log_b1 = math.log(b1)
    p = rho(log_n / log_b1)
    if b2 > b1:
        # One prime q in (B1, B2]: the density of primes near q is 1 / ln q; with x = ln q the
        # sum over q becomes the integral of rho((ln N - x) / ln B1) / x dx.
        log_b2 = math.log(b2)
        steps = 2000
        h = (log_b2 - log_b1) / steps
        total = 0.0
        for k in range(steps + 1):
            x = log_b1 + k * h
            w = 0.5 if k in (0, steps) else 1.0
            total += w * rho((log_n - x) / log_b1) / x
        p += total * h
    return p


def main(argv):
    if len(argv) >= 2 and argv[1] == "--table":
        levels = [(15, 2000), (20, 11000), (25, 50000), (30, 250000), (35, 1000000), (40, 3000000)]
        for digits, b1 in levels:
            row = []
            for factor in (50, 100, 200, 300, 500):
                row.append("B2=%d B1: %.0f" % (factor, 1 / probability(digits, b1, factor * b1)))
            print("p%d B1=%d  %s" % (digits, b1, ", ".join(row)))
        return 0
    if len(argv) < 4:
        print(__doc__)
        return 2
    digits = int(argv[1])
    b1 = float(argv[2])
    b2 = float(argv[3])
    s = float(argv[4]) if len(argv) > 4 else 3.134
    p = probability(digits, b1, b2, s)
    print("p%d B1=%g B2=%g: probability %.6g per curve, expected curves %.1f" % (digits, b1, b2, p, 1 / p))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
