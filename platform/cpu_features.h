#pragma once
// What the processor offers the hot loops, asked once per run: the vector extensions a loop
// compiled for them may use, and the size of one core's L1 data cache.
#include <cstddef>

// True when the processor and the system run AVX2 code.
bool HasAvx2();
// True when they run AVX-512 code with the F, BW and VL subsets.
bool HasAvx512();
// Bytes of one core's L1 data cache as the system reports it; 32 KiB when it does not say.
size_t L1DataCacheBytes();
