#pragma once
// What a factorisation, or one of its methods, ended with.
#include <cstdint>

constexpr uint16_t FactorFailed = 0;       // the method gave up
constexpr uint16_t FactorComplete = 1;     // done: the factor, or the whole factorisation
constexpr uint16_t FactorInterrupted = 2;  // the poll reported Esc
