"""Number theory shared by the scripts that make the tests' data (primes, sigma, C strings)."""


def small_primes(limit):
    sieve = bytearray([1]) * (limit + 1)
    sieve[0:2] = b"\0\0"
    for i in range(2, int(limit**0.5) + 1):
        if sieve[i]:
            sieve[i * i :: i] = bytearray(len(sieve[i * i :: i]))
    return [i for i in range(limit + 1) if sieve[i]]


def is_strong_probable_prime(n, a):
    """The strong test of odd n > 2 to base a."""
    d, s = n - 1, 0
    while d % 2 == 0:
        d, s = d // 2, s + 1
    x = pow(a, d, n)
    if x in (1, n - 1):
        return True
    for _ in range(s - 1):
        x = x * x % n
        if x == n - 1:
            return True
    return False


def sigma(f):
    """The sum of the divisors of the number whose factorisation is {p: e}."""
    s = 1
    for p, e in f.items():
        s *= (p ** (e + 1) - 1) // (p - 1)
    return s


def factors_text(f):
    return " * ".join(str(p) if e == 1 else f"{p}^{e}" for p, e in sorted(f.items()))


def c_string(text):
    return '"' + text + '"'
