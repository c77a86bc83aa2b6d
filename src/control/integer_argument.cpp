/*
 * Turns the leading digits of a text into an int that saturates instead of overflowing;
 * ReadIntegerArgument keeps just the value, and ClampToRange narrows a 64-bit result to given
 * bounds.
 */
#include "control/integer_argument.h"

#include <climits>
#include <cstdint>

namespace {

// One past INT_MAX: the magnitude of INT_MIN, and where longer digit runs stop.
constexpr int64_t kMagnitudeCap = int64_t{INT_MAX} + 1;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

IntegerPrefix ReadIntegerPrefix(const char* text) {
  const char* c = text;
  while (IsBlank(*c)) c++;
  bool negative = false;
  if (*c == '+' || *c == '-') negative = *c++ == '-';
  const char* digits = c;
  int64_t magnitude = 0;
  bool beyond = false;
  for (; *c >= '0' && *c <= '9'; c++) {
    magnitude = magnitude * 10 + (*c - '0');
    // Capped at 2147483648 in each round, the next product stays near 2.1e10, so no digit run
    // overflows 64 bits, and the loop still walks on past the last digit.
    if (magnitude > kMagnitudeCap) {
      magnitude = kMagnitudeCap;
      beyond = true;
    }
  }
  if (c == digits) return {0, false, false, text};
  // -2147483648 fits exactly, while 2147483648 is held at 2147483647 and flagged.
  const int64_t limit = negative ? kMagnitudeCap : INT_MAX;
  if (magnitude > limit) {
    magnitude = limit;
    beyond = true;
  }
  const int value = static_cast<int>(negative ? -magnitude : magnitude);
  return {value, true, beyond, c};
}

int ReadIntegerArgument(const char* text) { return ReadIntegerPrefix(text).value; }

int ClampToRange(int64_t value, int64_t low, int64_t high) {
  if (value < low) return static_cast<int>(low);
  if (value > high) return static_cast<int>(high);
  return static_cast<int>(value);
}
