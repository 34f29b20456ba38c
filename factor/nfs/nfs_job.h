#pragma once
// The number field sieve of CADO-NFS on one composite cofactor: its work folder, its runs
// (a failed run tried again in a way that changes what failed), its progress, its stop, and
// the check of every factor it gives.
#include <cstdint>
#include <string>
#include <vector>

#include "bignum/big_number.h"
#include "factor/factor_control.h"

// The largest cofactor CADO-NFS has parameters for: its files run to c240, each taken for five
// digits either side (a C246 ends at once, "no parameter file found"); the few past it are for
// record-size jobs far beyond one machine.
constexpr int CadoNfsHighestDigits = 245;

// Fills `factors` with the prime factors of n that CADO-NFS gives, each checked with our own
// arithmetic: they divide n, their product is n, each passes the probable-prime test.
// FactorComplete; FactorInterrupted when control.poll asked to stop (every process of the job
// is gone within a second; the work folder stays, and the next run resumes from it);
// FactorFailed when it failed twice, its work folder is in use by another run, what it gave
// does not pass the check, or n has more than CadoNfsHighestDigits digits, when no job is
// started (control.notice hears why). Precondition: n composite, no perfect
// power, control.nfs names the program. Cost: a minute at 60 digits, days at 150.
uint16_t NfsFactor(const BigNumber& n, const FactorControl& control, std::vector<BigNumber>& factors);

// The factors of n in CADO-NFS's answer line ("p q ...", blank-separated): true when they
// divide n in turn down to 1 and each passes the probable-prime test; else false with
// `reason`. `factors` holds them on success.
bool CheckNfsFactors(const BigNumber& n, const std::string& line, std::vector<BigNumber>& factors,
                     std::string& reason);

// "Fri Dec 25 12:15:37 2026" as "Dec 25 12:15"; any other text unchanged.
std::string ShortExpectedEnd(const std::string& date);
