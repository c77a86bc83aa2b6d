// The one reader of a command's integer arguments, and the clamp that keeps
// a wide value computed from them inside an int range.
#pragma once

#include <cstdint>

// The leading integer of a word, read as atoi reads it: blanks, an optional
// sign, then the leading digits ("12abc" is 12); a word without digits is 0.
// A value beyond the int range is held at INT_MIN or INT_MAX instead of
// wrapping, so that a command's own range check sees it out of range.
struct IntegerPrefix {
  int value;
  bool has_digits;
  bool saturated;   // the digits gave a value beyond the int range
  const char* end;  // the first character after the digits (text without digits)
};
IntegerPrefix ReadIntegerPrefix(const char* text);

// The value of ReadIntegerPrefix alone.
int ReadIntegerArgument(const char* text);

// value held to [low, high] (a range inside the int range).
int ClampToRange(int64_t value, int64_t low, int64_t high);
