/*
 * Tests which messages reach the screen and the log, and the exact texts of the number, clock and
 * score formatters. The masked-print tests swap the global output streams for temporary files,
 * print, and read the files back. The formatter tests compare returned text directly and check
 * that a second thread does not overwrite the first one's buffer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "control/game_state.h"
#include "control/output.h"

namespace {

// Reading leaves the position at the end of the file, so a test can go on printing to it
// afterwards. The int loop variable keeps EOF distinct from a byte of value 255.
std::string Contents(FILE* f) {
  fflush(f);
  rewind(f);
  std::string text;
  for (int c; (c = fgetc(f)) != EOF;) text += static_cast<char>(c);
  return text;
}

class MaskedPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_ = tmpfile();
    log_ = tmpfile();
    MessageStream = screen_;
    LogFile = log_;
  }
  void TearDown() override {
    // The globals are pointed away first, so neither refers to a closed file.
    MessageStream = stdout;
    LogFile = nullptr;
    fclose(screen_);
    fclose(log_);
    DisplayOptions = 0xcff;
    SearchTargetTime = 0;
    EngineClock = 180000;
  }
  FILE* screen_ = nullptr;
  FILE* log_ = nullptr;
};

TEST_F(MaskedPrint, ShownByMaskLoggedByTheScrambleRule) {
  // 0xcff & 0xf40 leaves 0xc40, which lacks bit 128 but still overlaps 4095. The general message
  // therefore goes only to the log.
  DisplayOptions &= 0xf40;  // as in xboard mode
  SearchTargetTime = 100;
  PrintMasked(128, "general %d\n", 1);
  PrintMasked(4095, "always\n");
  EXPECT_EQ(Contents(screen_), "always\n");
  EXPECT_EQ(Contents(log_), "general 1\nalways\n");
}

// Ordinary messages are left out of the log only when the target is below 100 and the clock is at
// most 6000. The cases step over each limit by one.
TEST_F(MaskedPrint, TimeScrambleLogsOnlyMask4095) {
  const struct {
    int target, clock;
    bool logged;
  } cases[] = {{99, 6000, false}, {100, 6000, true}, {99, 6001, true}};
  for (const auto& c : cases) {
    SearchTargetTime = c.target;
    EngineClock = c.clock;
    // LogFile still points at the closed file until it is reassigned below, so nothing may be
    // printed in between. The screen file is kept, which is why its final check lists all three
    // rounds.
    fclose(log_);
    log_ = tmpfile();
    LogFile = log_;
    PrintMasked(128, "m128\n");
    PrintMasked(4095, "m4095\n");
    EXPECT_EQ(Contents(log_), c.logged ? "m128\nm4095\n" : "m4095\n") << c.target << " " << c.clock;
  }
  DisplayOptions = 0xc00;  // every named bit off: only the two unnamed ones stay
  PrintMasked(128, "hidden\n");
  PrintMasked(4095, "x\n");
  EXPECT_EQ(Contents(screen_), "m128\nm4095\nm128\nm4095\nm128\nm4095\nx\n");
}

// Clock values are hundredths of a second and drop the remainder, so 6099 still reads 1:00. Sizes
// move to M only when they divide evenly: 2000000 is 2M, but 1500000 stays 1500K. A mate score
// counts down from 32768 in half-moves: 32768 - 32468 = 300, which gives Mat150. A second argument
// of 0 flips the sign.
TEST(Formatters, ExactTexts) {
  const struct {
    // Copying into std::string preserves each text even if a later call reuses the formatter's
    // buffer.
    std::string got, want;
  } cases[] = {
      {FormatCountKM(999), "999"},
      {FormatCountKM(1000), "1K"},
      {FormatCountKM(999999), "999K"},
      {FormatCountKM(1000000), "1.0M"},
      {FormatCountKM(4294967295u), "4295.0M"},
      {FormatClockPadded(5999), " 59.99"},
      {FormatClockPadded(6000), "  1:00"},
      {FormatClockPadded(6099), "  1:00"},
      {FormatClockPadded(360000), " 60:00"},
      {FormatClockPadded(4294967295u), "715827:52"},
      {FormatClockCompact(5999), "59.99"},
      {FormatClockCompact(6150), "1:01"},
      {FormatHoursMinutes(359999), "  0:59"},
      {FormatHoursMinutes(360000), "  1:00"},
      {FormatSizeWithSuffix(999, 0), "  999"},
      {FormatSizeWithSuffix(1500000, 0), "1500K"},
      {FormatSizeWithSuffix(2000000, 0), "   2M"},
      {FormatSizeWithSuffix(1048576, 1), "   1M"},
      {FormatSizeWithSuffix(1572864, 1), "1536K"},
      {FormatSizeWithSuffix(1023, 1), " 1023"},
      {FormatSizeWithSuffix(~0ull, 0), "18446744073709551K"},
      {ScoreToText(150, 1), "   1.50"},
      {ScoreToText(150, 0), "  -1.50"},
      {ScoreToText(32468, 1), "  Mat150"},
      {ScoreToText(32468, 0), " -Mat150"},
      {ScoreToText(-32468, 1), " -Mat150"},
      {ScoreToText(-32468, 0), "  Mat150"},
      {ScoreToText(32766, 1), "   Mate"},
      {ScoreToText(32766, 0), "  -Mate"},
      {ScoreToText(-32767, 1), "  -Mate"},
      {ScoreToText(-32767, 0), "   Mate"},
      {ScoreToText(32769, 1), " +infnty"},
      {ScoreToText(32769, 0), " -infnty"},
      {ScoreToText(32764, 1), "  Mat02"},
      {FormatScorePawns(150, 1), "+1.50"},
      {FormatScorePawns(-5, 1), "-0.05"},
      {FormatScorePawns(32766, 1), "Mate"},
      {FormatScorePawns(-32767, 1), "-Mate"},
      {FormatScorePawns(32764, 0), "-Mat02"},
      {FormatScorePawns(-32769, 1), "-infnty"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Formatters, MinutesSecondsAndAnsi) {
  EXPECT_EQ(ParseMinutesSecondsText(""), 0);
  EXPECT_EQ(ParseMinutesSecondsText("2:"), 120);
  EXPECT_EQ(ParseMinutesSecondsText("5:30"), 330);
  EXPECT_EQ(ParseMinutesSecondsText("90"), 90);
  // Each colon multiplies the total so far by 60: 1 becomes 60, plus 2 is 62, then 3720 plus 3.
  EXPECT_EQ(ParseMinutesSecondsText("1:02:03"), 3723);
  EXPECT_EQ(ParseMinutesSecondsText("99999999999999999999"), 2147483647);  // saturates
  FILE* screen = tmpfile();
  MessageStream = screen;
  // Each illegal character is reported and skipped, so this reads as 1:30.
  EXPECT_EQ(ParseMinutesSecondsText("1x:3y0"), 90);
  MessageStream = stdout;
  EXPECT_EQ(Contents(screen),
            "illegal character in time, please re-enter\nillegal character in time, please re-enter\n");
  fclose(screen);
  EXPECT_STREQ(AnsiReverseText(), "\033[7m");
  EXPECT_STREQ(AnsiNormalText(), "\033[0m");
  AnsiOutput = 0;
  EXPECT_STREQ(AnsiReverseText(), "");
  AnsiOutput = 1;
}

TEST(Formatters, BuffersArePerThread) {
  const char* mine = FormatCountKM(5);
  const char* theirs = nullptr;
  std::thread other([&] {
    theirs = FormatCountKM(7000);
    // The text is checked inside the thread that made it; after the join only the address is
    // compared, since that buffer may no longer exist.
    EXPECT_STREQ(theirs, "7K");
  });
  other.join();
  EXPECT_NE(mine, theirs);
  EXPECT_STREQ(mine, "5");
}

}  // namespace
