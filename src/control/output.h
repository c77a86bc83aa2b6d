// The masked print: every message carries a display mask; shown when it meets
// DisplayOptions, copied to the game's log under the log-copy rule. Also the
// small text formatters used in messages; each returns a buffer of its own
// (one per thread), valid until that formatter is called again on that thread.
#pragma once

#include <cstdint>
#include <cstdio>

#include "control/game_state.h"

// Display-mask bits: a message is shown when its mask shares a bit with
// DisplayOptions. kShowAlways reaches the terminal and the log whatever the
// settings (the protocol lines).
enum DisplayMask : int {
  kShowTime = 0x001,
  kShowChanges = 0x002,
  kShowVariation = 0x004,
  kShowStats = 0x008,
  kShowExtStats = 0x010,
  kShowMoves = 0x020,
  kShowMoveNumbers = 0x040,
  kShowGeneral = 0x080,
  kShowNodes = 0x100,
  kShowPly1 = 0x200,
  kShowAlways = 0xFFF,
};

void PrintMasked(int mask, const char* format, ...) __attribute__((format(printf, 2, 3)));

const char* FormatCountKM(unsigned count);
const char* FormatClockPadded(unsigned centiseconds);
const char* FormatClockCompact(unsigned centiseconds);
const char* FormatHoursMinutes(unsigned centiseconds);
const char* FormatSizeWithSuffix(uint64_t bytes, int use1024);
const char* ScoreToText(int score, int wtm);
const char* FormatScorePawns(int score, int wtm);
int ParseMinutesSecondsText(const char* text);
const char* AnsiNormalText();
const char* AnsiReverseText();

// The buffer FormatClockPadded writes into; the game loop writes its
// "time used" text there with the same formats.
char* ClockPaddedBuffer();
