// The end of a listed chain.
#include "interchange/chain_end.h"

#include <vector>

#include "bignum/decimal.h"
#include "console/parameters.h"
#include "factor/factorise.h"
#include "factor/known_primes.h"

namespace {

// Cofactors up to this many digits are tried past rho: a picture is drawn in seconds.
constexpr int EndStepEffortDigits = 40;

// Our own factorisation of n into `factors`, of the cofactor the primes it lists leave (a term
// whose composite part is left out); false when it is not complete.
bool FactoriseTerm(const BigNumber& n, unsigned threads, TermFactors& factors) {
  FactorTable table;
  ExponentTable exponents;
  FactorControl control;  // no poll: only a signal stops it
  control.settings = FactoringSettings();
  control.threads = threads;
  control.effortDigits = EndStepEffortDigits;
  std::vector<BigNumber> known;
  for (const PrimePower& power : factors) known.push_back(power.prime);
  if (FactoriseWithKnownPrimes(n, known, table, exponents, control) != FactorComplete) return false;
  factors.clear();
  for (int i = 1; i <= exponents.entry[0]; ++i) {
    factors.push_back({table.cell[i], exponents.entry[i]});
  }
  return true;
}

}  // namespace

ChainEnd FindChainEnd(const ListedChain& chain, unsigned threads) {
  ChainEnd end;
  const ListedTerm& last = chain.back();
  TermFactors factors = last.factors;
  const FactorsCheck check = factors.empty() ? FactorsCheck::Wrong : CheckTermFactors(last.value, factors);
  if (check != FactorsCheck::Complete) {
    if (check != FactorsCheck::Known) factors.clear();  // only primes that check are taken
    if (!FactoriseTerm(last.value, threads, factors)) return end;
  }
  BigNumber next;
  if (!NextTermFrom(last.value, factors, next)) {
    end.kind = ChainEndKind::TooLarge;
    return end;
  }
  static const BigNumber one = SmallBig(1);
  if (CompareBig(next, one) == BigEqual) {
    end.kind = ChainEndKind::Prime;
    return end;
  }
  if (CompareBig(next, last.value) == BigEqual) {
    end.kind = ChainEndKind::Perfect;
    return end;
  }
  // The latest earlier occurrence of the next term closes the ring.
  for (size_t j = chain.size() - 1; j-- > 0;) {
    if (CompareBig(chain[j].value, next) != BigEqual) continue;
    end.kind = ChainEndKind::Ring;
    end.ringLength = chain.size() - j;
    end.smallest = next;
    for (size_t i = j; i < chain.size(); ++i) {
      if (CompareBig(chain[i].value, end.smallest) == BigSmaller) end.smallest = chain[i].value;
    }
    return end;
  }
  end.kind = ChainEndKind::Open;
  end.next = next;
  return end;
}

std::string ShortNumber(const std::string& digits) {
  if (digits.size() <= 24) return digits;
  return digits.substr(0, 12) + "...(" + std::to_string(digits.size()) + " digits)";
}

std::string ChainEndText(const ChainEnd& end, const std::string& last) {
  switch (end.kind) {
    case ChainEndKind::Prime: return "ends in the prime " + ShortNumber(last);
    case ChainEndKind::Perfect: return "ends in the perfect number " + ShortNumber(last);
    case ChainEndKind::Ring:
      return "ends in a ring of " + std::to_string(end.ringLength) + " terms, smallest " +
             ShortNumber(BigToDecimal(end.smallest));
    case ChainEndKind::TooLarge:
      return "stops: the next term is 2^" + std::to_string(BigNumberBits()) + " or more";
    case ChainEndKind::Open: return "open: the next term is " + ShortNumber(BigToDecimal(end.next));
    case ChainEndKind::Unfinished: break;
  }
  return "unfinished: the last term is not factored";
}
