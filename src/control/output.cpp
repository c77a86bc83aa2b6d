/*
 * Sends messages to the message stream and the game's log, and turns counts, clock times, sizes
 * and scores into short texts. PrintMasked and WriteLog share WriteLogArguments, and their log
 * writes, like the board diagram's, end in FinishLogWrite, which reports the outcome. FormatClock
 * and FormatScore hold the rules for two formatters each, which differ only in layout.
 */
#include "control/output.h"

#include <cstdarg>
#include <cstdlib>

#include "board/board.h"
#include "board/score.h"
#include "control/clock_state.h"
#include "control/display_state.h"
#include "control/file_state.h"
#include "control/record_write_report.h"
#include "search/spin_lock.h"

namespace {

// Every write to the log ends here: flushed at once, so that a failure shows
// at the write that met it and is reported there. length: what the write
// answered, negative when it failed.
void FinishLogWrite(int length) {
  const bool flushed = fflush(LogFile) == 0;
  // The stream's error flag stays set until something clears it, so after one failed write the
  // later ones count as failed too.
  const bool failed = length < 0 || !flushed || ferror(LogFile);
  // An empty text writes nothing, so it tells nothing about the file.
  if (length != 0 || failed) NoteGameRecordWrite(GameRecordFile::kLog, !failed);
}

void WriteLogArguments(const char* format, va_list args) {
  if (LogFile) FinishLogWrite(vfprintf(LogFile, format, args));
}

}  // namespace

void WriteLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteLogArguments(format, args);
  va_end(args);
}

void WriteLogBoardDiagram(const BoardState& position) {
  if (!LogFile) return;
  PrintBoardDiagram(LogFile, position);
  FinishLogWrite(1);  // a diagram is never empty; a failure shows in the stream
}

void PrintMasked(int mask, const char* format, ...) {
  va_list args;
  // Screen and log are decided separately: a message hidden by DisplayOptions can still reach the
  // log.
  if (mask & DisplayOptions) {
    va_start(args, format);
    vfprintf(MessageStream, format, args);
    va_end(args);
  }
  fflush(MessageStream);
  // Worker threads print too, while the main thread may take a "time" line.
  if (LogFile && (SharedLoad(SearchTargetTime) > 99 || SharedLoad(EngineClock) > 6000 || mask == 4095)) {
    // The first vfprintf uses up the argument list, so it is started afresh for the log copy.
    va_start(args, format);
    WriteLogArguments(format, args);
    va_end(args);
  }
}

// Buffer sizes: the widest output of each format for any unsigned argument,
// with room to spare.
const char* FormatCountKM(unsigned count) {
  thread_local char text[32];
  // Thousands are cut, not rounded: 1999 gives "1K" and 999999 gives "999K", while 1500000 gives
  // "1.5M".
  if (count < 1000)
    snprintf(text, sizeof(text), "%u", count);
  else if (count < 1000000)
    snprintf(text, sizeof(text), "%uK", count / 1000);
  else
    snprintf(text, sizeof(text), "%.1fM", static_cast<double>(static_cast<float>(count) / 1000000.0f));
  return text;
}

namespace {
thread_local char clock_padded[32];

// Below 6000 the text is seconds with hundredths, from there on minutes and whole seconds: 5999
// gives 59.99, 6000 gives 1:00 and 12345 gives 2:03. There is no hours field, so 720000 gives
// 120:00.
void FormatClock(char* text, size_t size, unsigned cs, bool padded) {
  if (cs < 6000)
    snprintf(text, size, padded ? "%6.2f" : "%.2f", static_cast<double>(static_cast<float>(cs) / 100.0f));
  else
    snprintf(text, size, padded ? "%3u:%02u" : "%u:%02u", cs / 6000, (cs / 100) % 60);
}
}  // namespace

char* ClockPaddedBuffer() { return clock_padded; }

const char* FormatClockPadded(unsigned centiseconds) {
  FormatClock(clock_padded, sizeof(clock_padded), centiseconds, true);
  return clock_padded;
}

const char* FormatClockCompact(unsigned centiseconds) {
  thread_local char text[32];
  FormatClock(text, sizeof(text), centiseconds, false);
  return text;
}

const char* FormatHoursMinutes(unsigned centiseconds) {
  thread_local char text[32];
  // An hour is 360000 centiseconds and a minute 6000: 1234567 gives 3:25, the odd seconds dropped.
  snprintf(text, sizeof(text), "%3u:%02u", centiseconds / 360000, (centiseconds / 6000) % 60);
  return text;
}

const char* FormatSizeWithSuffix(uint64_t bytes, int use1024) {
  thread_local char text[48];
  const uint64_t kilo = use1024 ? 1024 : 1000;
  const uint64_t mega = kilo * kilo;
  const auto n = [](uint64_t v) { return static_cast<unsigned long long>(v); };
  // The M form is kept for exact multiples: with use1024 set, 1572864 gives "1536K" and 2097152
  // gives "2M".
  if (bytes < kilo)
    snprintf(text, sizeof(text), "%5llu", n(bytes));
  else if (bytes < mega || bytes % mega != 0)
    snprintf(text, sizeof(text), "%4lluK", n(bytes / kilo));
  else
    snprintf(text, sizeof(text), "%4lluM", n(bytes / mega));
  return text;
}

namespace {
// normal is a format for a double, mate_in and minus_mate_in are formats for an int, and the rest
// are plain strings. The tables are filled by position, so the field order matters.
struct ScoreTexts {
  const char* normal;
  const char* plus_infinity;
  const char* minus_infinity;
  const char* mate;
  const char* minus_mate;
  const char* mate_in;
  const char* minus_mate_in;
};

// score counts for the side to move, the text for White: 150 with wtm 0 comes out as -1.50.
void FormatScore(char* text, size_t size, int score, int wtm, const ScoreTexts& t) {
  const int v = wtm ? score : -score;
  const int m = abs(score);
  if (m < kMateBound) {
    snprintf(text, size, t.normal, static_cast<double>(static_cast<float>(v) / 100.0f));
  } else if (m > kInfinity) {
    snprintf(text, size, "%s", v > 0 ? t.plus_infinity : t.minus_infinity);
  } else if (score == MateIn(2)) {
    snprintf(text, size, "%s", wtm ? t.mate : t.minus_mate);
  } else if (score == kMatedAtRoot) {
    snprintf(text, size, "%s", wtm ? t.minus_mate : t.mate);
  } else {
    const int n = MateMoves(score);
    // A positive score means that the side to move mates. With Black to move it therefore picks
    // minus_mate_in, and n = 3 prints as "-Mat03" in the pawn layout.
    const bool white_mates = (score > 0) == (wtm != 0);
    snprintf(text, size, white_mates ? t.mate_in : t.minus_mate_in, n);
  }
}

constexpr ScoreTexts kScoreToTextTexts = {"%7.2f",   " +infnty",  " -infnty", "   Mate",
                                          "  -Mate", "  Mat%.2d", " -Mat%.2d"};
constexpr ScoreTexts kPawnTexts = {"%+.2f", "+infnty", "-infnty", "Mate", "-Mate", "Mat%.2d", "-Mat%.2d"};
}  // namespace

const char* ScoreToText(int score, int wtm) {
  thread_local char text[32];
  FormatScore(text, sizeof(text), score, wtm, kScoreToTextTexts);
  return text;
}

const char* FormatScorePawns(int score, int wtm) {
  thread_local char text[32];
  FormatScore(text, sizeof(text), score, wtm, kPawnTexts);
  return text;
}

// Long digit runs saturate instead of overflowing.
int ParseMinutesSecondsText(const char* text) {
  constexpr long long kLimit = 2147483647;
  long long value = 0, accumulator = 0;
  for (const char* c = text; *c; c++) {
    if (*c >= '0' && *c <= '9') {
      value = value * 10 + (*c - '0');
      // Clamping after each digit keeps the next multiplication far inside long long.
      if (value > kLimit) value = kLimit;
    } else if (*c == ':') {
      // Each colon scales what came before by 60: "1:02:03" makes 1, then 62, then 62 * 60 + 3 =
      // 3723.
      accumulator = accumulator * 60 + value;
      if (accumulator > kLimit) accumulator = kLimit;
      value = 0;
    } else {
      PrintMasked(kShowAlways, "illegal character in time, please re-enter\n");
    }
  }
  const long long result = accumulator * 60 + value;
  return static_cast<int>(result > kLimit ? kLimit : result);
}

const char* AnsiNormalText() { return AnsiOutput ? "\033[0m" : ""; }
const char* AnsiReverseText() { return AnsiOutput ? "\033[7m" : ""; }
