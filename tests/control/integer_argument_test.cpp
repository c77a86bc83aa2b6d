// The integer reader of command arguments: atoi's reading, but held at the
// int range instead of wrapping.
#include "control/integer_argument.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

struct ReadCase {
  std::string text;
  int value;
  bool has_digits;
  bool saturated;
  size_t end;  // offset of the first character after the digits
};

TEST(IntegerArgument, ReadsLikeAtoiAndSaturates) {
  const std::string nines(5000, '9');
  const std::string zeros = std::string(5000, '0') + "42";
  const ReadCase cases[] = {
      {"", 0, false, false, 0},
      {"abc", 0, false, false, 0},
      {"-", 0, false, false, 0},
      {"+-5", 0, false, false, 0},
      {"- 5", 0, false, false, 0},
      {"12abc", 12, true, false, 2},
      {"-5", -5, true, false, 2},
      {"+7", 7, true, false, 2},
      {" \t\n-17x", -17, true, false, 6},
      {"0", 0, true, false, 1},
      {"-0", 0, true, false, 2},
      {"2147483647", INT_MAX, true, false, 10},
      {"2147483648", INT_MAX, true, true, 10},
      {"4294967296", INT_MAX, true, true, 10},
      {"4294967304", INT_MAX, true, true, 10},
      {"99999999999999999999K", INT_MAX, true, true, 20},
      {"-2147483648", INT_MIN, true, false, 11},
      {"-2147483649", INT_MIN, true, true, 11},
      {"-99999999999999999999", INT_MIN, true, true, 21},
      {nines, INT_MAX, true, true, nines.size()},
      {"-" + nines, INT_MIN, true, true, nines.size() + 1},
      // Leading zeros are no magnitude.
      {zeros, 42, true, false, zeros.size()},
  };
  for (const ReadCase& c : cases) {
    const char* text = c.text.c_str();
    const IntegerPrefix read = ReadIntegerPrefix(text);
    const std::string shown = c.text.substr(0, 24);
    EXPECT_EQ(read.value, c.value) << shown;
    EXPECT_EQ(read.has_digits, c.has_digits) << shown;
    EXPECT_EQ(read.saturated, c.saturated) << shown;
    EXPECT_EQ(static_cast<size_t>(read.end - text), c.end) << shown;
    EXPECT_EQ(ReadIntegerArgument(text), c.value) << shown;
  }
}

}  // namespace
