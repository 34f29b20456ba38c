#!/usr/bin/env python3
"""Writes tests/e2e/wide_chains.h: an aliquot chain past 2^512 whose every term is given with
its factors, built backwards, and two lone terms whose factorisation is hard to find but whose
next term is a prime.

The chain ends in a prime T just above 2^512, and every term before it is odd. The term before
a term m is x = K p with K odd and small (its factors known) and p a prime: s(x) = sigma(K)
(p + 1) - K p = m when p = (m - sigma(K)) / (sigma(K) - K). Of the K below 40000 whose p is a
whole odd number, the one that makes x grow least over m is taken whose p is prime, so the
terms grow about twelve bits a step back from T (fall as much a step forward). To our program each
term is trial division (K) and a probable prime (p).

The lone terms: P1 P2 with two primes of 85 digits whose next term P1 + P2 + 1 is prime (a term
no method of ours splits in a test's time, continued at once from its listed factors), and
P1 P2 q1 q2 with q1, q2 below 10^5, its next term prime too (listed without q1 q2: only the
cofactor q1 q2 is to be found).

Primes here pass 30 Miller-Rabin rounds with random bases; the tests check every factor on
their own (multiplied back, the program's prime test, sigma by the word-by-word arithmetic).

Run: python3 tests/e2e/make_wide_chains.py | clang-format --assume-filename=x.h > tests/e2e/wide_chains.h
"""

import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from number_theory import c_string, factors_text, is_strong_probable_prime, sigma, small_primes  # noqa: E402

rng = random.Random(20261225)


PRIMES = small_primes(100000)


def is_prime(n):
    if n < 2:
        return False
    for p in PRIMES[:200]:
        if n % p == 0:
            return n == p
    # One draw a base, stopping at the first failure: the seed's draws stay those of the file.
    for _ in range(30):
        if not is_strong_probable_prime(n, rng.randrange(2, n - 1)):
            return False
    return True


def factor_small(n):
    """The prime factorisation of a small n as {p: e}."""
    f = {}
    for p in PRIMES:
        if p * p > n:
            break
        while n % p == 0:
            f[p] = f.get(p, 0) + 1
            n //= p
    if n > 1:
        f[n] = f.get(n, 0) + 1
    return f


def value(f):
    v = 1
    for p, e in f.items():
        v *= p**e
    return v


def small_divisors(n, limit):
    """The divisors up to `limit` of n built from its prime factors below 10^5."""
    f = {}
    for p in PRIMES:
        while n % p == 0:
            f[p] = f.get(p, 0) + 1
            n //= p
    divisors = [1]
    for p, e in f.items():
        divisors = [d * p**i for d in divisors for i in range(e + 1) if d * p**i <= limit]
    return divisors


# Odd K with their factors and sigma(K) - K, ordered by the growth K / (sigma(K) - K) they give.
KS = []
for k in range(3, 40000, 2):
    kf = factor_small(k)
    KS.append((k / (sigma(kf) - k), k, kf))
KS.sort()


def preimage(m):
    """x = K p with s(x) = m (m odd), as {prime: exponent}, x as small as the K allow."""
    for _, k, kf in KS:
        b = sigma(kf)
        a = b - k
        if (m - b) % a != 0:
            continue
        p = (m - b) // a
        if p < 3 or p % 2 == 0 or k % p == 0 or not is_prime(p):
            continue
        f = dict(kf)
        f[p] = f.get(p, 0) + 1
        assert sigma(f) - value(f) == m
        return f
    return None


def long_chain(terms, most_bits):
    while True:
        t = rng.getrandbits(513) | (1 << 512) | 1
        if is_prime(t):
            break
    chain = [{t: 1}]
    while len(chain) < terms:
        f = preimage(value(chain[0]))
        if f is None or value(f).bit_length() > most_bits:  # a dead end: from another prime
            return long_chain(terms, most_bits)
        chain.insert(0, f)
        if len(chain) % 25 == 0:
            print(len(chain), value(f).bit_length(), file=sys.stderr, flush=True)
    return chain


def random_prime(digits):
    while True:
        n = rng.randrange(10 ** (digits - 1), 10**digits) | 1
        if is_prime(n):
            return n


def hard_term(small):
    """Two 85-digit primes (and two small ones when `small`), the next term a prime."""
    while True:
        f = {random_prime(85): 1, random_prime(85): 1}
        if small:
            f[PRIMES[rng.randrange(5000, len(PRIMES))]] = 1
            f[PRIMES[rng.randrange(5000, len(PRIMES))]] = 1
            if len(f) < 4:
                continue
        if is_prime(sigma(f) - value(f)):
            return f


def main():
    # Built from 200 terms back from the prime (so the seed's draws stay those of the file's
    # first making); the tests take the terms from the first below 2^1024 on.
    chain = long_chain(200, 4032)
    chain = chain[min(i for i, f in enumerate(chain) if value(f).bit_length() < 1024) :]
    lone = hard_term(False)
    partial = hard_term(True)
    print("#pragma once")
    print("// Generated by tests/e2e/make_wide_chains.py: an aliquot chain of odd terms past 2^512")
    print(f"// ({len(chain)} terms, the first below 2^{value(chain[0]).bit_length()}) that ends in a prime, each")
    print("// term with its primes ascending, and two terms past 2^512 whose next term is prime.")
    print("// Checked by the tests, not trusted.")
    print("#include <vector>")
    print()
    print("struct WideTerm {")
    print("  const char* value;")
    print("  const char* factors;  // \"p^e * q\", primes ascending")
    print("};")
    print()
    print("inline const std::vector<WideTerm> wideChain = {")
    for f in chain:
        print(f"    {{{c_string(str(value(f)))},\n     {c_string(factors_text(f))}}},")
    print("};")
    print()
    for name, f in (("hardTerm", lone), ("partlyListedTerm", partial)):
        print(f"inline const WideTerm {name} = {{{c_string(str(value(f)))},\n    {c_string(factors_text(f))}}};")
    big = sorted(partial)[-2:]
    print("// partlyListedTerm's two large primes: the databases' line lists them and leaves out the rest.")
    print(f"inline const char* const partlyListedPrimes = {c_string(factors_text({p: 1 for p in big}))};")


main()
