#pragma once
// The primality test on native 64-bit numbers; IsProbablePrime and NextPrime are declared in
// factorise.h.
#include <cstdint>

// Bases of the strong test from 2^64 up: `seedCount` cut to 1..100 (the strong Lucas test
// follows them).
int ProbablePrimeBases();

// Primality of a 64-bit n, exactly: the strong test to at most seven bases that together
// expose every composite below 2^64. Cost: at most 7 modular exponentiations.
bool IsPrime64(uint64_t n);
