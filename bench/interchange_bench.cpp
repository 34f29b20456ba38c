// What --from-elf and --plot cost per term: reading and checking an elf listing (factor
// check by division, probable-prime test, divisor sum), and drawing the picture.
#include <benchmark/benchmark.h>

#include <string>

#include "bignum/decimal.h"
#include "factor/factorise.h"
#include "interchange/chain_end.h"
#include "interchange/chain_plot.h"
#include "interchange/elf_listing.h"

namespace {

// The elf listing of the chain from `start`, at most `count` terms, by our own factoring.
std::string ElfListingOf(uint64_t start, int count) {
  ListedChain chain;
  BigNumber term = SmallBig(start);
  for (int i = 0; i < count; ++i) {
    FactorTable table;
    ExponentTable exponents;
    if (Factorise(term, table, exponents) != FactorComplete) break;
    ListedTerm listed;
    listed.value = term;
    listed.text = BigToDecimal(term);
    for (int j = 1; j <= exponents.entry[0]; ++j) {
      listed.factors.push_back({table.cell[j], exponents.entry[j]});
    }
    listed.factored = true;
    chain.push_back(listed);
    BigNumber next;
    if (!NextTermFrom(term, listed.factors, next) || (next.length == 2 && next.word[0] == 1)) break;
    term = next;
  }
  return ElfText(chain);
}

void BM_ReadElfListingOf138(benchmark::State& state) {
  const std::string listing = ElfListingOf(138, 1000);
  for (auto _ : state) {
    ListedChain chain;
    std::string reason;
    benchmark::DoNotOptimize(ReadElfListing(listing, chain, reason));
  }
  state.SetItemsProcessed(state.iterations() * 177);  // terms
}
BENCHMARK(BM_ReadElfListingOf138)->Unit(benchmark::kMillisecond);

// One line of a long chain's listing: a 128-digit term of five large primes and small ones.
void BM_CheckLargeTerm(benchmark::State& state) {
  const std::string factors =
      "2^3 * 3 * 5 * 2147483647 * 2305843009213693951 * 618970019642690137449562111 * "
      "162259276829213363391578010288127 * 170141183460469231731687303715884105727";
  TermFactors parsed;
  ParseTermFactors(factors, parsed);
  BigNumber term = SmallBig(1);
  for (const PrimePower& power : parsed) {
    for (int e = 0; e < power.exponent; ++e) MultiplyBig(term, power.prime, term);
  }
  for (auto _ : state) {
    TermFactors again;
    ParseTermFactors(factors, again);
    benchmark::DoNotOptimize(CheckTermFactors(term, again));
    BigNumber next;
    benchmark::DoNotOptimize(NextTermFrom(term, again, next));
  }
}
BENCHMARK(BM_CheckLargeTerm)->Unit(benchmark::kMicrosecond);

void BM_PlotOf138(benchmark::State& state) {
  ListedChain chain;
  std::string reason;
  ReadElfListing(ElfListingOf(138, 1000), chain, reason);
  const ChainEnd end = FindChainEnd(chain);
  for (auto _ : state) benchmark::DoNotOptimize(ChainPlotSvg(chain, end));
}
BENCHMARK(BM_PlotOf138)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
