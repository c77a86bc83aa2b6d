// Busy-wait locks on a 32-bit word and the access rule for plain shared words.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "search/smp_profile.h"

// Pause hint between reads of a held lock, so a spinning core yields its
// pipeline to the sibling thread that holds the lock.
inline void SpinPause() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

// 0 free, 1 held. The exchange is the only read-modify-write; while the lock
// is held the waiter only reads, so the cache line is not bounced.
inline void SpinLockAcquire(int32_t* lock) {
  std::atomic_ref<int32_t> word(*lock);
  while (word.exchange(1, std::memory_order_acquire) != 0) {
    const uint64_t since = SmpProfileStart();
    while (word.load(std::memory_order_relaxed) != 0) SpinPause();
    SmpProfileAdd(kProfileLockSpin, since);
  }
}

inline void SpinLockRelease(int32_t* lock) { std::atomic_ref<int32_t>(*lock).store(0, std::memory_order_release); }

// Plain shared words (abort and stop flags, clocks and limits changed while a
// search runs, table entries, work slots) are read and written only through
// these: relaxed atomics, so a concurrent access is defined and never torn,
// while the field itself stays a trivially copyable plain type.
template <typename T>
inline T SharedLoad(const T& word) {
  return std::atomic_ref<T>(const_cast<T&>(word)).load(std::memory_order_relaxed);
}

template <typename T>
inline void SharedStore(T& word, std::type_identity_t<T> value) {
  std::atomic_ref<T>(word).store(value, std::memory_order_relaxed);
}

// The same for words already declared as std::atomic.
template <typename T>
inline T SharedLoad(const std::atomic<T>& word) {
  return word.load(std::memory_order_relaxed);
}

template <typename T>
inline void SharedStore(std::atomic<T>& word, std::type_identity_t<T> value) {
  word.store(value, std::memory_order_relaxed);
}
