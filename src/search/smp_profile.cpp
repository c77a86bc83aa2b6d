/*
 * Keeps one time record per search thread and prints the records as percentages of the time since
 * the last reset. A thread reaches its own record through a thread-local pointer, which a worker
 * must set with SmpProfileSetThread before it counts. SmpProfileReset fixes the start time that
 * SmpProfilePrint divides by.
 */
#include "search/smp_profile.h"

#ifdef VORLAN_SMP_PROFILE

#include <cinttypes>
#include <cstdio>

#include "search/search_globals.h"

namespace {
SmpThreadProfile profiles[kMaxSearchThreads];
uint64_t reset_ticks = 0;
thread_local SmpThreadProfile* this_thread_profile = &profiles[0];
}  // namespace

SmpThreadProfile& SmpProfileOfThisThread() { return *this_thread_profile; }

void SmpProfileSetThread(int t) { this_thread_profile = &profiles[t]; }

// Under the caller's ThreadTableLock and split lock: the counter of another
// thread is only ever written so.
void SmpProfileAddThrownAway(int t, uint64_t nodes) { profiles[t].thrown_away_nodes += nodes; }

void SmpProfileReset() {
  for (SmpThreadProfile& p : profiles) p = SmpThreadProfile{};
  reset_ticks = SmpProfileTicks();
}

void SmpProfilePrint(int threads) {
  const double elapsed = static_cast<double>(SmpProfileTicks() - reset_ticks);
  if (elapsed <= 0) return;
  for (int t = 0; t < threads && t < kMaxSearchThreads; t++) {
    const SmpThreadProfile& p = profiles[t];
    uint64_t waiting = 0;
    for (uint64_t ticks : p.ticks) waiting += ticks;
    // The search share is what the waits leave over: of 1000 ticks, 200 idle, 70 split wait and 30
    // lock spin print as search 70.0%.
    const auto share = [&](uint64_t ticks) { return 100.0 * static_cast<double>(ticks) / elapsed; };
    printf(
        "              thread %d: search %.1f%%  idle %.1f%%  split wait %.1f%%  lock spin %.1f%%  "
        "thrown away %" PRIu64 " nodes\n",
        t, 100.0 - share(waiting), share(p.ticks[kProfileIdle]), share(p.ticks[kProfileSplitWait]),
        share(p.ticks[kProfileLockSpin]), p.thrown_away_nodes);
  }
}

#endif
