#include "factor/siqs/parameters.h"

#include <cmath>

namespace siqs {
namespace {

struct Row {
  int digits;
  SiqsParameters p;
};

// Starting points from Contini's thesis (factor bases and intervals for 30..60 digits) and
// Silverman's MPQS tables, extended along their growth; then each row set by measurement on an
// AMD EPYC (L1d 48 KiB, L2 1 MiB per core) with bench/siqs_tune, which searches a row's
// neighbourhood on the same seeded semiprimes and prints the table (December 2026): rows 50 to
// 80 measured; double large primes did not pay up to 80 digits; the rows above are extrapolated.
constexpr Row table[] = {
    {20, {60, 1, 20, false, 1.3, 40}},       {30, {200, 1, 30, false, 1.5, 48}},
    {40, {500, 1, 30, false, 1.6, 64}},      {45, {900, 1, 35, false, 1.65, 64}},
    {50, {1800, 1, 60, false, 1.85, 64}},    {55, {2640, 1, 33, false, 2.0, 80}},
    {60, {4800, 1, 60, false, 2.0, 80}},     {65, {9000, 2, 70, false, 2.0, 96}},
    {70, {18720, 2, 120, false, 2.0, 96}},   {75, {23333, 2, 180, false, 1.9, 96}},
    {80, {33000, 3, 270, false, 1.9, 96}},   {90, {50000, 8, 100, true, 2.5, 128}},
    {100, {80000, 10, 100, true, 2.6, 128}}, {110, {100000, 12, 100, true, 2.6, 128}},
};

}  // namespace

SiqsParameters SiqsParametersFor(int digits) {
  constexpr int rows = sizeof(table) / sizeof(table[0]);
  if (digits <= table[0].digits) return table[0].p;
  if (digits >= table[rows - 1].digits) return table[rows - 1].p;
  int i = 0;
  while (table[i + 1].digits < digits) ++i;
  const Row& lo = table[i];
  const Row& hi = table[i + 1];
  const double t = static_cast<double>(digits - lo.digits) / (hi.digits - lo.digits);
  auto mix = [t](double a, double b) { return a + (b - a) * t; };
  SiqsParameters p;
  // Sizes grow geometrically between rows; the rest linearly.
  p.factorBaseSize = static_cast<int>(
      std::lround(std::exp(mix(std::log(lo.p.factorBaseSize), std::log(hi.p.factorBaseSize)))));
  p.blocks = static_cast<int>(std::lround(mix(lo.p.blocks, hi.p.blocks)));
  p.largePrimeFactor = mix(lo.p.largePrimeFactor, hi.p.largePrimeFactor);
  p.doubleLarge = t < 0.5 ? lo.p.doubleLarge : hi.p.doubleLarge;
  p.thresholdSlack = mix(lo.p.thresholdSlack, hi.p.thresholdSlack);
  p.extraRelations = static_cast<int>(std::lround(mix(lo.p.extraRelations, hi.p.extraRelations)));
  return p;
}

}  // namespace siqs
