// SmallSplit: the plan's rho, its curves and the sieve in turn; past them the curve ladder.
#include "factor/small_split.h"

#include <iterator>

#include "factor/factorise.h"
#include "factor/siqs/siqs.h"
#include "factor/small_rho.h"

namespace {

// The plans by size. Measured with bench/small_factor_bench (random composites of each size
// without a prime below 7920, and balanced semiprimes) against the sieve's time at that size.
constexpr SmallPlan plans[] = {
    {0, 4000, {{85, 4250, 8}, {150, 7500, 12}, {250, 12500, 20}, {0, 0, 0}}, false},
    {20, 4000, {{85, 4250, 6}, {150, 7500, 8}, {0, 0, 0}, {0, 0, 0}}, true},
    {25, 4000, {{85, 4250, 6}, {150, 7500, 10}, {250, 12500, 10}, {0, 0, 0}}, true},
    {30, 4000, {{85, 4250, 6}, {150, 7500, 10}, {250, 12500, 15}, {0, 0, 0}}, true},
    {35, 4000, {{85, 4250, 6}, {150, 7500, 10}, {250, 12500, 20}, {500, 25000, 10}}, true},
    {40, 4000, {{85, 4250, 6}, {150, 7500, 10}, {250, 12500, 20}, {500, 25000, 20}}, true},
};

// Past the plan (or where the sieve gave up): ever larger curves, each level's count about
// what finds a factor of its size with probability 1 - 1/e, up to factors of about 25 digits;
// a composite of at most 45 digits has a prime of at most 22.
constexpr SmallEcmLevel ladder[] = {
    {150, 7500, 20},       {250, 12500, 30},      {500, 25000, 40},
    {1000, 50000, 60},     {2000, 100000, 80},    {3000, 150000, 120},
    {11000, 1100000, 100}, {50000, 5000000, 250}, {250000, 25000000, 600},
};

const SmallPlan& PlanFor(int digits, const FactorControl& control) {
  const bool own = control.smallPlans == nullptr || control.smallPlans->empty();
  const SmallPlan* first = own ? std::begin(plans) : control.smallPlans->data();
  const SmallPlan* last = own ? std::end(plans) : first + control.smallPlans->size();
  const SmallPlan* row = first;
  for (const SmallPlan* r = first; r != last; ++r) {
    if (r->digits <= digits) row = r;
  }
  return *row;
}

// Curves of different steps never share a sigma: step s takes the indices from s * 2^32.
uint64_t FirstCurve(int step) { return static_cast<uint64_t>(step) << 32; }

}  // namespace

std::vector<SmallPlan> SmallPlanTable() { return {std::begin(plans), std::end(plans)}; }

uint16_t SmallSplit(const BigNumber& m, int digits, const FactorControl& control, BigNumber& factor) {
  const SmallPlan& plan = PlanFor(digits, control);
  if (plan.rhoSteps > 0 && SmallRhoFindFactor(m, plan.rhoSteps, factor)) return FactorComplete;
  int step = 0;
  for (const SmallEcmLevel& level : plan.ecm) {
    ++step;
    if (level.curves == 0) continue;
    const uint16_t status = SmallEcmFindFactor(m, level, FirstCurve(step), control.poll, factor);
    if (status != FactorFailed) return status;
  }
  if (plan.sieve) {
    FactorControl one = control;
    one.threads = 1;
    const uint16_t status = SiqsFindFactor(m, one, factor);
    if (status != FactorFailed) return status;
  }
  for (const SmallEcmLevel& level : ladder) {
    ++step;
    const uint16_t status = SmallEcmFindFactor(m, level, FirstCurve(step), control.poll, factor);
    if (status != FactorFailed) return status;
  }
  return FactorFailed;
}
