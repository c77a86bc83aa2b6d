// A word alone on its cache line.
#pragma once

// For a word one thread writes at every node while other threads read the
// words that would otherwise share its line (each write would make their next
// read a miss), and for the spin-lock words.
constexpr int kCacheLineBytes = 64;

template <typename T>
struct alignas(kCacheLineBytes) CacheLineOwned {
  T value;

  operator T() const { return value; }
  CacheLineOwned& operator=(T v) {
    value = v;
    return *this;
  }
  T operator--() { return --value; }
  T operator--(int) { return value--; }
};
