// Per-thread time accounting of the parallel search (idle, waiting at a split
// of one's own, spinning on locks; the rest of the search's time is searching)
// and the work thrown away by stopped splits. Built only with VORLAN_SMP_PROFILE:
// otherwise every hook is an empty inline and costs nothing.
#pragma once

#include <cstdint>

enum SmpProfileSlot { kProfileIdle, kProfileSplitWait, kProfileLockSpin, kProfileSlotCount };

#ifdef VORLAN_SMP_PROFILE

#if defined(__i386__) || defined(__x86_64__)
#include <x86intrin.h>
inline uint64_t SmpProfileTicks() { return __rdtsc(); }
#else
#include <chrono>
inline uint64_t SmpProfileTicks() {
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}
#endif

// One cache line per thread, so the counting adds no sharing of its own.
struct alignas(64) SmpThreadProfile {
  uint64_t ticks[kProfileSlotCount];
  uint64_t thrown_away_nodes;  // nodes below split points stopped by a sibling's fail high
};

// The calling thread's counters (thread 0 until a worker names itself).
SmpThreadProfile& SmpProfileOfThisThread();
void SmpProfileSetThread(int t);
inline void SmpProfileAdd(SmpProfileSlot slot, uint64_t since) {
  SmpProfileOfThisThread().ticks[slot] += SmpProfileTicks() - since;
}
inline uint64_t SmpProfileStart() { return SmpProfileTicks(); }
void SmpProfileAddThrownAway(int t, uint64_t nodes);
void SmpProfileReset();
// One line per thread, shares of the time since the reset.
void SmpProfilePrint(int threads);

#else

inline void SmpProfileSetThread(int) {}
inline uint64_t SmpProfileStart() { return 0; }
inline void SmpProfileAdd(SmpProfileSlot, uint64_t) {}
inline void SmpProfileAddThrownAway(int, uint64_t) {}
inline void SmpProfileReset() {}
inline void SmpProfilePrint(int) {}

#endif
