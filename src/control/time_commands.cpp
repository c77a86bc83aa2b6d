/*
 * Turns typed time and limit commands into the globals that govern the clocks and the search. Each
 * handler reads CommandWords, brings the values into range, stores times in centiseconds and
 * reports what was stored. LevelCommand and the console form of TimeCommand replace the whole time
 * control and restart both clocks; the other handlers change single clocks, reserves or limits.
 * AdaptiveCommand only records a node rate and size bounds, which the next `level` uses to size
 * the hash tables. TtCommand tries the time allotment out move by move.
 */
#include "control/time_commands.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/clock_state.h"
#include "control/game_record.h"
#include "control/input.h"
#include "control/input_state.h"
#include "control/integer_argument.h"
#include "control/interpreter.h"
#include "control/loop_state.h"
#include "control/mode_state.h"
#include "control/output.h"
#include "control/search_limits.h"
#include "search/spin_lock.h"
#include "search/time_control.h"

namespace {

// A command time in centiseconds: count units of `unit` centiseconds, kept
// inside [0, kMaxCommandTime].
int CommandTime(int64_t count, int64_t unit) { return ClampToRange(count * unit, 0, kMaxCommandTime); }

// An xboard clock may be negative (a fallen flag that nobody claimed).
int SignedClock(int64_t centiseconds) { return ClampToRange(centiseconds, -kMaxCommandTime, kMaxCommandTime); }

// Returns kHandled so that a handler can print its usage and leave in one statement.
int Usage(const char* text) {
  fputs(text, stdout);
  fflush(stdout);
  return kHandled;
}

void LogClock(const char* who, int centiseconds) {
  WriteLog("time remaining: %s (%s).\n", FormatClockPadded(static_cast<unsigned>(centiseconds)), who);
}

// Sudden death that starts only after the first control still prints a move count, because that
// control is the one running.
void AnnounceControlLine() {
  if (SuddenDeathState == kSuddenDeathNow)
    PrintMasked(kShowGeneral, "Sudden-death time control in effect\n");
  else
    PrintMasked(kShowGeneral, "%d moves to next time control (Vorlan)\n", MovesToTimeControl);
}

// A move count of a moves/time control: at least 1; counts beyond the
// sudden-death count mean nothing more and are cut to it.
bool ReadControlMoves(const char* text, int* moves) {
  // On failure *moves keeps its old value, and the callers return before they have stored
  // anything.
  const int n = ReadIntegerArgument(text);
  if (n < 1) {
    PrintMasked(kShowAlways, "ERROR, number of moves must be > 0\n");
    return false;
  }
  *moves = n > kMaxControlMoves ? kMaxControlMoves : n;
  return true;
}

// Held to the minutes that fit into kMaxCommandTime, so a later multiplication by 6000
// centiseconds per minute stays within that limit.
int MinutesArgument(const char* text) { return ClampToRange(ReadIntegerArgument(text), 0, kMaxCommandTime / 6000); }

// The size commands read a 32-bit number, so larger sizes go in K or M.
void SizeCommandLine(const char* command, uint64_t bytes) {
  // Each step drops the remainder below one unit. 3221225472 bytes become 3145728K; 4398046511104
  // bytes are still too many in K and become 4194304M.
  const char* suffix = "";
  if (bytes > INT_MAX) {
    bytes >>= 10;
    suffix = "K";
  }
  if (bytes > INT_MAX) {
    bytes >>= 10;
    suffix = "M";
  }
  if (bytes > INT_MAX) bytes = INT_MAX;
  snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s=%llu%s\n", command, static_cast<unsigned long long>(bytes),
           suffix);
}

// Sizes the two hash tables for the expected nodes of one search under the
// control just set.
void SizeHashTablesForControl(SearchBlock* tree) {
  // Sets SearchTargetTime for the control just stored, so the clocks and move counts must be in
  // place before this call.
  AllotSearchTime(kTimeNormal);
  const int64_t seconds = SearchTargetTime / 100;
  // Comes to about two bytes per expected node, in multiples of 32: 180 seconds at 1000000 nodes
  // per second give 180000000 / 16 * 32 = 360000000 bytes.
  const uint64_t size = static_cast<uint64_t>(seconds * static_cast<int64_t>(AdaptiveNps) / 16) * 32;
  printf("optimal=%llu\n", static_cast<unsigned long long>(size));
  fflush(stdout);
  uint64_t hash = size;
  // The maximum is applied last, so it wins if it is smaller than the minimum.
  if (hash <= AdaptiveHashMin) hash = AdaptiveHashMin;
  if (hash >= AdaptiveHashMax) hash = AdaptiveHashMax;
  SizeCommandLine("hash", hash);
  DispatchCommandLine(tree);
  // The pawn table takes the same relative place between its bounds as the hash table. With hash
  // bounds of 100M and 500M, a hash of 300M is half way, so pawn bounds of 10M and 50M give 30M.
  uint64_t pawn = AdaptivePawnHashMin;
  // Equal bounds would divide by zero, and reversed ones would wrap the unsigned difference; the
  // pawn table then gets its minimum.
  if (AdaptiveHashMax > AdaptiveHashMin) {
    const float share =
        static_cast<float>(hash - AdaptiveHashMin) / static_cast<float>(AdaptiveHashMax - AdaptiveHashMin);
    const float scaled =
        static_cast<float>(AdaptivePawnHashMin) + share * static_cast<float>(AdaptivePawnHashMax - AdaptivePawnHashMin);
    pawn = static_cast<uint64_t>(scaled);
    // The float arithmetic may round to just below the minimum.
    if (pawn < AdaptivePawnHashMin) pawn = AdaptivePawnHashMin;
  }
  SizeCommandLine("hashp", pawn);
  DispatchCommandLine(tree);
}

// Sizes use binary units: "64M" gives 64 << 20 = 67108864 bytes. A negative size counts as 0.
uint64_t AdaptiveSize(const char* text) {
  int64_t size = ReadIntegerArgument(text);
  if (size < 0) size = 0;
  uint64_t bytes = static_cast<uint64_t>(size);
  if (strchr(text, 'K') || strchr(text, 'k')) bytes <<= 10;
  if (strchr(text, 'M') || strchr(text, 'm')) bytes <<= 20;
  return bytes;
}

}  // namespace

// Reads minutes with optional seconds: "2:30" returns 15000 centiseconds and 2 whole minutes.
// Seconds may exceed 59, so "0:90" returns 9000 and 1 whole minute. The whole minutes serve only
// the announcement.
int ReadLevelMinutes(const char* text, int* whole_minutes) {
  const int minutes = ClampToRange(ReadIntegerArgument(text), 0, kMaxCommandTime / 6000);
  const char* colon = strchr(text, ':');
  const int seconds = colon ? ClampToRange(ReadIntegerArgument(colon + 1), 0, kMaxCommandTime / 100) : 0;
  *whole_minutes = minutes + seconds / 60;
  return CommandTime(static_cast<int64_t>(minutes) * 60 + seconds, 100);
}

// One control repeated: `level 40 5 3` stores 40 moves, 30000 centiseconds for the primary and the
// secondary control, and an increment of 300. A move count of 0 means the whole game in the given
// time.
CommandResult LevelCommand(SearchBlock* tree) {
  if (CommandWordCount < 4) return Usage("usage:  level <nmoves> <stime> <inc>\n");
  const int moves = ReadIntegerArgument(CommandWords[1]);
  if (moves < 0) {
    PrintMasked(kShowAlways, "ERROR, number of moves must be >= 0\n");
    return kHandled;
  }
  int minutes = 0;
  const int control_time = ReadLevelMinutes(CommandWords[2], &minutes);
  // Given in seconds; a negative increment becomes 0.
  TimeIncrement = CommandTime(ReadIntegerArgument(CommandWords[3]), 100);
  if (moves == 0) {
    SuddenDeathState = kSuddenDeathNow;
    // Sudden death is carried by SuddenDeathState, while the move counts are filled with 1000, as
    // in TimeCommand.
    PrimaryControlMoves = SecondaryControlMoves = MovesToTimeControl = 1000;
    PrintMasked(kShowGeneral, " game/%d minutes primary time control\n", minutes);
  } else {
    SuddenDeathState = kNoSuddenDeath;
    const int count = moves > kMaxControlMoves ? kMaxControlMoves : moves;
    PrimaryControlMoves = SecondaryControlMoves = MovesToTimeControl = count;
    PrintMasked(kShowGeneral, "%d moves/%d minutes primary time control\n", count, minutes);
    PrintMasked(kShowGeneral, "%d moves/%d minutes secondary time control\n", count, minutes);
  }
  if (TimeIncrement) PrintMasked(kShowGeneral, "increment %d seconds.\n", TimeIncrement / 100);
  PrimaryControlTime = SecondaryControlTime = control_time;
  EngineClock = OpponentClock = PrimaryControlTime;
  // Stays last, because the allotment needs the new control and the hash commands are written into
  // CommandLineBuffer. Without a rate from `adaptive` the tables keep their size.
  if (AdaptiveNps) SizeHashTablesForControl(tree);
  return kHandled;
}

// Has two meanings. Under xboard or on a chess server it reports the engine's clock in
// centiseconds, so `time 29500` is 4:55. At the console it sets a control: `time 40 120 20 60 30`
// is 40 moves in 120 minutes, then 20 in 60, with an increment of 30 seconds.
CommandResult TimeCommand(SearchBlock*) {
  if (XboardMode || IcsMode) {
    if (CommandWordCount < 2) return Usage("usage:  time <time(unit=.01 secs))>\n");
    SharedStore(EngineClock, SignedClock(ReadIntegerArgument(CommandWords[1])));
    // Clock reports are logged only when the last search target was at least one second.
    if (SearchTargetTime > 99) LogClock("Vorlan", EngineClock);
    return kHandled;
  }
  // Everything is collected in locals first, so a bad move count leaves the old control untouched.
  // With no arguments the control becomes 60 moves in 30 minutes; `time sd` alone keeps the 30
  // minutes.
  int primary_moves = 60, primary_minutes = 30;
  int secondary_moves, secondary_minutes;
  int increment = 0, sudden_death = kNoSuddenDeath;
  const bool sd_first = CommandWordCount >= 2 && !strcmp(CommandWords[1], "sd");
  if (sd_first) {
    sudden_death = kSuddenDeathNow;
    primary_moves = 1000;
  }
  if (CommandWordCount >= 3) {
    primary_minutes = MinutesArgument(CommandWords[2]);
    if (!sd_first && !ReadControlMoves(CommandWords[1], &primary_moves)) return kHandled;
  }
  // Without a second pair of arguments the primary control repeats.
  secondary_moves = primary_moves;
  secondary_minutes = primary_minutes;
  if (CommandWordCount >= 5) {
    // `time 40 120 sd 60` means 40 moves in 120 minutes, then the rest of the game in 60.
    if (!strcmp(CommandWords[3], "sd")) {
      secondary_moves = 1000;
      sudden_death = kSuddenDeathLater;
    } else if (!ReadControlMoves(CommandWords[3], &secondary_moves)) {
      return kHandled;
    }
    secondary_minutes = MinutesArgument(CommandWords[4]);
  }
  // The increment is the fifth argument, so it can only be given together with a secondary
  // control.
  if (CommandWordCount >= 6) increment = CommandTime(ReadIntegerArgument(CommandWords[5]), 100);

  SuddenDeathState = sudden_death;
  TimeIncrement = increment;
  PrimaryControlMoves = MovesToTimeControl = primary_moves;
  SecondaryControlMoves = secondary_moves;
  PrimaryControlTime = primary_minutes * 6000;
  SecondaryControlTime = secondary_minutes * 6000;
  EngineClock = OpponentClock = PrimaryControlTime;
  // Sets the threshold to a sixth of the primary time: 120 minutes give 120000 centiseconds, which
  // is 20 minutes. This replaces a value set earlier by `surplus`.
  SurplusThreshold = PrimaryControlTime / 6;

  switch (SuddenDeathState) {
    case kNoSuddenDeath:
      PrintMasked(kShowGeneral, "%d moves/%d minutes primary time control\n", primary_moves, primary_minutes);
      PrintMasked(kShowGeneral, "%d moves/%d minutes secondary time control\n", secondary_moves, secondary_minutes);
      break;
    case kSuddenDeathNow:
      PrintMasked(kShowGeneral, " game/%d minutes primary time control\n", primary_minutes);
      break;
    default:
      PrintMasked(kShowGeneral, "%d moves/%d minutes primary time control\n", primary_moves, primary_minutes);
      PrintMasked(kShowGeneral, "game/%d minutes secondary time control\n", secondary_minutes);
      break;
  }
  if (TimeIncrement) PrintMasked(kShowGeneral, "increment %d seconds.\n", TimeIncrement / 100);
  return kHandled;
}

CommandResult OtimeCommand(SearchBlock*) {
  if (CommandWordCount < 2) return Usage("usage:  otime <time(unit=.01 secs))>\n");
  OpponentClock = SignedClock(ReadIntegerArgument(CommandWords[1]));
  if (SearchTargetTime > 99) LogClock("opponent", OpponentClock);
  // One centisecond or less counts as out of time. A nonzero EngineColor means that the engine has
  // White, so it is Black who lost on time.
  if (EndOnTimeForfeit && XboardMode && OpponentClock <= 1) {
    if (EngineColor)
      PrintMasked(kShowAlways, "1-0 {Black ran out of time}\n");
    else
      PrintMasked(kShowAlways, "0-1 {White ran out of time}\n");
  }
  return kHandled;
}

CommandResult TimeleftCommand(SearchBlock*) {
  if (CommandWordCount < 3) return Usage("usage:  timeleft <wtime> <btime>\n");
  // The arguments are seconds, widened before the multiplication so that a large number is clamped
  // instead of overflowing. With the engine as White, `timeleft 300 250` gives it 30000 and the
  // opponent 25000.
  const int white = SignedClock(static_cast<int64_t>(ReadIntegerArgument(CommandWords[1])) * 100);
  const int black = SignedClock(static_cast<int64_t>(ReadIntegerArgument(CommandWords[2])) * 100);
  EngineClock = EngineColor ? white : black;
  OpponentClock = EngineColor ? black : white;
  LogClock("Vorlan", EngineClock);
  LogClock("opponent", OpponentClock);
  return kHandled;
}

// Corrects the running control only: the moves left and both clocks change, while the primary and
// secondary controls stay as they were set.
CommandResult SettcCommand(SearchBlock*) {
  if (CommandWordCount < 4) return Usage("usage:  settc <moves> <ctime> <otime>\n");
  int moves = 0;
  if (!ReadControlMoves(CommandWords[1], &moves)) return kHandled;
  MovesToTimeControl = moves;
  // The parsed number counts minutes here, so 45 becomes 270000 centiseconds; OperatorCommand
  // takes the same parser's result as seconds.
  EngineClock = CommandTime(ParseMinutesSecondsText(CommandWords[2]), 6000);
  OpponentClock = CommandTime(ParseMinutesSecondsText(CommandWords[3]), 6000);
  PrintMasked(kShowGeneral, "time remaining: %s (Vorlan).\n", FormatClockPadded(static_cast<unsigned>(EngineClock)));
  PrintMasked(kShowGeneral, "time remaining: %s (opponent).\n",
              FormatClockPadded(static_cast<unsigned>(OpponentClock)));
  AnnounceControlLine();
  return kHandled;
}

// Without arguments it only shows the clocks, which is how TtCommand uses it.
CommandResult ClockCommand(SearchBlock*) {
  if (CommandWordCount >= 2) {
    EngineClock = CommandTime(ParseMinutesSecondsText(CommandWords[1]), 6000);
    // The reserve for the operator must stay below the engine's clock, so a clock at or under it
    // resets the reserve to 0. The check runs only when a new engine clock is given.
    if (EngineClock <= OperatorTime) {
      PrintMasked(kShowAlways, "ERROR:  remaining time less than operator time\n");
      PrintMasked(kShowAlways, "ERROR:  resetting operator time to 0:00.\n");
      PrintMasked(kShowAlways, "ERROR:  use \"operator n\" command to correct.\n");
      OperatorTime = 0;
    }
  }
  if (CommandWordCount >= 3) OpponentClock = CommandTime(ParseMinutesSecondsText(CommandWords[2]), 6000);
  // A clock may be negative after `time` or `otime`; it is shown as 0, since the cast to unsigned
  // would turn it into a huge time.
  PrintMasked(kShowGeneral, "time remaining %s (Vorlan)",
              FormatHoursMinutes(static_cast<unsigned>(EngineClock < 0 ? 0 : EngineClock)));
  PrintMasked(kShowGeneral, "  %s (opponent).\n",
              FormatHoursMinutes(static_cast<unsigned>(OpponentClock < 0 ? 0 : OpponentClock)));
  AnnounceControlLine();
  return kHandled;
}

CommandResult OperatorCommand(SearchBlock*) {
  if (CommandWordCount < 2) return Usage("usage:  operator <seconds>\n");
  // Stored in centiseconds and held at 0 or more: 5 seconds become 500.
  OperatorTime = CommandTime(ParseMinutesSecondsText(CommandWords[1]), 100);
  PrintMasked(kShowGeneral, "reserving %d seconds per move for operator overhead.\n", OperatorTime / 100);
  return kHandled;
}

CommandResult SurplusCommand(SearchBlock*) {
  // Takes minutes, and only when there is exactly one argument; otherwise the current threshold is
  // just shown.
  if (CommandWordCount == 2) SurplusThreshold = CommandTime(ReadIntegerArgument(CommandWords[1]), 6000);
  PrintMasked(kShowGeneral, "time surplus set to %s.\n", FormatClockPadded(static_cast<unsigned>(SurplusThreshold)));
  return kHandled;
}

CommandResult UsageCommand(SearchBlock*) {
  if (CommandWordCount < 2) return Usage("usage:  usage <percentage>\n");
  // Values outside the range are cut without an error, so 80 becomes 50; the line printed next
  // shows what was kept.
  TimeUsagePercent = ClampToRange(ReadIntegerArgument(CommandWords[1]), -50, 50);
  PrintMasked(kShowGeneral, "time usage up front set to %d percent increase/(-)decrease.\n", TimeUsagePercent);
  return kHandled;
}

CommandResult TimebookCommand(SearchBlock*) {
  if (CommandWordCount < 3) return Usage("usage:  timebook <percentage> <move span>\n");
  // Both values are stored first and then checked one by one. A bad one becomes 0 and the other
  // stays: `timebook 600 10` leaves factor 0 and span 10.
  TimebookFactor = ReadIntegerArgument(CommandWords[1]);
  TimebookSpan = ReadIntegerArgument(CommandWords[2]);
  if (TimebookFactor < 0 || TimebookFactor > 500) {
    PrintMasked(kShowAlways, "ERROR, factor must be >= 0 and <= 500\n");
    TimebookFactor = 0;
  }
  if (TimebookSpan < 0 || TimebookSpan > 30) {
    PrintMasked(kShowAlways, "ERROR, span must be >= 0 and <= 30\n");
    TimebookSpan = 0;
  }
  return kHandled;
}

CommandResult StCommand(SearchBlock*) {
  if (CommandWordCount < 2) return Usage("usage:  st <time>\n");
  // atof accepts anything (nan, 1e99); only a time in range is stored.
  const double hundredths = atof(CommandWords[1]) * 100.0;
  int time = 0;
  // Negated because every comparison with NaN is false, so NaN ends up as 0 together with zero and
  // negative times. The cast in the last branch then sees only values that an int can hold.
  if (!(hundredths > 0))
    time = 0;
  else if (hundredths >= kMaxCommandTime)
    time = kMaxCommandTime;
  else
    time = static_cast<int>(hundredths);
  // st and sn may be typed during a search, whose helpers read the limits.
  SharedStore(FixedMoveTime, time);
  PrintMasked(kShowGeneral, "search time set to %.2f.\n", static_cast<double>(FixedMoveTime) / 100);
  return kHandled;
}

namespace {
// A negative limit means no limit, like 0.
int ReadLimit(const char* text) {
  const int n = ReadIntegerArgument(text);
  return n < 0 ? 0 : n;
}
}  // namespace

CommandResult SdCommand(SearchBlock*) {
  if (CommandWordCount < 2) return Usage("usage:  sd <depth>\n");
  IterationDepthCap = ReadLimit(CommandWords[1]);
  PrintMasked(kShowGeneral, "search depth set to %d.\n", IterationDepthCap);
  return kHandled;
}

// Sets the same cap as `sd`; whichever was typed last holds.
CommandResult DepthCommand(SearchBlock*) {
  if (CommandWordCount < 2) return Usage("usage:  depth <n>\n");
  IterationDepthCap = ReadLimit(CommandWords[1]);
  PrintMasked(kShowGeneral, "search depth set to %d.\n", IterationDepthCap);
  return kHandled;
}

CommandResult SnCommand(SearchBlock*) {
  if (CommandWordCount < 2) return Usage("usage:  sn <nodes>\n");
  SharedStore(SearchNodeBudget, ReadLimit(CommandWords[1]));
  PrintMasked(kShowGeneral, "search nodes set to %d.\n", SearchNodeBudget);
  // Pondering goes off with every `sn`, even one that sets the budget to 0, and no command here
  // turns it on again.
  PonderEnabled = 0;
  return kHandled;
}

// Plays through a game's time use without searching: each round allots a target, asks for the time
// spent, charges both sides with it and shows the clocks. The clocks and MoveNumber keep their new
// values afterwards.
CommandResult TtCommand(SearchBlock* tree) {
  for (;;) {
    AllotSearchTime(kTimeNormal);
    printf("time used? ");
    fflush(stdout);
    // A negative result ends the trial, as there is no further answer to read.
    if (TakeConsoleLine(CommandLineBuffer) < 0) return kHandled;
    CommandLineBuffer[127] = 0;
    int used = ReadIntegerArgument(CommandLineBuffer);
    // Zero stands for a move that used exactly its target.
    if (used == 0) used = SearchTargetTime;
    used = ClampToRange(used, -kMaxCommandTime, kMaxCommandTime);
    ChargeClockForMove(used, 1);
    ChargeClockForMove(used, 0);
    // The answer has already been read into used, so the buffer is free for the next command.
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "clock");
    DispatchCommandLine(tree);
    MoveNumber++;
    // A negative answer ends the loop, after it has been charged and shown like the others.
    if (used < 0) return kHandled;
  }
}

// Takes the node rate and then two pairs of bounds, first for the hash table and then for the pawn
// hash table. No table is resized here.
CommandResult AdaptiveCommand(SearchBlock*) {
  if (CommandWordCount != 6) return Usage("usage:  adaptive NPS min max\n");
  // The rate uses decimal units, unlike the sizes: "1.5M" is 1500000 nodes per second.
  float nps = static_cast<float>(atof(CommandWords[1]));
  if (strchr(CommandWords[1], 'K') || strchr(CommandWords[1], 'k')) nps *= 1000.0f;
  if (strchr(CommandWords[1], 'M') || strchr(CommandWords[1], 'm')) nps *= 1000000.0f;
  // NaN, zero and negative rates give 0, which switches the sizing in LevelCommand off. INT_MAX as
  // a float rounds up to 2^31, so every rate that reaches the cast is below 2^31 and fits an int.
  if (!(nps > 0))
    AdaptiveNps = 0;
  else if (nps >= static_cast<float>(INT_MAX))
    AdaptiveNps = INT_MAX;
  else
    AdaptiveNps = static_cast<int>(nps);
  AdaptiveHashMin = AdaptiveSize(CommandWords[2]);
  AdaptiveHashMax = AdaptiveSize(CommandWords[3]);
  AdaptivePawnHashMin = AdaptiveSize(CommandWords[4]);
  AdaptivePawnHashMax = AdaptiveSize(CommandWords[5]);
  PrintMasked(kShowGeneral, "adaptive estimated NPS =  %s\n",
              FormatSizeWithSuffix(static_cast<uint64_t>(AdaptiveNps), 0));
  PrintMasked(kShowGeneral, "adaptive minimum hsize =  %s\n", FormatSizeWithSuffix(AdaptiveHashMin, 1));
  PrintMasked(kShowGeneral, "adaptive maximum hsize =  %s\n", FormatSizeWithSuffix(AdaptiveHashMax, 1));
  PrintMasked(kShowGeneral, "adaptive minimum psize =  %s\n", FormatSizeWithSuffix(AdaptivePawnHashMin, 1));
  PrintMasked(kShowGeneral, "adaptive maximum psize =  %s\n", FormatSizeWithSuffix(AdaptivePawnHashMax, 1));
  return kHandled;
}
