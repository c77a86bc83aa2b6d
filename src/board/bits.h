// Bit-scan and bit-count helpers on 64-bit square sets.
#pragma once

#include <cstdint>
#if defined(__BMI2__) && defined(__x86_64__)
#include <immintrin.h>
#endif

inline int LowestBitIndex(uint64_t set) { return set ? __builtin_ctzll(set) : 64; }
inline int HighestBitIndex(uint64_t set) { return set ? 63 - __builtin_clzll(set) : 64; }
inline uint64_t SquareBit(int sq) { return 1ULL << sq; }
inline int CountBits(uint64_t set) { return __builtin_popcountll(set); }

// Non-empty sets only: the hot loops test for emptiness themselves.
inline int LowestBitOf(uint64_t set) { return __builtin_ctzll(set); }
inline int HighestBitOf(uint64_t set) { return 63 - __builtin_clzll(set); }
// set without its highest bit sq: one instruction with BMI2 (which clears sq
// and everything above it, here nothing).
inline uint64_t ClearHighestBit(uint64_t set, int sq) {
#if defined(__BMI2__) && defined(__x86_64__)
  return _bzhi_u64(set, static_cast<unsigned>(sq));
#else
  return set ^ (1ULL << sq);
#endif
}
