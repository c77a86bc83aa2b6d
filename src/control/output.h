// The masked print: every message carries a display mask; shown when it meets
// DisplayOptions, copied to the game's log under the log-copy rule. Also the
// small text formatters used in messages; each returns a buffer of its own
// (one per thread), valid until that formatter is called again on that thread.
#pragma once

#include <cstdint>
#include <cstdio>

#include "board/messages.h"

struct BoardState;

// The game's log, when one is open: each write is flushed at once and a
// failure reported as the masked print's copies are (once, naming the file).
void WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WriteLogBoardDiagram(const BoardState& position);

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
