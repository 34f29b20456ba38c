// Speed of P-1 and ECM on one thread: the time of one curve (stage one and two) at B1 = 11000
// and 50000 on a C60 without small factors, and at B1 = 50000 and 250000 on a C100 (stage one
// alone, our B2 = 100 B1, GMP-ECM's default B2) for the side-by-side of bench/ecm_vs_gmpecm.sh;
// the expected time to a p20 and a p25 as the time per curve times the schedule's curve count
// (a counter); and P-1 once per cofactor. Wall time drives the runs; the CPU column is the whole process's,
// the workers' included.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bignum/decimal.h"
#include "factor/ecm/ecm.h"
#include "factor/ecm/pminus1.h"
#include "factor/factor_control.h"

namespace {

// 304246865783354710171379854483 * 718605257308281269917054896989, the number bench/ecm_vs_gmpecm.sh gives
// GMP-ECM.
constexpr const char* C60 = "218633397271485727976841281664319468679117281915897374851687";

BigNumber Dec(const char* text) {
  BigNumber n{};
  DecimalToBig(text, n);
  return n;
}

// A C100 of two 50-digit primes (bench/semiprimes.h's first), for the p25 and p30 levels beside
// GMP-ECM on the same number (bench/ecm_vs_gmpecm.sh).
constexpr const char* C100 =
    "5056194116189135413158527005345092732174012029779799044586705569409368971017714137572470714730615247";

void EcmCurveOf(benchmark::State& state, const char* number, uint64_t b1, uint64_t b2,
                uint32_t scheduleCurves) {
  const BigNumber n = Dec(number);
  const EcmLevel level{b1, b2, 1, 0};
  BigNumber f{};
  uint64_t curve = 1000;
  EcmFindFactor(n, level, FactorControl{}, f, curve++);  // the shared tables, built once
  for (auto _ : state) benchmark::DoNotOptimize(EcmFindFactor(n, level, FactorControl{}, f, curve++));
  if (scheduleCurves != 0) {
    // elapsed * curves / iterations: the time per curve times the curves of the level
    state.counters["expected_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / scheduleCurves,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}
void EcmCurve(benchmark::State& state, uint64_t b1, uint64_t b2, uint32_t scheduleCurves) {
  EcmCurveOf(state, C60, b1, b2, scheduleCurves);
}
void EcmCurve100(benchmark::State& state, uint64_t b1, uint64_t b2) { EcmCurveOf(state, C100, b1, b2, 0); }
BENCHMARK_CAPTURE(EcmCurve100, b1_50000_stage1_only, 50000, 50000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(EcmCurve100, b1_250000_stage1_only, 250000, 250000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(EcmCurve100, b1_50000_b2_5000000, 50000, 5000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(EcmCurve100, b1_50000_b2_12746592, 50000, 12746592)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(EcmCurve100, b1_250000_b2_25000000, 250000, 25000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(6.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(EcmCurve100, b1_250000_b2_128992510, 250000, 128992510)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(6.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(EcmCurve, b1_11000_b2_1100000, 11000, 1100000, EcmSchedule[1].curves)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(EcmCurve, b1_11000_b2_1870000, 11000, 1870000, 0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(EcmCurve, b1_11000_stage1_only, 11000, 11000, 0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(EcmCurve, b1_50000_b2_5000000, 50000, 5000000, EcmSchedule[2].curves)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(EcmCurve, b1_50000_b2_12500000, 50000, 12500000, 0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void PMinus1(benchmark::State& state, uint64_t b1, uint64_t b2) {
  const BigNumber n = Dec(C60);
  BigNumber f{};
  PMinus1FindFactor(n, b1, b2, FactorControl{}, f);
  for (auto _ : state) benchmark::DoNotOptimize(PMinus1FindFactor(n, b1, b2, FactorControl{}, f));
}
BENCHMARK_CAPTURE(PMinus1, b1_100000_b2_5000000, 100000, 5000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
